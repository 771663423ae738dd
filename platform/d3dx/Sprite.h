// The utility library's sprite: textured screen-space quads drawn through
// the device's own calls. Begin saves and sets the states for screen-space
// drawing with alpha blending; End puts every one of them back.
#pragma once

#include "platform/d3dx9.h"

namespace platform::d3dx {

class Sprite final : public RefCounted<ID3DXSprite> {
public:
    // Keeps a reference to `device` for as long as the sprite lives.
    explicit Sprite(IDirect3DDevice9* device);

    HRESULT Begin() override;
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR2* scaling,
                 const D3DXVECTOR2* rotationCentre, float rotation, const D3DXVECTOR2* translation,
                 D3DCOLOR colour) override;
    HRESULT End() override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    struct RenderSetting {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    struct StageSetting {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    };
    struct SamplerSetting {
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    };
    static constexpr int kRenderSettings = 8;
    static constexpr int kStageSettings = 10;
    static constexpr int kSamplerSettings = 5;

private:
    ~Sprite() override;
    void SaveStates();
    void RestoreStates();

    IDirect3DDevice9* device;
    bool drawing = false;
    DWORD savedRender[kRenderSettings]{};
    DWORD savedStage[kStageSettings]{};
    DWORD savedSampler[kSamplerSettings]{};
    DWORD savedFvf = 0;
    IDirect3DBaseTexture9* savedTexture = nullptr;
};

} // namespace platform::d3dx
