// d3d9.dll in the layer's module table.
#pragma once

namespace platform::d3d {

// Registers "d3d9.dll" with its export Direct3DCreate9.
void RegisterD3d9Module();

} // namespace platform::d3d
