// What the fuzz targets share: the headless runtime brought up once per
// process, and inputs handed to the readers that take a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzing {

// The headless backend on the simulated clock, started on first use, with
// the working directory a private scratch folder (for readers that take the
// system's file names).
void StartHeadless();

// Dispatches the window messages waiting, a few passes over, so that what
// one message makes the program send (a registration after a welcome) has
// been handled by the end.
void DispatchWaitingMessages();

// The input as a read-only stream; the caller closes it.
std::FILE* OpenBytes(const std::uint8_t* data, std::size_t size);

// Writes the input to `name` in the scratch folder; returns its path.
std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size);

} // namespace fuzzing
