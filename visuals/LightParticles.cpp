/*
 * Keeps a pool of screen-space dots: Spawn fills a free slot, Update takes one frame off each
 * ageing dot and Draw turns the live ones into additive squares. The life field is all the
 * bookkeeping a slot has, so a dot that dies is simply skipped until Spawn overwrites it. One quad
 * array serves all the dots: position and colour are rewritten for each, while texture
 * coordinates, depth and rhw stay as Init set them.
 */
#include "visuals/LightParticles.h"

#include <new>

namespace {

constexpr DWORD kParticleFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFFu;

} // namespace

LightParticles::LightParticles() : quad{} {}

LightParticles::~LightParticles() = default;

bool LightParticles::Init(IDirect3DDevice9* device)
{
    // The trailing parentheses zero the whole array, so life is 0 and every slot starts free.
    pool.reset(new (std::nothrow) LightParticle[kPoolSize]());
    if (!pool)
        return false;
    if (!firstLight.LoadFromFile(device, "data\\light1.bmp"))
        return false;
    if (!otherLight.LoadFromFile(device, "data\\light2.bmp"))
        return false;
    // The texture runs with u downward and v to the right.
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
        quad[i] = {0.0f, 0.0f, 0.0f, 1.0f, kOpaqueWhite, uv[i][0], uv[i][1]};
    return true;
}

bool LightParticles::Spawn(const LightParticle& particle)
{
    for (int i = 0; i < kPoolSize; ++i) {
        if (pool[i].life < 1) {
            pool[i] = particle;
            return true;
        }
    }
    return false;
}

void LightParticles::Update(IDirect3DDevice9*, const Matrix4&)
{
    for (int i = 0; i < kPoolSize; ++i) {
        LightParticle& p = pool[i];
        // Ageless particles are passed over, so ageing never frees their slot.
        if (p.life > 0 && p.maxLife != kAgeless)
            --p.life;
    }
}

void LightParticles::Draw(IDirect3DDevice9* device, const Matrix4&)
{
    SetOpeningStates(device);
    // SetOpeningStates has bound firstLight, so slot 0 must be drawn before the switch to
    // otherLight below.
    DrawParticle(device, pool[0]);
    device->SetTexture(0, otherLight.texture);
    for (int i = 1; i < kPoolSize; ++i)
        DrawParticle(device, pool[i]);
    SetClosingStates(device);
}

void LightParticles::DrawParticle(IDirect3DDevice9* device, const LightParticle& p)
{
    if (p.life < 1)
        return;
    // Size and brightness both follow this fraction: with life 30, maxLife 60 and halfSize 8, f is
    // 0.5, g is 4 and k is 127, which makes the colour 0x7F7F7F7F. Testing for kAgeless first
    // keeps its -1 out of the division.
    const float f = p.maxLife == kAgeless ? 1.0f : static_cast<float>(p.life) / static_cast<float>(p.maxLife);
    const float g = f * p.halfSize;
    const D3DCOLOR k = static_cast<D3DCOLOR>(static_cast<int>(f * 255.0f)) & 0xFFu;
    const D3DCOLOR colour = (k << 24) | (k << 16) | (k << 8) | k;
    const float corners[4][2] = {{p.x - g, p.y - g}, {p.x + g, p.y - g}, {p.x + g, p.y + g}, {p.x - g, p.y + g}};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = corners[i][0];
        quad[i].y = corners[i][1];
        quad[i].colour = colour;
    }
    // DrawPrimitiveUP is done with the vertices when it returns, so quad can be refilled for the
    // next dot.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ParticleVertex));
}

void LightParticles::SetOpeningStates(IDirect3DDevice9* device)
{
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With both factors at one, the dot is added to what is already there: black texels change
    // nothing, and a dot fades through its colour, not its alpha.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetFVF(kParticleFvf);
    device->SetTexture(0, firstLight.texture);
}

void LightParticles::SetClosingStates(IDirect3DDevice9* device)
{
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}
