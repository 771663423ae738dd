/*
 * Runs a Direct3D 9 device from loading its module to releasing it. Init loads d3d9.dll at run
 * time, creates the device and ends in ResizeToWindow, which goes through the same ResetDevice
 * that later recovers a lost device. A reset drops the two surfaces, resets, applies the states
 * and fetches the surfaces again, with the listed resources told before and after. After a failed
 * reset backBuffer is null, and PresentAndRecover reads its outcome from that.
 */
#include "graphics/RenderDevice.h"

#include <string>

#include "graphics/DeviceResource.h"
#include "platform/d3dx9.h"
#include "platform/kernel.h"
#include "platform/log.h"
#include "platform/user.h"

namespace {

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
template <class Interface>
void ReleaseAndClear(Interface*& pointer)
{
    if (pointer)
        pointer->Release();
    pointer = nullptr;
}

// The debugger text of a failed reset; null for codes that have none.
const char* ResetFailureText(HRESULT result)
{
    switch (result) {
    case D3DERR_DEVICELOST:
        return "D3DERR_DEVICELOST";
    case D3DERR_DRIVERINTERNALERROR:
        return "D3DERR_DRIVERINTERNALERROR";
    case D3DERR_INVALIDCALL:
        return "D3DERR_INVALIDCALL";
    case D3DERR_OUTOFVIDEOMEMORY:
        return "D3DERR_OUTOFVIDEOMEMORY";
    case E_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    default:
        return nullptr;
    }
}

D3DCOLORVALUE Colour(float r, float g, float b, float a)
{
    return {r, g, b, a};
}

} // namespace

RenderDevice::RenderDevice()
    : d3dModule(nullptr), direct3d(nullptr), device(nullptr), backBuffer(nullptr), depthStencil(nullptr),
      presentParams{}, lost(false)
{
}

RenderDevice::~RenderDevice()
{
    ReleaseAll();
}

// A failed step returns at once and leaves what was already acquired in the members, where
// ReleaseAll finds it.
bool RenderDevice::Init(HWND hwnd, int width, int height, bool windowed)
{
    d3dModule = LoadLibraryA("d3d9.dll");
    auto create = reinterpret_cast<Direct3DCreate9Function>(GetProcAddress(d3dModule, "Direct3DCreate9"));
    if (!create)
        return false;
    direct3d = create(D3D_SDK_VERSION);
    if (!direct3d)
        return false;
    FillPresentParams(hwnd, width, height, windowed);
    if (!CreateDevice(hwnd))
        return false;
    ApplyDefaultStates();
    ResizeToWindow(hwnd);
    return true;
}

void RenderDevice::FillPresentParams(HWND hwnd, int width, int height, bool windowed)
{
    presentParams = {};
    // In a window, zero sizes and an unknown format let Direct3D take the client area and the
    // desktop format; full screen must name a real mode.
    presentParams.BackBufferWidth = windowed ? 0 : static_cast<UINT>(width);
    presentParams.BackBufferHeight = windowed ? 0 : static_cast<UINT>(height);
    presentParams.BackBufferFormat = windowed ? D3DFMT_UNKNOWN : D3DFMT_X8R8G8B8;
    presentParams.BackBufferCount = windowed ? 0 : 1;
    presentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    presentParams.MultiSampleQuality = 0;
    presentParams.SwapEffect = windowed ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY;
    presentParams.hDeviceWindow = windowed ? nullptr : hwnd;
    presentParams.Windowed = windowed ? TRUE : FALSE;
    // The device makes this depth surface itself, at creation and at each reset, which is why
    // ResetDevice can fetch it afterwards.
    presentParams.EnableAutoDepthStencil = TRUE;
    presentParams.AutoDepthStencilFormat = D3DFMT_D16;
    presentParams.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    presentParams.FullScreen_RefreshRateInHz = 0;
    presentParams.PresentationInterval = windowed ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_ONE;
}

bool RenderDevice::CreateDevice(HWND hwnd)
{
    const D3DDEVTYPE types[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF, D3DDEVTYPE_SW};
    const DWORD behaviours[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    // The device type is the outer loop, so all three kinds of vertex processing are tried on HAL
    // before REF is considered. An adapter without hardware vertex processing can thus still get a
    // HAL device with software processing.
    for (D3DDEVTYPE type : types)
        for (DWORD behaviour : behaviours)
            if (SUCCEEDED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, type, hwnd, behaviour, &presentParams, &device)))
                return true;
    device = nullptr;
    return false;
}

