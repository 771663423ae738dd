/*
 * Implements a Direct3D 9 device that checks each request, keeps the states in one DrawState and
 * passes clears and draws to a software renderer. Create and Reset both go through
 * ApplyPresentParameters and then RestoreDefaults, so a device starts and restarts with the same
 * states. Drawing is accepted only between BeginScene and EndScene, and Present hands the
 * renderer's back buffer to a replaceable presenter. Several calls first ask a fault point whether
 * to fail. The device's lifetime depends on two counts, its references and its children, and it is
 * deleted when both are zero.
 */
#include "platform/d3d/SoftwareDevice.h"

#include <new>

#include "platform/backend/Backend.h"
#include "platform/d3d/DefaultStates.h"
#include "platform/d3d/DeviceTexture.h"
#include "platform/d3d/FaultPoints.h"
#include "platform/faults.h"
#include "platform/runtime.h"
#include "platform/user.h"

namespace platform::d3d {
namespace {

// Limits each side separately, and is checked before the sizes are cast to int for the renderer.
constexpr UINT kMaxBackBufferSide = 8192;
// Far more than any strip the system draws; keeps the vertex count in range.
constexpr UINT kMaxPrimitives = 1u << 24;

// The vertex size of each format the renderer draws; 0 for any other.
UINT VertexSize(DWORD fvf)
{
    // The sizes are sums of the parts: position 12 bytes, or 16 with RHW, normal 12, diffuse
    // colour 4, one texture coordinate pair 8. The first case is 12 + 12 + 8 = 32 and the third is
    // 16 + 4 + 8 = 28.
    switch (fvf) {
    case D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1:
        return 32;
    case D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1:
        return 24;
    case D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1:
        return 28;
    case D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1:
        return 36;
    default:
        return 0;
    }
}

// NaN fails both comparisons, so it is refused like a value outside the range.
bool IsUnitRange(float value)
{
    return value >= 0.0f && value <= 1.0f;
}

// The default presenter. It asks for the current backend on every frame, so it keeps no backend
// pointer of its own.
void PresentInWindow(HWND window, const std::uint32_t* pixels, int width, int height, int pitch, int interval)
{
    CurrentBackend().Present(window, pixels, width, height, pitch, interval);
}

// Shared by all devices of the process, not kept per device.
FramePresenter framePresenter = PresentInWindow;

} // namespace

// Takes effect at the next Present. The presenter must be callable, since Present uses it without
// testing it.
void SetFramePresenter(FramePresenter presenter)
{
    framePresenter = presenter;
}

HRESULT SoftwareDevice::Create(IDirect3D9* owner, HWND focusWindow, D3DPRESENT_PARAMETERS* params,
                               IDirect3DDevice9** device)
{
    if (!device || !params)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // The caller's pointer is set only after everything succeeded; until then it stays null. A
    // device whose parameters are refused is taken down through Release, the normal path, which
    // copes with a renderer that was never made.
    auto* made = new (std::nothrow) SoftwareDevice(owner, focusWindow);
    if (!made)
        return E_OUTOFMEMORY;
    HRESULT result = made->ApplyPresentParameters(params);
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    made->RestoreDefaults();
    *device = made;
    return D3D_OK;
}

// The surfaces are made here without a size and get one in ApplyPresentParameters. `owner` must
// not be null, as it is referenced at once and held until the destructor.
SoftwareDevice::SoftwareDevice(IDirect3D9* owner, HWND window) : direct3d(owner), focusWindow(window)
{
    direct3d->AddRef();
    backBuffer = std::make_unique<DeviceSurface>(this, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET);
    depthStencil = std::make_unique<DeviceSurface>(this, D3DFMT_D16, D3DUSAGE_DEPTHSTENCIL);
    SetDefaultStates(state);
}

SoftwareDevice::~SoftwareDevice()
{
    direct3d->Release();
}

ULONG SoftwareDevice::AddRef()
{
    return ++references;
}

// Textures bound to a stage are let go here, while the device is still whole. If one texture lives
// only by its binding, `children` goes from 1 to 2, back to 1 as the texture goes, and to 0 in the
// last DetachChild, which then deletes the device.
ULONG SoftwareDevice::Release()
{
    ULONG left = --references;
    if (left > 0)
        return left;
    // Held as a child while the bindings go, so that the last texture to go
    // does not take the device with it half-way through.
    ++children;
    UnbindTextures();
    // May delete this object, so nothing after it may touch a member.
    DetachChild();
    return 0;
}

// The renderer does not exist until ApplyPresentParameters has accepted a set of parameters.
void SoftwareDevice::FinishDrawing()
{
    if (renderer)
        renderer->Finish();
}

// A child that outlives the last reference keeps the device in memory, and the last one to detach
// deletes it. While references remain, the count may reach zero without effect.
void SoftwareDevice::DetachChild()
{
    if (--children == 0 && references == 0)
        delete this;
}

// Shared by Create and Reset. The parameters are checked before the renderer or the surfaces
// change, and `params` is written to only on success.
HRESULT SoftwareDevice::ApplyPresentParameters(D3DPRESENT_PARAMETERS* params)
{
    UINT width = params->BackBufferWidth;
    UINT height = params->BackBufferHeight;
    if (params->Windowed && (width == 0 || height == 0)) {
        // A windowed device takes the size it leaves open from the window.
        RECT client{};
        HWND window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
        if (!GetClientRect(window, &client))
            return D3DERR_INVALIDCALL;
        // Each side is filled in on its own: a request for 0 x 480 in a window with an 800 x 600
        // client area gives 800 x 480. An empty client area leaves a zero, which the check below
        // refuses.
        if (width == 0)
            width = static_cast<UINT>(client.right - client.left);
        if (height == 0)
            height = static_cast<UINT>(client.bottom - client.top);
    }
    // Only a windowed device may leave the format open; a full-screen one with D3DFMT_UNKNOWN
    // fails the check below.
    D3DFORMAT format = params->BackBufferFormat;
    if (format == D3DFMT_UNKNOWN && params->Windowed)
        format = D3DFMT_X8R8G8B8;
    // A D16 depth buffer must be asked for because the device has exactly that one. A back buffer
    // count of 0 or 1 is accepted, and both come back as 1.
    if (width == 0 || height == 0 || width > kMaxBackBufferSide || height > kMaxBackBufferSide ||
        (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8) || params->BackBufferCount > 1 ||
        params->MultiSampleType != D3DMULTISAMPLE_NONE || !params->EnableAutoDepthStencil ||
        params->AutoDepthStencilFormat != D3DFMT_D16)
        return D3DERR_INVALIDCALL;
    // Made once, with the thread count of that moment; a later Reset only resizes it.
    if (!renderer)
        renderer = render::CreateRenderer(Options().threads);
    if (!renderer || !renderer->Resize(static_cast<int>(width), static_cast<int>(height)))
        return D3DERR_OUTOFVIDEOMEMORY;
    // As the platform does, the parameters come back with the values chosen.
    params->BackBufferWidth = width;
    params->BackBufferHeight = height;
    params->BackBufferFormat = format;
    params->BackBufferCount = 1;
    // Copied after the chosen values are written back. The viewport checks, the default viewport
    // and Present rely on the real size being here, not a requested 0.
    presentParams = *params;
    backBuffer->Resize(width, height);
    depthStencil->Resize(width, height);
    return D3D_OK;
}

// Must follow a successful ApplyPresentParameters, because the viewport is set to the whole back
// buffer from `presentParams`. It also ends a scene that was left open.
void SoftwareDevice::RestoreDefaults()
{
    UnbindTextures();
    SetDefaultStates(state);
    for (bool& set : lightSet)
        set = false;
    state.viewport = {0, 0, presentParams.BackBufferWidth, presentParams.BackBufferHeight, 0.0f, 1.0f};
    inScene = false;
}

// The renderer's view is cleared first because it points into the texture of stage 0. Each slot is
// emptied before its Release, so a texture destroyed by that call is no longer found in the table.
void SoftwareDevice::UnbindTextures()
{
    state.texture = nullptr;
    for (IDirect3DBaseTexture9*& bound : boundTextures) {
        IDirect3DBaseTexture9* texture = bound;
        bound = nullptr;
        if (texture)
            texture->Release();
    }
}

// The device never reports itself lost on its own; only an armed fault point changes the answer
// from S_OK.
HRESULT SoftwareDevice::TestCooperativeLevel()
{
    return faults::InjectedFailure(faults::kTestCooperativeLevel);
}

HRESULT SoftwareDevice::Reset(D3DPRESENT_PARAMETERS* params)
{
    if (!params)
        return D3DERR_INVALIDCALL;
    if (HRESULT injected = faults::InjectedFailure(faults::kReset); FAILED(injected))
        return injected;
    // Everything in the default pool must be let go before a reset.
    if (backBuffer->Referenced() || depthStencil->Referenced() || defaultPoolTextures > 0)
        return D3DERR_INVALIDCALL;
    HRESULT result = ApplyPresentParameters(params);
    if (FAILED(result))
        return result;
    RestoreDefaults();
    return D3D_OK;
}

// The window named in the Present call comes first, then the one from the present parameters, then
// the focus window given at creation.
HWND SoftwareDevice::PresentWindow(HWND destWindow) const
{
    if (destWindow)
        return destWindow;
    return presentParams.hDeviceWindow ? presentParams.hDeviceWindow : focusWindow;
}

// A window shows every frame. A headless run's pixels reach nothing but
// the outputs it writes (frames, sheet, trace, video): the program itself
// never reads the back buffer's pixels, so without those outputs there is
// nothing to draw, and what the run computes, plays and sends is the same.
// The status page's live picture is one of those outputs.
bool SoftwareDevice::PixelsRead() const
{
    // Evaluated anew for each clear and draw. Frame 0 is a valid trace frame, so only a negative
    // `traceFrame` means that none is wanted. `drawUnread` forces drawing whatever the options
    // say.
    const RuntimeOptions& o = Options();
    return drawUnread || !o.headless || !o.dumpDir.empty() || !o.sheetFile.empty() || o.traceFrame >= 0 ||
           !o.recordFile.empty() || !o.status.empty();
}

HRESULT SoftwareDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion)
{
    // The whole back buffer to the whole window is all the system asks for.
    if (sourceRect || destRect || dirtyRegion)
        return D3DERR_INVALIDCALL;
    if (HRESULT injected = faults::InjectedFailure(faults::kPresent); FAILED(injected))
        return injected;
    // Present does not ask PixelsRead: a headless run still reaches the presenter, with whatever
    // the buffer holds. The renderer fills in `pitch`.
    int pitch = 0;
    const std::uint32_t* pixels = renderer->BackBuffer(&pitch);
    // Only the immediate interval gives 0. Every other setting, including those that wait for
    // several refreshes, is passed on as 1.
    int interval = presentParams.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
    framePresenter(PresentWindow(destWindow), pixels, static_cast<int>(presentParams.BackBufferWidth),
                   static_cast<int>(presentParams.BackBufferHeight), pitch, interval);
    return D3D_OK;
}

