/*
 * Turns a value and its ValueKind into the text a recorded call shows. Each kind that has names
 * gets its own table, because one number means different things in different kinds. ValueText asks
 * NameOf, which picks the table by kind and searches it with Find; a value without a name is
 * printed as a number, in hexadecimal or decimal. The tables are constant and nothing is kept
 * between calls.
 */
#include "platform/d3d/CallText.h"

#include <cstdio>

#include "platform/d3d9.h"

namespace platform::d3d {
namespace {

struct Named {
    std::uint64_t value;
    const char* name;
};

// The cast to 32 bits keeps a negative HRESULT from being sign-extended: D3DERR_INVALIDCALL is
// stored as 0x8876086C, not 0xFFFFFFFF8876086C. A caller must widen its value the same way or Find
// will not match it. #x takes the spelling as written here, so a constant that is itself a macro
// keeps its own name.
#define NAMED(x) {static_cast<std::uint32_t>(x), #x}

constexpr Named kResults[] = {
    NAMED(D3D_OK),
    NAMED(D3DERR_DEVICELOST),
    NAMED(D3DERR_DEVICENOTRESET),
    NAMED(D3DERR_NOTAVAILABLE),
    NAMED(D3DERR_INVALIDCALL),
    NAMED(D3DERR_DRIVERINTERNALERROR),
    NAMED(D3DERR_OUTOFVIDEOMEMORY),
    NAMED(D3DERR_WASSTILLDRAWING),
    NAMED(E_OUTOFMEMORY),
    NAMED(E_FAIL),
};

// Holds the same states as kRenderStateDefaults in DefaultStates.cpp. A state added only there
// still works but is logged as a bare number.
constexpr Named kRenderStates[] = {
    NAMED(D3DRS_ZENABLE),
    NAMED(D3DRS_FILLMODE),
    NAMED(D3DRS_SHADEMODE),
    NAMED(D3DRS_ZWRITEENABLE),
    NAMED(D3DRS_ALPHATESTENABLE),
    NAMED(D3DRS_LASTPIXEL),
    NAMED(D3DRS_SRCBLEND),
    NAMED(D3DRS_DESTBLEND),
    NAMED(D3DRS_CULLMODE),
    NAMED(D3DRS_ZFUNC),
    NAMED(D3DRS_ALPHAREF),
    NAMED(D3DRS_ALPHAFUNC),
    NAMED(D3DRS_DITHERENABLE),
    NAMED(D3DRS_ALPHABLENDENABLE),
    NAMED(D3DRS_FOGENABLE),
    NAMED(D3DRS_SPECULARENABLE),
    NAMED(D3DRS_STENCILENABLE),
    NAMED(D3DRS_TEXTUREFACTOR),
    NAMED(D3DRS_CLIPPING),
    NAMED(D3DRS_LIGHTING),
    NAMED(D3DRS_AMBIENT),
    NAMED(D3DRS_COLORVERTEX),
    NAMED(D3DRS_LOCALVIEWER),
    NAMED(D3DRS_NORMALIZENORMALS),
    NAMED(D3DRS_DIFFUSEMATERIALSOURCE),
    NAMED(D3DRS_SPECULARMATERIALSOURCE),
    NAMED(D3DRS_AMBIENTMATERIALSOURCE),
    NAMED(D3DRS_EMISSIVEMATERIALSOURCE),
    NAMED(D3DRS_MULTISAMPLEANTIALIAS),
    NAMED(D3DRS_MULTISAMPLEMASK),
    NAMED(D3DRS_COLORWRITEENABLE),
    NAMED(D3DRS_BLENDOP),
};

constexpr Named kStageStates[] = {
    NAMED(D3DTSS_COLOROP),
    NAMED(D3DTSS_COLORARG1),
    NAMED(D3DTSS_COLORARG2),
    NAMED(D3DTSS_ALPHAOP),
    NAMED(D3DTSS_ALPHAARG1),
    NAMED(D3DTSS_ALPHAARG2),
    NAMED(D3DTSS_TEXCOORDINDEX),
    NAMED(D3DTSS_TEXTURETRANSFORMFLAGS),
    NAMED(D3DTSS_RESULTARG),
};

constexpr Named kSamplerStates[] = {
    NAMED(D3DSAMP_ADDRESSU),   NAMED(D3DSAMP_ADDRESSV),  NAMED(D3DSAMP_ADDRESSW),
    NAMED(D3DSAMP_BORDERCOLOR), NAMED(D3DSAMP_MAGFILTER), NAMED(D3DSAMP_MINFILTER),
    NAMED(D3DSAMP_MIPFILTER),  NAMED(D3DSAMP_MIPMAPLODBIAS), NAMED(D3DSAMP_MAXMIPLEVEL),
};

constexpr Named kTransforms[] = {
    NAMED(D3DTS_VIEW),
    NAMED(D3DTS_PROJECTION),
    NAMED(D3DTS_TEXTURE0),
    NAMED(D3DTS_WORLD),
};

constexpr Named kPrimitives[] = {
    NAMED(D3DPT_POINTLIST),     NAMED(D3DPT_LINELIST),      NAMED(D3DPT_LINESTRIP),
    NAMED(D3DPT_TRIANGLELIST),  NAMED(D3DPT_TRIANGLESTRIP), NAMED(D3DPT_TRIANGLEFAN),
};

constexpr Named kDeviceTypes[] = {
    NAMED(D3DDEVTYPE_HAL),
    NAMED(D3DDEVTYPE_REF),
    NAMED(D3DDEVTYPE_SW),
};

constexpr Named kFormats[] = {
    NAMED(D3DFMT_UNKNOWN), NAMED(D3DFMT_R8G8B8), NAMED(D3DFMT_A8R8G8B8), NAMED(D3DFMT_X8R8G8B8), NAMED(D3DFMT_D16),
};

constexpr Named kPools[] = {
    NAMED(D3DPOOL_DEFAULT),
    NAMED(D3DPOOL_MANAGED),
    NAMED(D3DPOOL_SYSTEMMEM),
    NAMED(D3DPOOL_SCRATCH),
};

#undef NAMED

// Searches linearly and answers the first match, so of two names for one value the earlier entry
// wins. The names are string literals and need no freeing.
template <std::size_t N>
const char* Find(const Named (&table)[N], std::uint64_t value)
{
    for (const Named& entry : table)
        if (entry.value == value)
            return entry.name;
    return nullptr;
}

std::string Hex(std::uint64_t value)
{
    // Room for "0x", the 16 digits of a full 64-bit value and the terminator, 19 characters in
    // all. Short values are padded to eight digits: 255 gives 0x000000FF.
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

const char* NameOf(ValueKind kind, std::uint64_t value)
{
    switch (kind) {
    case ValueKind::Result:
        return Find(kResults, value);
    case ValueKind::RenderState:
        return Find(kRenderStates, value);
    case ValueKind::StageState:
        return Find(kStageStates, value);
    case ValueKind::SamplerState:
        return Find(kSamplerStates, value);
    case ValueKind::Transform:
        return Find(kTransforms, value);
    case ValueKind::Primitive:
        return Find(kPrimitives, value);
    case ValueKind::DeviceType:
        return Find(kDeviceTypes, value);
    case ValueKind::Format:
        return Find(kFormats, value);
    case ValueKind::Pool:
        return Find(kPools, value);
    case ValueKind::Number:
    case ValueKind::Colour:
        return nullptr;
    }
    // Reached only by a value outside the enumeration; ValueText then treats it like a kind
    // without names.
    return nullptr;
}

} // namespace

std::string ValueText(ValueKind kind, std::uint64_t value)
{
    // The name goes first, so a result of 0 prints as D3D_OK and not as 0x00000000.
    if (const char* name = NameOf(kind, value))
        return name;
    // Colours, codes and flag words read best in hexadecimal.
    if (kind == ValueKind::Colour || kind == ValueKind::Result || value > 0xFFFF)
        return Hex(value);
    // What is left is at most 65535 and neither a colour nor a result: 65535 prints as "65535",
    // while 65536 has already gone out as 0x00010000.
    return std::to_string(value);
}

} // namespace platform::d3d
