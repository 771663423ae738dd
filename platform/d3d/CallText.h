// The platform's names of the values a recorded call carries.
#pragma once

#include <string>

#include "platform/base.h"

namespace platform::d3d {

enum class ValueKind {
    Number,
    Colour,
    Result,
    RenderState,
    StageState,
    SamplerState,
    Transform,
    Primitive,
    DeviceType,
    Format,
    Pool,
};

// The name of `value` ("D3DRS_LIGHTING"); a number when it has none.
std::string ValueText(ValueKind kind, std::uint64_t value);

} // namespace platform::d3d
