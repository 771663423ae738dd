// Decoding of the image files textures are made from: BMP and PNG.
//
// Every decoder checks each field of the file against the bytes it has, and
// refuses images above kMaxImageSide pixels a side before allocating, so a
// damaged or hostile file fails cleanly and never makes us allocate more than
// its stated size allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::image {

constexpr int kMaxImageSide = 8192;

struct Image {
    int width = 0;
    int height = 0;
    // The file carries alpha (an alpha channel, or a transparency chunk).
    bool hasAlpha = false;
    // A8R8G8B8 (alpha 255 where the file has none), top row first, no gaps.
    std::vector<std::uint32_t> pixels;
};

enum class FileFormat { Unknown, Bmp, Png };

FileFormat DetectFormat(const std::uint8_t* data, std::size_t size);

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image* out);
bool DecodePng(const std::uint8_t* data, std::size_t size, Image* out);
// Either format, told apart by the file's signature.
bool DecodeImage(const std::uint8_t* data, std::size_t size, Image* out, FileFormat* format = nullptr);

// Reads one of the system's file names (see platform/files.h) and decodes it.
bool LoadImageFile(const char* systemName, Image* out, FileFormat* format = nullptr);

} // namespace platform::image
