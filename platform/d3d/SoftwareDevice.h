// The layer's Direct3D 9 device: keeps every state, checks every argument and
// hands draw calls to the renderer.
//
// Lifetime: the textures and surfaces it makes keep it alive (children). When
// the last reference from outside goes, the device drops the textures it has
// bound, so a texture bound at that moment cannot keep the pair alive, and the
// device goes with its last child.
#pragma once

#include <memory>

#include "platform/d3d/DeviceSurface.h"
#include "platform/d3d9.h"
#include "platform/render/Renderer.h"

namespace platform::d3d {

// Where Present hands a finished frame (X8R8G8B8 rows, `pitch` bytes apart):
// the run's outputs once start-up connects them, the backend's window before.
using FramePresenter = void (*)(HWND window, const std::uint32_t* pixels, int width, int height, int pitch,
                                int interval);
void SetFramePresenter(FramePresenter presenter);

class SoftwareDevice final : public IDirect3DDevice9 {
public:
    // The device for `params` on `focusWindow`; `params` receives the sizes chosen.
    static HRESULT Create(IDirect3D9* owner, HWND focusWindow, D3DPRESENT_PARAMETERS* params,
                          IDirect3DDevice9** device);

    const render::DrawState& State() const { return state; }
    void AttachChild() { ++children; }
    void DetachChild();
    // Completes the draws recorded so far: before a texture's texels change or go.
    void FinishDrawing();
    void CountDefaultPoolTexture(int change) { defaultPoolTextures += change; }
    // Draws every frame whether or not anything reads its pixels: for a
    // program that measures the drawing itself.
    void KeepDrawing() { drawUnread = true; }

    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE type, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;

    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void* sharedHandle) override;

private:
    SoftwareDevice(IDirect3D9* owner, HWND focusWindow);
    ~SoftwareDevice() override;

    // Sizes the buffers for `params` and puts every state back at its default.
    HRESULT ApplyPresentParameters(D3DPRESENT_PARAMETERS* params);
    void RestoreDefaults();
    void UnbindTextures();
    D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE type);
    HWND PresentWindow(HWND destWindow) const;
    bool PixelsRead() const;

    ULONG references = 1;
    int children = 0;
    IDirect3D9* direct3d;
    HWND focusWindow;
    D3DPRESENT_PARAMETERS presentParams{};
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<DeviceSurface> backBuffer;
    std::unique_ptr<DeviceSurface> depthStencil;
    render::DrawState state{};
    IDirect3DBaseTexture9* boundTextures[render::kTextureStageCount]{};
    bool lightSet[render::kLightCount]{};
    bool inScene = false;
    int defaultPoolTextures = 0;
    bool drawUnread = false;
};

// Our device behind `device`, or null when it is another kind of object.
SoftwareDevice* AsSoftwareDevice(IDirect3DDevice9* device);

} // namespace platform::d3d
