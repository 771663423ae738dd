// The back buffer and the depth-stencil surface of a device. The device owns
// them; a reference from outside keeps the device alive.
#pragma once

#include "platform/d3d9.h"

namespace platform::d3d {

class SoftwareDevice;

class DeviceSurface final : public IDirect3DSurface9 {
public:
    DeviceSurface(SoftwareDevice* device, D3DFORMAT format, DWORD usage);
    ~DeviceSurface() override;

    void Resize(UINT width, UINT height);
    bool Referenced() const { return references > 0; }
    // Adds the first outside reference (or another one).
    IDirect3DSurface9* Share();

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;

private:
    SoftwareDevice* owner;
    D3DSURFACE_DESC desc{};
    ULONG references = 0;
    HDC openDC = nullptr;
};

} // namespace platform::d3d
