/*
 * Makes textures whose levels are blocks of 32-bit texels in ordinary memory, and lends those
 * blocks to the application between LockRect and UnlockRect. Create checks the request and builds
 * the object, then Allocate fills the storage and a view that points into it. Since drawing may
 * still be using the texels, the device is told to finish before a level is lent out or the
 * storage goes. Each texture stays attached to its device from constructor to destructor.
 */
#include "platform/d3d/DeviceTexture.h"

#include <new>

#include "platform/d3d/FaultPoints.h"
#include "platform/d3d/SoftwareDevice.h"

namespace platform::d3d {
namespace {

constexpr UINT kMaxTextureSide = 8192;

UINT LevelSide(UINT side, UINT level)
{
    // A side stops at 1 while the other goes on halving: for 256 x 4, level 3 is 32 x 1.
    UINT reduced = side >> level;
    return reduced == 0 ? 1 : reduced;
}

} // namespace

HRESULT DeviceTexture::Create(SoftwareDevice* device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_MANAGED && pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    // The chain ends at 1 x 1, so a longer one is refused, and 0 levels asks for all of it.
    UINT fullChain = FullChainLength(width, height);
    if (levels == 0)
        levels = fullChain;
    if (levels > fullChain)
        return D3DERR_INVALIDCALL;
    auto* made = new (std::nothrow) DeviceTexture(device, format, pool);
    if (!made)
        return E_OUTOFMEMORY;
    if (!made->Allocate(width, height, levels)) {
        // Ends the half-made texture through its reference count; the destructor then takes back
        // the attachment and the pool count made by the constructor.
        made->Release();
        return E_OUTOFMEMORY;
    }
    *texture = made;
    return D3D_OK;
}

UINT DeviceTexture::FullChainLength(UINT width, UINT height)
{
    // The longer side sets the length: 256 x 64 halves eight times to reach 1, which makes 9
    // levels.
    UINT side = width > height ? width : height;
    UINT levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

DeviceTexture::DeviceTexture(SoftwareDevice* device, D3DFORMAT textureFormat, D3DPOOL texturePool)
    : owner(device), format(textureFormat), pool(texturePool)
{
    owner->AttachChild();
    if (pool == D3DPOOL_DEFAULT)
        owner->CountDefaultPoolTexture(+1);
}

DeviceTexture::~DeviceTexture()
{
    // Must come first: the texel storage is freed once this body ends.
    owner->FinishDrawing();
    if (pool == D3DPOOL_DEFAULT)
        owner->CountDefaultPoolTexture(-1);
    owner->DetachChild();
}

bool DeviceTexture::Allocate(UINT width, UINT height, UINT levels)
{
    // An X8 texel reads as opaque; a new texture is black either way.
    const std::uint32_t clear = format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    // Running out of memory becomes a plain false here, so that Create can answer with a result
    // code instead of letting an exception out.
    try {
        texels.resize(levels);
        locked.assign(levels, false);
        for (UINT level = 0; level < levels; ++level)
            texels[level].assign(static_cast<std::size_t>(LevelSide(width, level)) * LevelSide(height, level), clear);
    } catch (const std::bad_alloc&) {
        return false;
    }
    view.levelCount = static_cast<int>(levels);
    for (UINT level = 0; level < levels; ++level) {
        render::TextureLevel& entry = view.levels[level];
        entry.width = static_cast<int>(LevelSide(width, level));
        entry.height = static_cast<int>(LevelSide(height, level));
        entry.pitch = entry.width * 4;
        // Taken only after every level has its full size, since growing a level afterwards could
        // move its texels and leave this pointer behind.
        entry.texels = texels[level].data();
    }
    return true;
}

HRESULT DeviceTexture::GetDevice(IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it.
    owner->AddRef();
    *device = owner;
    return D3D_OK;
}

DWORD DeviceTexture::GetLevelCount()
{
    return static_cast<DWORD>(view.levelCount);
}

HRESULT DeviceTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (!desc || level >= GetLevelCount())
        return D3DERR_INVALIDCALL;
    *desc = {};
    desc->Format = format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Pool = pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = static_cast<UINT>(view.levels[level].width);
    desc->Height = static_cast<UINT>(view.levels[level].height);
    return D3D_OK;
}

HRESULT DeviceTexture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD)
{
    if (!lockedRect)
        return D3DERR_INVALIDCALL;
    *lockedRect = {};
    // One lock per level at a time; a second one fails until UnlockRect, with the caller's
    // rectangle already zeroed.
    if (level >= GetLevelCount() || locked[level])
        return D3DERR_INVALIDCALL;
    if (HRESULT injected = faults::InjectedFailure(faults::kLockRect); FAILED(injected))
        return injected;
    owner->FinishDrawing();
    const render::TextureLevel& entry = view.levels[level];
    std::uint32_t* first = texels[level].data();
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > entry.width || rect->bottom > entry.height)
            return D3DERR_INVALIDCALL;
        // Counted in texels, not bytes: left 3, top 2 in a level 16 wide starts at texel 35. The
        // pitch stays that of the whole row.
        first += static_cast<std::size_t>(rect->top) * entry.width + rect->left;
    }
    // Set only once nothing can fail any more, so a refused lock leaves the level free and needs
    // no unlock.
    locked[level] = true;
    lockedRect->Pitch = entry.pitch;
    lockedRect->pBits = first;
    return D3D_OK;
}

HRESULT DeviceTexture::UnlockRect(UINT level)
{
    if (level >= GetLevelCount() || !locked[level])
        return D3DERR_INVALIDCALL;
    locked[level] = false;
    // The renderer reads every texel as A8R8G8B8: an X8 texel's top byte is
    // whatever the writer left, and must read as opaque.
    if (format == D3DFMT_X8R8G8B8)
        for (std::uint32_t& texel : texels[level])
            texel |= 0xFF000000u;
    return D3D_OK;
}

DeviceTexture* AsDeviceTexture(IDirect3DBaseTexture9* texture)
{
    // Null for a null pointer or for a texture of another class.
    return dynamic_cast<DeviceTexture*>(texture);
}

} // namespace platform::d3d
