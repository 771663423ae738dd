/*
 * Tells image data apart by its first bytes and passes it to the decoder for its format, and holds
 * the refusal and memory helpers that decoders share. DecodeImage works on bytes in memory;
 * LoadImageFile reads a file, rules out all but BMP and PNG, then goes through DecodeImage with
 * neither notes nor budget. Refuse always returns false, so a decoder can record its reason and
 * leave in one statement.
 */
#include "platform/image/Image.h"

#include <cstring>

#include "platform/files.h"

namespace platform::image {
namespace {

// The largest file a valid image can need: an uncompressed 32-bit BMP at the
// size limit, its headers and a full palette.
constexpr std::size_t kMaxFileBytes = static_cast<std::size_t>(kMaxImageSide) * kMaxImageSide * 4 + 4096;

// The problem text is dropped here, so callers learn only whether the read worked.
bool ReadWholeFile(const char* systemName, std::vector<std::uint8_t>* bytes)
{
    std::string problem;
    return platform::ReadSystemFile(systemName, kMaxFileBytes, bytes, &problem);
}

} // namespace

bool Refuse(Notes* notes, const std::string& why)
{
    if (notes)
        notes->error = why;
    return false;
}

// Tests the length before each comparison, so short or null data gives Unknown. A match says
// nothing about the rest of the file.
FileFormat DetectFormat(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data && size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return FileFormat::Png;
    if (data && size >= 2 && data[0] == 'B' && data[1] == 'M')
        return FileFormat::Bmp;
    if (data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return FileFormat::Jpeg;
    return FileFormat::Unknown;
}

bool FitsMemory(const Budget* budget, std::uint64_t bytes)
{
    // When this is false the budget exists, so callers may then dereference it for
    // RefuseOverMemory.
    return !budget || budget->memoryBytes == 0 || bytes <= budget->memoryBytes;
}

bool RefuseOverMemory(Notes* notes, const char* kind, std::uint64_t width, std::uint64_t height, std::uint64_t bytes,
                      const Budget& budget)
{
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    // The need is rounded up and the budget down, so one byte over 10 MB reads as 11 against 10.
    return Refuse(notes, std::string(kind) + " of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels needs " + std::to_string((bytes + kMegabyte - 1) / kMegabyte) +
                             " MB to decode, over its budget of " + std::to_string(budget.memoryBytes / kMegabyte) +
                             " MB");
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, Image* out, FileFormat* format, Notes* notes,
                 int leastSide, const Budget* budget)
{
    FileFormat detected = DetectFormat(data, size);
    // Reported before decoding, so the caller knows the format even if the decoder refuses.
    if (format)
        *format = detected;
    switch (detected) {
    case FileFormat::Bmp:
        return DecodeBmp(data, size, out, notes, budget);
    case FileFormat::Png:
        return DecodePng(data, size, out, notes, budget);
    case FileFormat::Jpeg:
        return DecodeJpeg(data, size, out, notes, leastSide, budget);
    case FileFormat::Unknown:
        break;
    }
    return Refuse(notes, "not a PNG, JPEG or BMP file");
}

bool LoadImageFile(const char* systemName, Image* out, FileFormat* format)
{
    if (format)
        *format = FileFormat::Unknown;
    std::vector<std::uint8_t> bytes;
    if (!systemName || !ReadWholeFile(systemName, &bytes))
        return false;
    // Stops a JPEG before any decoding; `format` then stays Unknown.
    const FileFormat detected = DetectFormat(bytes.data(), bytes.size());
    if (detected != FileFormat::Bmp && detected != FileFormat::Png)
        return false;
    return DecodeImage(bytes.data(), bytes.size(), out, format);
}

} // namespace platform::image
