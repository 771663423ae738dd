// PNG files of finished frames: X8R8G8B8 pixels written as 8-bit RGB.
#pragma once

#include <cstdint>
#include <string>

namespace platform::render {

// Rows are `pitchBytes` apart. False when the file cannot be written.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height, int pitchBytes);

} // namespace platform::render
