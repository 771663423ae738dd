/*
 * Builds the names of the device creation faults and turns an armed point into the HRESULT a call
 * should answer. Callers look up a point, stop if the answer is a failure and otherwise carry on
 * with their normal work.
 */
#include "platform/d3d/FaultPoints.h"

#include "platform/faults.h"

namespace platform::d3d::faults {
namespace {

const char* TypeName(D3DDEVTYPE type)
{
    switch (type) {
    case D3DDEVTYPE_HAL:
        return "HAL";
    case D3DDEVTYPE_REF:
        return "REF";
    case D3DDEVTYPE_SW:
        return "SW";
    }
    return "?";
}

// With several bits set, hardware wins over mixed and mixed over software.
const char* BehaviourName(DWORD behaviourFlags)
{
    if (behaviourFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return "HARDWARE";
    if (behaviourFlags & D3DCREATE_MIXED_VERTEXPROCESSING)
        return "MIXED";
    if (behaviourFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        return "SOFTWARE";
    return "?";
}

} // namespace

HRESULT InjectedFailure(const std::string& point, HRESULT fallback)
{
    long code = 0;
    if (!platform::faults::Active(point, &code))
        return S_OK;
    const auto result = static_cast<HRESULT>(code);
    // A code of 1 is a success value as an HRESULT, so the fallback replaces it; an armed point
    // therefore always answers a failure as long as the fallback is one.
    return FAILED(result) ? result : fallback;
}

std::string CreateDeviceFault(D3DDEVTYPE type)
{
    return kCreateDevice + ":" + TypeName(type);
}

std::string CreateDeviceFault(D3DDEVTYPE type, DWORD behaviourFlags)
{
    return CreateDeviceFault(type) + ":" + BehaviourName(behaviourFlags);
}

} // namespace platform::d3d::faults
