// Textures from image files and empty textures, made through the device so
// that a recording device sees them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3d/FaultPoints.h"
#include "platform/d3dx/Resample.h"
#include "platform/d3dx9.h"
#include "platform/image/Image.h"

namespace {

namespace faults = platform::d3d::faults;

// Without a size the utility library makes 256 x 256.
constexpr UINT kDefaultSide = 256;

// Zero and D3DX_DEFAULT both mean that the caller gave no size.
bool IsDefault(UINT value)
{
    return value == 0 || value == D3DX_DEFAULT;
}

// A colour key makes the texels of that colour transparent black.
void ApplyColourKey(std::vector<std::uint32_t>& texels, D3DCOLOR key)
{
    // Zero means no key, so transparent black itself can't be keyed.
    if (key == 0)
        return;
    // All 32 bits must match, alpha included: 0xFFFF00FF replaces opaque magenta but not magenta
    // with any other alpha.
    std::replace(texels.begin(), texels.end(), static_cast<std::uint32_t>(key), 0u);
}

// Copies tightly packed texels into one locked level. With `opaque` the alpha byte is forced to
// 0xFF, so 0x00102030 is stored as 0xFF102030.
HRESULT WriteLevel(IDirect3DTexture9* texture, UINT level, const std::uint32_t* texels, int width, int height,
                   bool opaque)
{
    D3DLOCKED_RECT locked{};
    HRESULT result = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(result))
        return result;
    for (int y = 0; y < height; ++y) {
        // Pitch counts bytes and may exceed the row's own size, hence the byte pointer. With width
        // 100 and pitch 512, row 1 starts 512 bytes into the level but at texel 100 of the source.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                     static_cast<std::size_t>(y) * locked.Pitch);
        const std::uint32_t* source = texels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] = opaque ? (source[x] | 0xFF000000u) : source[x];
    }
    return texture->UnlockRect(level);
}

// Level 0 from the image with `filter`, each level after it from the one
// above with `mipFilter`.
HRESULT FillLevels(IDirect3DTexture9* texture, const platform::image::Image& image, DWORD filter, DWORD mipFilter,
                   bool opaque)
{
    // A working copy, since the loop moves this buffer along from level to level while `image` is
    // const.
    std::vector<std::uint32_t> above = image.pixels;
    int aboveWidth = image.width;
    int aboveHeight = image.height;
    // The count is read from the texture because a request for 0 levels lets the device decide the
    // chain's length.
    const DWORD levels = texture->GetLevelCount();
    for (UINT level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        const int width = static_cast<int>(desc.Width);
        const int height = static_cast<int>(desc.Height);
        std::vector<std::uint32_t> texels;
        // Equal sizes need no filter, so the texels pass through unchanged; this is the usual case
        // for level 0. The moved-from `above` is refilled before the next round.
        if (width == aboveWidth && height == aboveHeight) {
            texels = std::move(above);
        } else {
            texels.resize(static_cast<std::size_t>(width) * height);
            platform::d3dx::Resample(level == 0 ? filter : mipFilter,
                                     {aboveWidth, aboveHeight, static_cast<std::size_t>(aboveWidth), above.data()},
                                     {width, height, static_cast<std::size_t>(width), texels.data()});
        }
        // Opacity is applied only to what is written; `texels` keeps its own alpha for the level
        // that follows.
        HRESULT result = WriteLevel(texture, level, texels.data(), width, height, opaque);
        if (FAILED(result))
            return result;
        above = std::move(texels);
        aboveWidth = width;
        aboveHeight = height;
    }
    return D3D_OK;
}

// Reports the file, not the texture made from it: requested sizes, levels and format don't show
// here, and a colour key doesn't turn X8R8G8B8 into A8R8G8B8. Any format other than Png is
// reported as BMP.
void DescribeSource(const platform::image::Image& image, platform::image::FileFormat fileFormat,
                    D3DXIMAGE_INFO* info)
{
    if (!info)
        return;
    info->Width = static_cast<UINT>(image.width);
    info->Height = static_cast<UINT>(image.height);
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = fileFormat == platform::image::FileFormat::Png ? D3DXIFF_PNG : D3DXIFF_BMP;
}

} // namespace

// Fills in defaults and leaves the rest to the device. D3DX_DEFAULT levels become 0, Direct3D's
// request for a full chain, so a default-sized texture gets nine levels, 256 down to 1.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture)
{
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Placed after the output is cleared, so an injected failure leaves a null texture just as a
    // real one would.
    if (HRESULT injected = faults::InjectedFailure(faults::kCreateTexture); FAILED(injected))
        return injected;
    return device->CreateTexture(IsDefault(width) ? kDefaultSide : width, IsDefault(height) ? kDefaultSide : height,
                                 mipLevels == D3DX_DEFAULT ? 0 : mipLevels, usage,
                                 format == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : format, pool, texture, nullptr);
}

// Loads the file, keys it, creates the texture and fills its levels. `*texture` stays null until
// every level is written; `sourceInfo`, however, is filled as soon as the file has loaded, even if
// a later step fails.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* fileName, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colourKey, D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY*,
                                     IDirect3DTexture9** texture)
{
    if (!device || !fileName || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (HRESULT injected = faults::InjectedFailure(faults::kCreateTextureFromFile); FAILED(injected))
        return injected;
    platform::image::Image image;
    platform::image::FileFormat fileFormat = platform::image::FileFormat::Unknown;
    // The format left behind by a failed load picks the error: still Unknown gives
    // D3DERR_INVALIDCALL, a recognised one D3DXERR_INVALIDDATA.
    if (!platform::image::LoadImageFile(fileName, &image, &fileFormat))
        return fileFormat == platform::image::FileFormat::Unknown ? D3DERR_INVALIDCALL : D3DXERR_INVALIDDATA;
    DescribeSource(image, fileFormat, sourceInfo);
    ApplyColourKey(image.pixels, colourKey);
    // A colour key needs an alpha channel to show its transparent texels, even when the file has
    // none.
    if (format == D3DFMT_UNKNOWN)
        format = image.hasAlpha || colourKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    IDirect3DTexture9* made = nullptr;
    HRESULT result = device->CreateTexture(IsDefault(width) ? image.width : width,
                                           IsDefault(height) ? image.height : height,
                                           mipLevels == D3DX_DEFAULT ? 0 : mipLevels, usage, format, pool, &made,
                                           nullptr);
    if (FAILED(result))
        return result;
    const DWORD defaultFilter = D3DX_FILTER_TRIANGLE;
    // The two defaults differ: triangle for fitting the image to level 0, box for the levels
    // below. Only X8R8G8B8 has its alpha byte forced to 0xFF.
    result = FillLevels(made, image, filter == D3DX_DEFAULT ? defaultFilter : filter,
                        mipFilter == D3DX_DEFAULT ? D3DX_FILTER_BOX : mipFilter, format == D3DFMT_X8R8G8B8);
    if (FAILED(result)) {
        // The caller has not been given the texture yet, so its only reference is dropped here.
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* fileName, IDirect3DTexture9** texture)
{
    // The 0 after the two filters is the colour key, meaning none. Null arguments are caught by
    // the called function.
    return D3DXCreateTextureFromFileExA(device, fileName, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                        nullptr, texture);
}