// The out pointer is cleared before the other checks, so a refused call leaves null in it. A
// surface handed out here must be released before Reset, which refuses while it is still
// referenced.
HRESULT SoftwareDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    if (HRESULT injected = faults::InjectedFailure(faults::kGetBackBuffer); FAILED(injected))
        return injected;
    *surface = backBuffer->Share();
    return D3D_OK;
}

HRESULT SoftwareDevice::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT injected = faults::InjectedFailure(faults::kGetDepthStencilSurface); FAILED(injected))
        return injected;
    *surface = depthStencil->Share();
    return D3D_OK;
}

HRESULT SoftwareDevice::BeginScene()
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    // An injected failure leaves the scene closed, so a following EndScene or draw is refused too.
    if (HRESULT injected = faults::InjectedFailure(faults::kBeginScene); FAILED(injected))
        return injected;
    inScene = true;
    return D3D_OK;
}

HRESULT SoftwareDevice::EndScene()
{
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

HRESULT SoftwareDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD)
{
    // Whole targets only; there is no stencil buffer to clear.
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    // Asking for the stencil is an error, not ignored: target, depth and stencil together are 7,
    // and 7 & ~3 leaves 4.
    if (rectCount != 0 || rects || flags == 0 || (flags & ~known) || !IsUnitRange(z))
        return D3DERR_INVALIDCALL;
    // Skipped only after the checks, so the caller gets the same answer whether or not pixels are
    // drawn. Clearing does not need an open scene.
    if (PixelsRead())
        renderer->Clear(flags, colour, z);
    return D3D_OK;
}

