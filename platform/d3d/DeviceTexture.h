// A texture of the software device: 32-bit texels in system memory, one
// buffer per mip level. It keeps its device alive.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9.h"
#include "platform/render/Renderer.h"

namespace platform::d3d {

class SoftwareDevice;

class DeviceTexture final : public RefCounted<IDirect3DTexture9> {
public:
    // `levels` 0 makes the full chain down to 1 x 1.
    static HRESULT Create(SoftwareDevice* device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture);
    static UINT FullChainLength(UINT width, UINT height);

    const render::TextureView& View() const { return view; }
    const SoftwareDevice* Owner() const { return owner; }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

private:
    DeviceTexture(SoftwareDevice* device, D3DFORMAT format, D3DPOOL pool);
    ~DeviceTexture() override;
    bool Allocate(UINT width, UINT height, UINT levels);

    SoftwareDevice* owner;
    D3DFORMAT format;
    D3DPOOL pool;
    std::vector<std::vector<std::uint32_t>> texels;
    std::vector<bool> locked;
    render::TextureView view{};
};

// Our texture behind `texture`, or null when it is another kind of object.
DeviceTexture* AsDeviceTexture(IDirect3DBaseTexture9* texture);

} // namespace platform::d3d
