// Decoding of image files: BMP, PNG and JPEG, for the textures and for the
// image server.
//
// Every decoder checks each field of the file against the bytes it has, and
// refuses images above kMaxImageSide pixels a side before allocating, so a
// damaged or hostile file fails cleanly and never makes us allocate more than
// its stated size allows. The decoders take bytes and nothing else: no file,
// no global state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// What a decoder says besides the pixels: why it refused the file, and what
// the format's library warned about in a file it could still read.
struct Notes {
    std::string error;
    std::string warnings;
};

// How every decoder turns a file down: the reason into `notes` when the
// caller asked for it, and false.
bool Refuse(Notes* notes, const std::string& why);

enum class FileFormat { Unknown, Bmp, Png, Jpeg };

FileFormat DetectFormat(const std::uint8_t* data, std::size_t size);

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes = nullptr);
bool DecodePng(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes = nullptr);
// `leastSide` above 0 lets the decoder shrink the image by a power of two
// (cheaply, inside the transform) while both sides keep at least that many
// pixels.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes = nullptr, int leastSide = 0);
// Any of the three, told apart by the file's signature.
bool DecodeImage(const std::uint8_t* data, std::size_t size, Image* out, FileFormat* format = nullptr,
                 Notes* notes = nullptr);

// Reads one of the system's file names (see platform/files.h) and decodes it
// as a texture: BMP and PNG only.
bool LoadImageFile(const char* systemName, Image* out, FileFormat* format = nullptr);

} // namespace platform::image
