#include "platform/sound/WavFile.h"

#include <cstring>

namespace platform::sound {
namespace {

constexpr int kMaxRate = 1000000;
// A voice or a segment of the installation lasts seconds; this bounds what a
// hostile or broken file can make us allocate.
constexpr std::uint32_t kMaxDataBytes = 256u * 1024u * 1024u;

std::uint32_t U32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t U16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool ReadExactly(std::FILE* file, void* out, std::size_t size)
{
    return std::fread(out, 1, size, file) == size;
}

bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

bool ReadFormat(std::FILE* file, std::uint32_t size, PcmSound* sound, std::string* error)
{
    if (size < 16 || size > 1024)
        return Fail(error, "format chunk of a wrong size");
    unsigned char format[1024];
    if (!ReadExactly(file, format, size))
        return Fail(error, "truncated format chunk");
    if (U16(format) != 1)
        return Fail(error, "not integer PCM");
    sound->channels = U16(format + 2);
    sound->sampleRate = static_cast<int>(U32(format + 4));
    sound->bitsPerSample = U16(format + 14);
    if (sound->channels != 1 && sound->channels != 2)
        return Fail(error, "neither mono nor stereo");
    if (sound->bitsPerSample != 8 && sound->bitsPerSample != 16)
        return Fail(error, "neither 8 nor 16 bits per sample");
    if (U32(format + 4) == 0 || U32(format + 4) > kMaxRate)
        return Fail(error, "sample rate out of range");
    if (U16(format + 12) != sound->channels * sound->bitsPerSample / 8)
        return Fail(error, "block alignment does not match the format");
    return true;
}

bool ReadData(std::FILE* file, std::uint32_t size, PcmSound* sound, std::string* error)
{
    if (size > kMaxDataBytes)
        return Fail(error, "data chunk too large");
    std::vector<unsigned char> bytes(size);
    // A file cut short keeps what it holds, as players do with recordings
    // that were not finished.
    bytes.resize(std::fread(bytes.data(), 1, size, file));
    const int bytesPerSample = sound->bitsPerSample / 8;
    const std::size_t frameBytes = static_cast<std::size_t>(bytesPerSample * sound->channels);
    const std::size_t count = bytes.size() / frameBytes * static_cast<std::size_t>(sound->channels);
    sound->samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (bytesPerSample == 1)
            sound->samples[i] = static_cast<std::int16_t>((bytes[i] - 128) * 256);
        else
            sound->samples[i] = static_cast<std::int16_t>(U16(&bytes[2 * i]));
    }
    return true;
}

} // namespace

bool ReadPcmWav(std::FILE* file, PcmSound* sound, std::string* error)
{
    *sound = PcmSound{};
    unsigned char header[12];
    if (!ReadExactly(file, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    bool haveFormat = false;
    unsigned char chunk[8];
    while (ReadExactly(file, chunk, sizeof chunk)) {
        const std::uint32_t size = U32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (haveFormat)
                return Fail(error, "two format chunks");
            if (!ReadFormat(file, size, sound, error))
                return false;
            if (size & 1)
                std::fgetc(file);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return Fail(error, "data before the format");
            return ReadData(file, size, sound, error);
        } else if (std::fseek(file, static_cast<long>(size) + (size & 1), SEEK_CUR) != 0) {
            return Fail(error, "truncated chunk");
        }
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

} // namespace platform::sound
