// IDirect3D9: makes software devices, refusing the combinations a test armed.
#pragma once

#include "platform/com.h"
#include "platform/d3d9.h"

namespace platform::d3d {

class Direct3D final : public RefCounted<IDirect3D9> {
public:
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

private:
    HRESULT CreateSoftwareDevice(D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device);
};

} // namespace platform::d3d
