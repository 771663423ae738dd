// Registers the layer's own modules (the libraries the system loads by name
// at run time) in the module table.
#pragma once

namespace platform {

void RegisterBuiltinModules();

} // namespace platform