// The one place that decides which transforms exist, for both setting and reading. Other types,
// such as texture matrices, give null, which the callers turn into D3DERR_INVALIDCALL.
D3DMATRIX* SoftwareDevice::TransformSlot(D3DTRANSFORMSTATETYPE type)
{
    switch (type) {
    case D3DTS_WORLD:
        return &state.world;
    case D3DTS_VIEW:
        return &state.view;
    case D3DTS_PROJECTION:
        return &state.projection;
    default:
        return nullptr;
    }
}

HRESULT SoftwareDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix)
{
    D3DMATRIX* slot = TransformSlot(type);
    if (!slot || !matrix)
        return D3DERR_INVALIDCALL;
    *slot = *matrix;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix)
{
    D3DMATRIX* slot = TransformSlot(type);
    if (!slot || !matrix)
        return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
}

HRESULT SoftwareDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    // Added in 64 bits so that the sum cannot wrap. With X 4294967295 and Width 2, a 32-bit sum
    // would be 1 and pass; here it is 4294967297 and is refused.
    const std::uint64_t right = std::uint64_t{viewport->X} + viewport->Width;
    const std::uint64_t bottom = std::uint64_t{viewport->Y} + viewport->Height;
    if (viewport->Width == 0 || viewport->Height == 0 || right > presentParams.BackBufferWidth ||
        bottom > presentParams.BackBufferHeight || !IsUnitRange(viewport->MinZ) || !IsUnitRange(viewport->MaxZ))
        return D3DERR_INVALIDCALL;
    state.viewport = *viewport;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = state.viewport;
    return D3D_OK;
}

