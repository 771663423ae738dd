// PNG files of finished frames: X8R8G8B8 pixels written as 8-bit RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::render {

// zlib's level and the row filters libpng may choose from (PNG_FILTER_*).
struct PngSettings {
    int level;
    int filters;
};

// What frames are written with (bench/dump_FrameOutput.cpp compares the
// choices on the demo's frames).
extern const PngSettings kFramePng;

// Encodes rows `pitchBytes` apart into `png` (its memory is reused from call
// to call). False only when libpng fails; its message is then in `error`.
bool EncodePng(const std::uint32_t* pixels, int width, int height, int pitchBytes, const PngSettings& settings,
               std::vector<std::uint8_t>* png, std::string* error);

// Writes `bytes` as the whole file `path`; false with the reason (the
// system's words for the error) when the file cannot be written completely.
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* reason);

// Encodes with kFramePng and writes in one step.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height, int pitchBytes,
              std::string* reason = nullptr);

} // namespace platform::render
