// The program's services inside the module, as the recording that runs was
// given them. Before any recording started (the benchmarks drive the
// container alone) nothing is logged and no fault switch is armed.
#pragma once

#include <string>

#include "platform/record/Module.h"

namespace platform::record {

void UseHost(const Host* host);

// One line of the program's log, formatted as printf does.
void Info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TellOutputFailure(const std::string& file, const std::string& reason);
bool FaultActive(const char* point, long* code);

} // namespace platform::record
