/*
 * Fills a DrawState with the values a device begins with, and answers whether a render, stage or
 * sampler state is one the device knows. SetDefaultStates zeroes the whole structure and then lets
 * the tables and helpers write what is not zero, so the zeroing has to stay first. The render
 * state table serves both purposes: its entries are the defaults and also the list of known
 * states. Stage and sampler states keep their known lists apart from the code that sets their
 * defaults, and the two must be changed together.
 */
#include "platform/d3d/DefaultStates.h"

#include <cstring>

namespace platform::d3d {
namespace {

struct StateDefault {
    DWORD state;
    DWORD value;
};

// Each entry's state is used directly as an index into renderStates, so that array must reach past
// the largest state listed. Adding an entry also makes IsKnownRenderState accept the state.
constexpr StateDefault kRenderStateDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_AMBIENT, 0},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu},
    {D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_ALL},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
};

// The same nine states that SetStageDefaults writes; one listed here but not set there would start
// at zero.
constexpr DWORD kKnownStageStates[] = {
    D3DTSS_COLOROP,   D3DTSS_COLORARG1,     D3DTSS_COLORARG2,          D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,     D3DTSS_TEXCOORDINDEX,      D3DTSS_TEXTURETRANSFORMFLAGS,
    D3DTSS_RESULTARG,
};

// Matches the nine states written by SetSamplerDefaults.
constexpr DWORD kKnownSamplerStates[] = {
    D3DSAMP_ADDRESSU,  D3DSAMP_ADDRESSV,  D3DSAMP_ADDRESSW,      D3DSAMP_BORDERCOLOR, D3DSAMP_MAGFILTER,
    D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER, D3DSAMP_MIPMAPLODBIAS, D3DSAMP_MAXMIPLEVEL,
};

template <std::size_t N>
bool Contains(const DWORD (&values)[N], DWORD value)
{
    for (DWORD known : values)
        if (known == value)
            return true;
    return false;
}

void SetIdentity(D3DMATRIX& matrix)
{
    // Clears the off-diagonal elements too, so the result does not depend on what the matrix held
    // before.
    matrix = {};
    matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1.0f;
}

// Taking the array by reference keeps both dimensions in the type, so an array of another size
// does not compile. The state constants start at 1, which leaves column 0 at the zero from
// SetDefaultStates.
void SetStageDefaults(DWORD (&stage)[render::kTextureStageCount][render::kTextureStageStateCount])
{
    for (int index = 0; index < render::kTextureStageCount; ++index) {
        DWORD* states = stage[index];
        // Stage 0 modulates the texture with the vertex colour and takes the
        // texture's alpha; the stages after it are off.
        states[D3DTSS_COLOROP] = index == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        // At stage 0 no earlier stage has run, and D3DTA_CURRENT there means the diffuse colour;
        // from stage 1 on it is the result of the stage before.
        states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        states[D3DTSS_ALPHAOP] = index == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the coordinate set of its own number, so stage 1 uses set 1 until told
        // otherwise.
        states[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(index);
        states[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        states[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
}

void SetSamplerDefaults(DWORD (&samplers)[render::kSamplerCount][render::kSamplerStateCount])
{
    for (auto& states : samplers) {
        states[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        states[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        states[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        states[D3DSAMP_BORDERCOLOR] = 0;
        // Point sampling with no mip filter: until a caller changes this, only the top level is
        // sampled.
        states[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        states[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        states[D3DSAMP_MIPMAPLODBIAS] = 0;
        states[D3DSAMP_MAXMIPLEVEL] = 0;
    }
}

void SetLightDefaults(render::DrawState& state)
{
    // A light enabled without being set is a white directional light along +z.
    for (int index = 0; index < render::kLightCount; ++index) {
        D3DLIGHT9& light = state.lights[index];
        // Ambient, specular, range and attenuation stay zero; only the type, diffuse colour and
        // direction are then filled in.
        light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        state.lightEnabled[index] = FALSE;
    }
}

} // namespace

void SetDefaultStates(render::DrawState& state)
{
    // Wipes everything, including fields not named below, which therefore start at zero. DrawState
    // must stay a plain structure for this to be valid.
    std::memset(&state, 0, sizeof state);
    for (const StateDefault& entry : kRenderStateDefaults)
        state.renderStates[entry.state] = entry.value;
    SetStageDefaults(state.stageStates);
    SetSamplerDefaults(state.samplerStates);
    SetIdentity(state.world);
    SetIdentity(state.view);
    SetIdentity(state.projection);
    SetLightDefaults(state);
    state.fvf = 0;
    // The pointer is only overwritten, not released; a caller that holds a reference through it
    // has to deal with that first.
    state.texture = nullptr;
}

bool IsKnownRenderState(DWORD state)
{
    for (const StateDefault& entry : kRenderStateDefaults)
        if (entry.state == state)
            return true;
    return false;
}

bool IsKnownStageState(DWORD type)
{
    return Contains(kKnownStageStates, type);
}

bool IsKnownSamplerState(DWORD type)
{
    return Contains(kKnownSamplerStates, type);
}

} // namespace platform::d3d
