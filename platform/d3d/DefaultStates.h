// The states a device starts with and returns to on Reset, and which state
// values it knows.
#pragma once

#include "platform/render/Renderer.h"

namespace platform::d3d {

void SetDefaultStates(render::DrawState& state);

bool IsKnownRenderState(DWORD state);
bool IsKnownStageState(DWORD type);
bool IsKnownSamplerState(DWORD type);

} // namespace platform::d3d
