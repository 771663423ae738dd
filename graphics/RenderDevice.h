// The program's Direct3D 9 objects: the module, the device, its surfaces and
// the present parameters. Creates the device with a fallback over device types
// and vertex processing, applies the fixed default states, follows the window's
// size, and recovers from device loss, telling every registered resource.
#pragma once

#include "common/PtrList.h"
#include "graphics/DeviceResource.h"
#include "platform/d3d9.h"

class RenderDevice {
public:
    RenderDevice();
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    virtual void ApplyDefaultStates();

    bool Init(HWND hwnd, int width, int height, bool windowed);
    // Back-buffer size from the window's client area, reset, projection and viewport.
    bool ResizeToWindow(HWND hwnd);
    bool ResetDevice();
    // Once per frame after EndScene.
    void PresentAndRecover(HWND hwnd);
    // Safe to repeat.
    void ReleaseAll();
    // A resource on the list hears of every loss and reset until it is
    // destroyed, which takes it off again, or until ReleaseAll.
    void AddResource(DeviceResource* resource);
    void RemoveResource(DeviceResource* resource);

    HMODULE d3dModule;
    IDirect3D9* direct3d;
    IDirect3DDevice9* device;
    IDirect3DSurface9* backBuffer;
    IDirect3DSurface9* depthStencil;
    D3DPRESENT_PARAMETERS presentParams;
    // DeviceResource pointers, not owned.
    PtrList resources;

private:
    bool CreateDevice(HWND hwnd);
    void FillPresentParams(HWND hwnd, int width, int height, bool windowed);
    void NotifyLost();
    void NotifyReset();

    bool lost; // told in the log once per loss
};