// Needs a live device. A reset puts states, lights and transforms back to Direct3D's own defaults,
// so ResetDevice calls this after each successful one. The projection is not set here but in
// ResizeToWindow.
void RenderDevice::ApplyDefaultStates()
{
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Adds to the light's ambient before the material scales both: 0x88 is 136/255 or 0.53, and
    // 0.1 * (0.53 + 0.5) gives about 0.10.
    device->SetRenderState(D3DRS_AMBIENT, 0x00888888);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    device->SetRenderState(D3DRS_MULTISAMPLEMASK, 0x7FFFFFFF);

    // The camera looks along +z and slightly down: 5 units over a distance of 60, about 4.8
    // degrees.
    const D3DXVECTOR3 eye(0.0f, 20.0f, -60.0f);
    const D3DXVECTOR3 at(0.0f, 15.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_VIEW, &view);

    D3DMATERIAL9 material{};
    material.Diffuse = Colour(1.0f, 1.0f, 1.0f, 1.0f);
    material.Ambient = Colour(0.1f, 0.1f, 0.1f, 1.0f);
    material.Specular = Colour(1.0f, 1.0f, 1.0f, 1.0f);
    material.Emissive = Colour(0.0f, 0.0f, 0.0f, 0.0f);
    material.Power = 10.0f;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);

    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = Colour(1.0f, 1.0f, 1.0f, 0.0f);
    light.Specular = Colour(1.0f, 1.0f, 1.0f, 0.0f);
    light.Ambient = Colour(0.5f, 0.5f, 0.5f, 0.0f);
    // Only the direction counts: normalised, this is (0, -1, 0), light falling straight down.
    const D3DXVECTOR3 down(0.0f, -8.0f, 0.0f);
    D3DXVECTOR3 direction;
    D3DXVec3Normalize(&direction, &down);
    light.Direction = direction;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);

    device->SetTexture(0, nullptr);

    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);

    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
}

bool RenderDevice::ResizeToWindow(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    // Replaces the size set by FillPresentParams, in full screen too, and must come before the
    // reset that uses it.
    presentParams.BackBufferWidth = static_cast<UINT>(width);
    presentParams.BackBufferHeight = static_cast<UINT>(height);
    ResetDevice();

    // Set after the reset, which would wipe it. The angle is 45 degrees vertically; a client area
    // of 800 x 600 gives an aspect of 1.33 and about 58 degrees horizontally.
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, static_cast<float>(width) / static_cast<float>(height), 1.0f,
                               1000.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    D3DVIEWPORT9 viewport{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    device->SetViewport(&viewport);
    return true;
}

void RenderDevice::NotifyLost()
{
    for (int index = 0; index < resources.size(); ++index)
        static_cast<DeviceResource*>(resources[index])->OnLostDevice(this);
}

void RenderDevice::NotifyReset()
{
    for (int index = 0; index < resources.size(); ++index)
        static_cast<DeviceResource*>(resources[index])->OnResetDevice(this);
}

// Also runs at start-up and on a resize, so resources hear OnLostDevice without a real loss. While
// resets keep failing, each attempt calls OnLostDevice again with no OnResetDevice in between.
bool RenderDevice::ResetDevice()
{
    NotifyLost();
    // Reset fails while references to the old back buffer or depth surface are held, so both go
    // first.
    ReleaseAndClear(backBuffer);
    ReleaseAndClear(depthStencil);
    HRESULT result = device->Reset(&presentParams);
    if (FAILED(result)) {
        if (const char* text = ResetFailureText(result))
            OutputDebugStringA((std::string(text) + "\n").c_str());
        return false;
    }
    ApplyDefaultStates();
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        backBuffer = nullptr;
        return false;
    }
    if (FAILED(device->GetDepthStencilSurface(&depthStencil))) {
        depthStencil = nullptr;
        return false;
    }
    // Reached only with both surfaces fetched and the states applied, so resources rebuild on a
    // complete device.
    NotifyReset();
    return true;
}

void RenderDevice::PresentAndRecover(HWND hwnd)
{
    // Any result other than a lost device, other failures included, ends the frame here.
    if (device->Present(nullptr, nullptr, nullptr, nullptr) != D3DERR_DEVICELOST)
        return;
    if (!lost)
        platform::log::Error("the render device was lost");
    lost = true;
    // Until the system allows a reset there is nothing to do; the next frame's Present reports the
    // loss again and leads back here.
    if (device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET)
        return;
    ResetDevice();
    // Brings back the projection and viewport, which ResetDevice alone does not restore.
    ResizeToWindow(hwnd);
    // A null back buffer means the reset failed: lost stays set, so later attempts do not log the
    // loss again.
    if (backBuffer) {
        platform::log::Info("the render device was reset");
        lost = false;
    }
}

void RenderDevice::AddResource(DeviceResource* resource)
{
    resources.push_back(resource);
    resource->listedBy = this;
}

void RenderDevice::RemoveResource(DeviceResource* resource)
{
    // An unlisted resource leaves the list as it is, but its listedBy is cleared all the same.
    const int index = resources.find(resource);
    if (index >= 0)
        resources.erase(index);
    resource->listedBy = nullptr;
}

// Resources that outlive the device (the floating images live until process
// exit) are told that no list holds them any more.
void RenderDevice::ReleaseAll()
{
    // Children go before their parents: surfaces, device, then the Direct3D object. The module is
    // freed last because the code behind each Release lives in it.
    ReleaseAndClear(backBuffer);
    ReleaseAndClear(depthStencil);
    for (int index = 0; index < resources.size(); ++index)
        static_cast<DeviceResource*>(resources[index])->listedBy = nullptr;
    resources.clear();
    ReleaseAndClear(device);
    ReleaseAndClear(direct3d);
    if (d3dModule)
        FreeLibrary(d3dModule);
    d3dModule = nullptr;
}
