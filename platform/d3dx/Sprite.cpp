/*
 * Draws textured quads in screen space straight through a Direct3D 9 device, between a Begin and
 * End pair. Begin stores the device's current values for the states in three constant tables, plus
 * the vertex format and the stage 0 texture, then applies the tables' values. Draw computes four
 * corners on the CPU and submits them at once, so nothing is batched and quads land in call order.
 * End writes the stored values back. The `drawing` flag enforces that order: Draw and End fail
 * outside a pair, and Begin fails inside one.
 */
#include "platform/d3dx/Sprite.h"

#include <cmath>

#include "platform/d3d/FaultPoints.h"
#include "platform/faults.h"

namespace platform::d3dx {

namespace {

// The three tables drive saving, setting and restoring alike, and slot i of each saved array
// belongs to row i here. A state changed outside them would leak past End, so a new one needs a
// row and a higher count in the header. Culling is off because a negative scale on one axis
// mirrors the quad and reverses its winding.
constexpr Sprite::RenderSetting kRender[Sprite::kRenderSettings] = {
    {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_ZENABLE, D3DZB_FALSE},   {D3DRS_ZWRITEENABLE, FALSE},         {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_LIGHTING, FALSE},        {D3DRS_ALPHATESTENABLE, FALSE},
};

// Stage 0 multiplies texel by vertex colour, for alpha as well as colour; disabling stage 1 ends
// the cascade there.
constexpr Sprite::StageSetting kStage[Sprite::kStageSettings] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_TEXCOORDINDEX, 0},         {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

// Clamping keeps linear filtering at the texture's border from blending in texels of the opposite
// edge.
constexpr Sprite::SamplerSetting kSampler[Sprite::kSamplerSettings] = {
    {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
};

constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Field order and sizes must match kSpriteFvf: 16 bytes of position, 4 of colour, 8 of texture
// coordinates, a stride of 28.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

} // namespace

Sprite::Sprite(IDirect3DDevice9* device) : device(device)
{
    device->AddRef();
}

Sprite::~Sprite()
{
    // Destroyed between Begin and End, the sprite still restores the states, and must do so before
    // it gives up the device.
    if (drawing)
        End();
    device->Release();
}

void Sprite::SaveStates()
{
    for (int i = 0; i < kRenderSettings; ++i)
        device->GetRenderState(kRender[i].state, &savedRender[i]);
    for (int i = 0; i < kStageSettings; ++i)
        device->GetTextureStageState(kStage[i].stage, kStage[i].type, &savedStage[i]);
    for (int i = 0; i < kSamplerSettings; ++i)
        device->GetSamplerState(0, kSampler[i].type, &savedSampler[i]);
    device->GetFVF(&savedFvf);
    // GetTexture adds a reference, held until RestoreStates releases it.
    device->GetTexture(0, &savedTexture);
}

void Sprite::RestoreStates()
{
    for (int i = 0; i < kRenderSettings; ++i)
        device->SetRenderState(kRender[i].state, savedRender[i]);
    for (int i = 0; i < kStageSettings; ++i)
        device->SetTextureStageState(kStage[i].stage, kStage[i].type, savedStage[i]);
    for (int i = 0; i < kSamplerSettings; ++i)
        device->SetSamplerState(0, kSampler[i].type, savedSampler[i]);
    device->SetFVF(savedFvf);
    // Bound again before the release, while the saved reference still keeps the texture alive.
    device->SetTexture(0, savedTexture);
    if (savedTexture)
        savedTexture->Release();
    savedTexture = nullptr;
}

HRESULT Sprite::Begin()
{
    // A nested Begin would save the sprite's own states over the caller's.
    if (drawing)
        return D3DERR_INVALIDCALL;
    SaveStates();
    for (const RenderSetting& s : kRender)
        device->SetRenderState(s.state, s.value);
    for (const StageSetting& s : kStage)
        device->SetTextureStageState(s.stage, s.type, s.value);
    for (const SamplerSetting& s : kSampler)
        device->SetSamplerState(0, s.type, s.value);
    device->SetFVF(kSpriteFvf);
    drawing = true;
    return S_OK;
}

HRESULT Sprite::Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR2* scaling,
                     const D3DXVECTOR2* rotationCentre, float rotation, const D3DXVECTOR2* translation, D3DCOLOR colour)
{
    if (!drawing || !texture)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    // The size checks also protect the divisions by width and height below.
    if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
        return D3DERR_INVALIDCALL;
    RECT source = sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    float width = static_cast<float>(source.right - source.left);
    float height = static_cast<float>(source.bottom - source.top);
    float sx = scaling ? scaling->x : 1.0f;
    float sy = scaling ? scaling->y : 1.0f;
    float cx = rotationCentre ? rotationCentre->x : 0.0f;
    float cy = rotationCentre ? rotationCentre->y : 0.0f;
    float tx = translation ? translation->x : 0.0f;
    float ty = translation ? translation->y : 0.0f;
    float c = std::cos(rotation);
    float s = std::sin(rotation);
    float texelU = 1.0f / static_cast<float>(desc.Width);
    float texelV = 1.0f / static_cast<float>(desc.Height);

    // Scale, turn about the centre, move; then half a pixel up and left, so
    // that texel centres fall on pixel centres.
    auto corner = [&](float x, float y, float u, float v) {
        // The centre is subtracted after scaling, so it is measured in scaled pixels: for a
        // 64-texel width at scale 0.5, the middle is 16, not 32.
        float px = x * sx - cx;
        float py = y * sy - cy;
        // With y pointing down, a positive angle turns clockwise on screen.
        return SpriteVertex{px * c - py * s + cx + tx - 0.5f,
                            px * s + py * c + cy + ty - 0.5f,
                            0.0f,
                            1.0f,
                            colour,
                            u * texelU,
                            v * texelV};
    };
    float left = static_cast<float>(source.left), top = static_cast<float>(source.top);
    float right = static_cast<float>(source.right), bottom = static_cast<float>(source.bottom);
    SpriteVertex quad[4] = {
        corner(0.0f, 0.0f, left, top),
        corner(width, 0.0f, right, top),
        corner(width, height, right, bottom),
        corner(0.0f, height, left, bottom),
    };
    device->SetTexture(0, texture);
    return device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(SpriteVertex));
}

HRESULT Sprite::End()
{
    if (!drawing)
        return D3DERR_INVALIDCALL;
    RestoreStates();
    drawing = false;
    return S_OK;
}

// The sprite holds nothing the device could lose: it draws from the
// caller's memory every time.
HRESULT Sprite::OnLostDevice()
{
    return S_OK;
}
HRESULT Sprite::OnResetDevice()
{
    return S_OK;
}

} // namespace platform::d3dx

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite)
{
    if (!device || !sprite)
        return D3DERR_INVALIDCALL;
    long code = 0;
    if (platform::faults::Active(platform::d3d::faults::kCreateSprite, &code)) {
        *sprite = nullptr;
        // A configured code that isn't a failure becomes E_FAIL, so the caller never gets success
        // with a null sprite.
        return FAILED(static_cast<HRESULT>(code)) ? static_cast<HRESULT>(code) : E_FAIL;
    }
    *sprite = new platform::d3dx::Sprite(device);
    return S_OK;
}
