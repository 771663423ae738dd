// Fault switches of the mesh library (see platform/faults.h); the armed code
// is the HRESULT the call answers.
#pragma once

#include <string>

namespace platform::d3dx::faults {

inline const std::string kOptimizeInplace = "d3dx.OptimizeInplace";
inline const std::string kCloneMeshFVF = "d3dx.CloneMeshFVF";

} // namespace platform::d3dx::faults
