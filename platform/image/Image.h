// Decoding of image files: BMP, PNG and JPEG, for the textures and for the
// image server.
//
// Every decoder checks each field of the file against the bytes it has, and
// refuses images above kMaxImageSide pixels a side before allocating, so a
// damaged or hostile file fails cleanly and never makes us allocate more than
// its stated size allows. The decoders take bytes and nothing else: no file,
// no global state.
#pragma once

#include <atomic>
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
    // The data ended before the image did: the rest of it is filler.
    bool truncated = false;
};

// What one decode may spend, for files from anyone: a small file can
// describe an image that takes minutes or gigabytes to decode. A zero field
// sets no limit of its kind.
struct Budget {
    // The pixels and the decoder's own buffers. A PNG's inflated samples
    // count too, at their bit depth, since inflating them is the work.
    std::size_t memoryBytes = 0;
    // Scans of a progressive JPEG: each one goes over the whole image.
    int progressiveScans = 0;
    std::uint32_t milliseconds = 0;
    // Set from another thread to end the decode early.
    const std::atomic<bool>* cancel = nullptr;
};

// How every decoder turns a file down: the reason into `notes` when the
// caller asked for it, and false.
bool Refuse(Notes* notes, const std::string& why);

enum class FileFormat { Unknown, Bmp, Png, Jpeg };

FileFormat DetectFormat(const std::uint8_t* data, std::size_t size);

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes = nullptr,
               const Budget* budget = nullptr);
bool DecodePng(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes = nullptr,
               const Budget* budget = nullptr);
// `leastSide` above 0 lets the decoder shrink the image by a power of two
// (cheaply, inside the transform) while both sides keep at least that many
// pixels.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes = nullptr, int leastSide = 0,
                const Budget* budget = nullptr);
// Any of the three, told apart by the file's signature; `leastSide` as for
// DecodeJpeg.
bool DecodeImage(const std::uint8_t* data, std::size_t size, Image* out, FileFormat* format = nullptr,
                 Notes* notes = nullptr, int leastSide = 0, const Budget* budget = nullptr);

// Whether a decode that needs `bytes` fits the budget's memory (always
// without a budget).
bool FitsMemory(const Budget* budget, std::uint64_t bytes);
// The refusal of a `kind` ("PNG") of `width` x `height` pixels that would
// need `bytes`.
bool RefuseOverMemory(Notes* notes, const char* kind, std::uint64_t width, std::uint64_t height, std::uint64_t bytes,
                      const Budget& budget);

// Reads one of the system's file names (see platform/files.h) and decodes it
// as a texture: BMP and PNG only.
bool LoadImageFile(const char* systemName, Image* out, FileFormat* format = nullptr);

} // namespace platform::image
