/*
 * Covers the screen with one blended rectangle whose colour and opacity are chosen per draw. Init
 * lays out the corners from the screen size and must run before the first draw; each draw then
 * recolours the same four vertices, sets the states it needs, and puts back those that later
 * drawing relies on.
 */
#include "events/FadeQuad.h"

namespace {

// XYZRHW positions are already in screen pixels and skip the transforms, which is why Draw ignores
// its matrix.
constexpr DWORD kFadeFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFFu;

} // namespace

FadeQuad::FadeQuad() : width(0), height(0), vertices{} {}

FadeQuad::~FadeQuad() = default;

bool FadeQuad::Init(HDC, IDirect3DDevice9*, int screenWidth, int screenHeight)
{
    width = screenWidth;
    height = screenHeight;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Top left, bottom left, bottom right, top right: counter-clockwise on screen, so culling
    // clockwise faces keeps both triangles of the fan.
    vertices[0] = {0.0f, 0.0f, 0.0f, 1.0f, kOpaqueWhite, 0.0f, 0.0f};
    vertices[1] = {0.0f, h, 0.0f, 1.0f, kOpaqueWhite, 0.0f, 1.0f};
    vertices[2] = {w, h, 0.0f, 1.0f, kOpaqueWhite, 1.0f, 1.0f};
    vertices[3] = {w, 0.0f, 0.0f, 1.0f, kOpaqueWhite, 1.0f, 0.0f};
    return true;
}

void FadeQuad::Draw(IDirect3DDevice9* device, const Matrix4&, int alpha)
{
    DrawTinted(device, alpha, 0x00FFFFFFu);
}

// The closing states are what later drawers expect; the cull mode is
// deliberately left clockwise.
void FadeQuad::DrawTinted(IDirect3DDevice9* device, int alpha, D3DCOLOR rgb)
{
    // The opacity fills the top byte, so alpha must lie in 0 to 255: 127 with white gives
    // 0x7FFFFFFF.
    const D3DCOLOR colour = (static_cast<D3DCOLOR>(alpha) << 24) | (rgb & 0x00FFFFFFu);
    for (FadeVertex& v : vertices)
        v.colour = colour;
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // With depth writes off and the depth test set to pass everywhere, the veil covers the whole
    // scene yet leaves its depth values unchanged.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // The result is veil times alpha plus picture times one minus alpha: 0 leaves the picture as
    // it was, 255 hides it.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetFVF(kFadeFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(FadeVertex));
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}