HRESULT SoftwareDevice::SetMaterial(const D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    state.material = *material;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetMaterial(D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = state.material;
    return D3D_OK;
}

// The type is checked against the range from point to directional, with spot between them. Setting
// a light does not enable it.
HRESULT SoftwareDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    if (index >= render::kLightCount || !light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    state.lights[index] = *light;
    lightSet[index] = true;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetLight(DWORD index, D3DLIGHT9* light)
{
    // As on the platform, a light that was never set or enabled has nothing to read.
    if (index >= render::kLightCount || !light || !(lightSet[index] || state.lightEnabled[index]))
        return D3DERR_INVALIDCALL;
    *light = state.lights[index];
    return D3D_OK;
}

HRESULT SoftwareDevice::LightEnable(DWORD index, BOOL enable)
{
    if (index >= render::kLightCount)
        return D3DERR_INVALIDCALL;
    // Any nonzero value is stored as TRUE, so GetLightEnable answers 1 even after a call with 5.
    state.lightEnabled[index] = enable ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetLightEnable(DWORD index, BOOL* enable)
{
    if (index >= render::kLightCount || !enable || !(lightSet[index] || state.lightEnabled[index]))
        return D3DERR_INVALIDCALL;
    *enable = state.lightEnabled[index];
    return D3D_OK;
}

// The type is used directly as an array index, so the check must come before the access. The value
// is stored as given, without a check. Stage and sampler states follow the same pattern.
HRESULT SoftwareDevice::SetRenderState(D3DRENDERSTATETYPE type, DWORD value)
{
    if (!IsKnownRenderState(type))
        return D3DERR_INVALIDCALL;
    state.renderStates[type] = value;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetRenderState(D3DRENDERSTATETYPE type, DWORD* value)
{
    if (!IsKnownRenderState(type) || !value)
        return D3DERR_INVALIDCALL;
    *value = state.renderStates[type];
    return D3D_OK;
}

// Binds a texture made by this very device, or unbinds with null. The checks come before any
// change, so a refused call leaves the old binding in place.
HRESULT SoftwareDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (stage >= render::kTextureStageCount)
        return D3DERR_INVALIDCALL;
    DeviceTexture* ours = nullptr;
    if (texture) {
        ours = AsDeviceTexture(texture);
        if (!ours || ours->Owner() != this)
            return D3DERR_INVALIDCALL;
        // Referenced before the previous texture is released. Binding the same texture again would
        // otherwise drop its last reference when only the stage held it.
        texture->AddRef();
    }
    IDirect3DBaseTexture9* previous = boundTextures[stage];
    boundTextures[stage] = texture;
    // The draw state has one texture view, that of stage 0; textures on later stages are held and
    // can be read back. The view is switched before the old texture is released, as it points into
    // that texture.
    if (stage == 0)
        state.texture = ours ? &ours->View() : nullptr;
    if (previous)
        previous->Release();
    return D3D_OK;
}

// The caller gets a reference of its own and must release it. An empty stage answers D3D_OK with
// null.
HRESULT SoftwareDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    if (stage >= render::kTextureStageCount || !texture)
        return D3DERR_INVALIDCALL;
    *texture = boundTextures[stage];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT SoftwareDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= render::kTextureStageCount || !IsKnownStageState(type))
        return D3DERR_INVALIDCALL;
    state.stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (stage >= render::kTextureStageCount || !IsKnownStageState(type) || !value)
        return D3DERR_INVALIDCALL;
    *value = state.stageStates[stage][type];
    return D3D_OK;
}

HRESULT SoftwareDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (sampler >= render::kSamplerCount || !IsKnownSamplerState(type))
        return D3DERR_INVALIDCALL;
    state.samplerStates[sampler][type] = value;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    if (sampler >= render::kSamplerCount || !IsKnownSamplerState(type) || !value)
        return D3DERR_INVALIDCALL;
    *value = state.samplerStates[sampler][type];
    return D3D_OK;
}

