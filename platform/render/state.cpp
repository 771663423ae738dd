// State translation: the device's state arrays become the pipeline's own
// compact state, once per draw, so that no stage reads the platform's values.
#include "platform/render/stages.h"

namespace platform::render {

namespace {

// D3DCMP_ALWAYS has no case of its own: it shares the default with unrecognised values, so an
// unset 0 passes every pixel instead of rejecting it.
Compare CompareFrom(DWORD v)
{
    switch (v) {
    case D3DCMP_NEVER:
        return Compare::Never;
    case D3DCMP_LESS:
        return Compare::Less;
    case D3DCMP_EQUAL:
        return Compare::Equal;
    case D3DCMP_LESSEQUAL:
        return Compare::LessEqual;
    case D3DCMP_GREATER:
        return Compare::Greater;
    case D3DCMP_NOTEQUAL:
        return Compare::NotEqual;
    case D3DCMP_GREATEREQUAL:
        return Compare::GreaterEqual;
    default:
        return Compare::Always;
    }
}

// The value names the winding that is dropped, not the one kept: D3DCULL_CW becomes Clockwise, for
// which Culled rejects positive windings. D3DCULL_NONE and unknown values cull by neither
// direction.
CullMode CullFrom(DWORD v)
{
    switch (v) {
    case D3DCULL_CW:
        return CullMode::Clockwise;
    case D3DCULL_CCW:
        return CullMode::CounterClockwise;
    default:
        return CullMode::None;
    }
}

// Factors the system never uses act as the defaults, ONE and ZERO.
BlendFactor BlendFrom(DWORD v, BlendFactor otherwise)
{
    switch (v) {
    case D3DBLEND_ZERO:
        return BlendFactor::Zero;
    case D3DBLEND_ONE:
        return BlendFactor::One;
    case D3DBLEND_SRCALPHA:
        return BlendFactor::SrcAlpha;
    case D3DBLEND_INVSRCALPHA:
        return BlendFactor::InvSrcAlpha;
    default:
        return otherwise;
    }
}

// D3DTOP_MODULATE is reached through the default, so any operation without a case, such as
// D3DTOP_ADD, also multiplies its two arguments.
StageOp OpFrom(DWORD v)
{
    switch (v) {
    case D3DTOP_DISABLE:
        return StageOp::Disable;
    case D3DTOP_SELECTARG1:
        return StageOp::SelectArg1;
    case D3DTOP_SELECTARG2:
        return StageOp::SelectArg2;
    default:
        return StageOp::Modulate;
    }
}

// At stage 0 the current colour is the diffuse colour.
StageArg ArgFrom(DWORD v)
{
    // The mask drops modifier bits before comparing: D3DTA_TEXTURE | D3DTA_COMPLEMENT is 0x12,
    // masks to 2 and reads as plain Texture. Every other source becomes Diffuse.
    return (v & D3DTA_SELECTMASK) == D3DTA_TEXTURE ? StageArg::Texture : StageArg::Diffuse;
}

} // namespace

RasterState CompileState(const DrawState& d)
{
    const DWORD* rs = d.renderStates;
    // Only stage 0 and sampler 0 are read; settings of later stages have no effect on the result.
    const DWORD* stage = d.stageStates[0];
    const DWORD* sampler = d.samplerStates[0];
    RasterState s{};
    // Anything but D3DZB_FALSE turns the test on, so D3DZB_USEW acts like D3DZB_TRUE.
    s.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    s.depthWrite = rs[D3DRS_ZWRITEENABLE] != FALSE;
    s.depthCompare = CompareFrom(rs[D3DRS_ZFUNC]);
    s.cull = CullFrom(rs[D3DRS_CULLMODE]);
    s.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    s.srcBlend = BlendFrom(rs[D3DRS_SRCBLEND], BlendFactor::One);
    s.dstBlend = BlendFrom(rs[D3DRS_DESTBLEND], BlendFactor::Zero);
    s.colorOp = OpFrom(stage[D3DTSS_COLOROP]);
    s.colorArg1 = ArgFrom(stage[D3DTSS_COLORARG1]);
    s.colorArg2 = ArgFrom(stage[D3DTSS_COLORARG2]);
    s.alphaOp = OpFrom(stage[D3DTSS_ALPHAOP]);
    s.alphaArg1 = ArgFrom(stage[D3DTSS_ALPHAARG1]);
    s.alphaArg2 = ArgFrom(stage[D3DTSS_ALPHAARG2]);
    // Mirror and border addressing fall back to Wrap, as does any value other than clamp.
    s.addressU = sampler[D3DSAMP_ADDRESSU] == D3DTADDRESS_CLAMP ? Addressing::Clamp : Addressing::Wrap;
    s.addressV = sampler[D3DSAMP_ADDRESSV] == D3DTADDRESS_CLAMP ? Addressing::Clamp : Addressing::Wrap;
    // Point and linear mip filters are not told apart; SampleTexture blends adjacent levels for
    // both.
    s.mipmapping = sampler[D3DSAMP_MIPFILTER] != D3DTEXF_NONE;
    // SampleTexture reads levels[0] and levels[levelCount - 1] without checking the count, so a
    // texture with no levels is treated as none.
    s.texture = d.texture != nullptr && d.texture->levelCount > 0 ? d.texture : nullptr;
    return s;
}

Viewport CompileViewport(const D3DVIEWPORT9& v)
{
    Viewport out;
    out.x = static_cast<int>(v.X);
    out.y = static_cast<int>(v.Y);
    out.width = static_cast<int>(v.Width);
    out.height = static_cast<int>(v.Height);
    out.minZ = v.MinZ;
    out.maxZ = v.MaxZ;
    return out;
}

} // namespace platform::render