// Accepts any format; one the renderer cannot draw is refused at DrawPrimitiveUP.
HRESULT SoftwareDevice::SetFVF(DWORD fvf)
{
    state.fvf = fvf;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetFVF(DWORD* fvf)
{
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = state.fvf;
    return D3D_OK;
}

// Only strips and fans are drawn, and the vertices are read from the caller's memory. That memory
// must hold `primitiveCount` + 2 vertices, which cannot be checked here.
HRESULT SoftwareDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    if (!inScene || !vertices || primitiveCount == 0 || primitiveCount > kMaxPrimitives)
        return D3DERR_INVALIDCALL;
    if (type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    // The stride must match the current format exactly, so SetFVF has to come first. With
    // position, normal and one texture coordinate set, only 32 is accepted.
    UINT size = VertexSize(state.fvf);
    if (size == 0 || stride != size)
        return D3DERR_INVALIDCALL;
    if (PixelsRead())
        renderer->Draw(state, type, primitiveCount, vertices, stride);
    return D3D_OK;
}

// Clears the out pointer before refusing anything. A null `texture` is passed on for
// DeviceTexture::Create to deal with. Passing `this` as the owner is what lets SetTexture
// recognise the texture later.
HRESULT SoftwareDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DTexture9** texture, void* sharedHandle)
{
    if (texture)
        *texture = nullptr;
    if (usage != 0 || sharedHandle)
        return D3DERR_INVALIDCALL;
    return DeviceTexture::Create(this, width, height, levels, format, pool, texture);
}

} // namespace platform::d3d
