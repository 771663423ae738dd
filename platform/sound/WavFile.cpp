/*
 * Parses RIFF WAVE files and turns their samples into 16-bit ones. ReadPcmWavHeader walks the
 * chunks, checks the format and stops at the first sample; ReadPcmFrames then continues from that
 * file position, with the caller keeping the format and the count of bytes left between calls.
 * ReadPcmWav runs both to collect a whole sound. Errors are short texts without the file's name,
 * and the file stays open for the caller to close.
 */
#include "platform/sound/WavFile.h"

#include <algorithm>
#include <cstring>

namespace platform::sound {
namespace {

constexpr int kMaxRate = 1000000;
// A voice or a segment of the installation lasts seconds; this bounds what a
// hostile or broken file can make us allocate.
constexpr std::uint32_t kMaxDataBytes = 256u * 1024u * 1024u;
constexpr std::size_t kReadChunkBytes = 64 * 1024;

// WAVE numbers are little-endian; putting them together byte by byte works on any host and at any
// alignment. The bytes 10 27 00 00 (hex) give 10000.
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

bool ReadFormat(std::FILE* file, std::uint32_t size, PcmFormat* format, std::string* error)
{
    // 16 bytes cover the fields read below; the upper limit is the size of the buffer.
    if (size < 16 || size > 1024)
        return Fail(error, "format chunk of a wrong size");
    unsigned char chunk[1024];
    if (!ReadExactly(file, chunk, size))
        return Fail(error, "truncated format chunk");
    // The extensible format has a tag of its own and is refused here, even when it holds integer
    // PCM.
    if (U16(chunk) != 1)
        return Fail(error, "not integer PCM");
    format->channels = U16(chunk + 2);
    format->sampleRate = static_cast<int>(U32(chunk + 4));
    format->bitsPerSample = U16(chunk + 14);
    if (format->channels != 1 && format->channels != 2)
        return Fail(error, "neither mono nor stereo");
    if (format->bitsPerSample != 8 && format->bitsPerSample != 16)
        return Fail(error, "neither 8 nor 16 bits per sample");
    // Tested on the raw unsigned value, because a huge rate may have turned negative in the int
    // field.
    if (U32(chunk + 4) == 0 || U32(chunk + 4) > kMaxRate)
        return Fail(error, "sample rate out of range");
    // For 16-bit stereo the file must say 2 * 16 / 8 = 4. ReadPcmFrames steps by FrameBytes, so a
    // file with another spacing would be misread.
    if (U16(chunk + 12) != format->FrameBytes())
        return Fail(error, "block alignment does not match the format");
    return true;
}

// What is left of the file from here; the declared size when the file's
// size cannot be known (a pipe).
std::uint32_t CutToFile(std::FILE* file, std::uint32_t declared)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return declared;
    const long end = std::ftell(file);
    // The position must be put back, as the samples are read from here.
    std::fseek(file, here, SEEK_SET);
    if (end < here)
        return declared;
    const unsigned long left = static_cast<unsigned long>(end - here);
    return left < declared ? static_cast<std::uint32_t>(left) : declared;
}

} // namespace

bool ReadPcmWavHeader(std::FILE* file, PcmFormat* format, std::uint32_t* dataBytes, std::string* error)
{
    *format = PcmFormat{};
    *dataBytes = 0;
    unsigned char header[12];
    // The size in bytes 4 to 7 is not looked at, so an unfinished recording with a wrong total is
    // still accepted.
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
            if (!ReadFormat(file, size, format, error))
                return false;
            // Chunks start at even offsets: one of 17 bytes is followed by a padding byte that its
            // size does not count.
            if (size & 1)
                std::fgetc(file);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return Fail(error, "data before the format");
            *dataBytes = CutToFile(file, size);
            // Applied after the cut, so an oversized declaration in a small file passes; for a
            // pipe the declared size itself is judged.
            if (*dataBytes > kMaxDataBytes)
                return Fail(error, "data chunk too large");
            return true;
        } else if (std::fseek(file, static_cast<long>(size) + (size & 1), SEEK_CUR) != 0) {
            // Seeking beyond the end of a regular file normally succeeds and shows up as a failed
            // read at the top of the loop. A pipe cannot seek and ends here, unless its data
            // follows the format directly.
            return Fail(error, "truncated chunk");
        }
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

std::size_t ReadPcmFrames(std::FILE* file, const PcmFormat& format, std::uint32_t* dataBytes, std::int16_t* out,
                          std::size_t maxFrames)
{
    unsigned char bytes[kReadChunkBytes];
    const std::size_t frameBytes = format.FrameBytes();
    std::size_t frames = 0;
    while (frames < maxFrames && *dataBytes >= frameBytes) {
        // Whole frames, limited by the room in `out`, the bytes left and the buffer.
        const std::size_t want = std::min<std::size_t>({(maxFrames - frames) * frameBytes, *dataBytes,
                                                        sizeof bytes / frameBytes * frameBytes});
        // A frame cut off at the end is dropped: with 7 bytes left of 16-bit stereo, 4 are kept.
        // That also makes `got` less than `want`, which ends the data for later calls.
        const std::size_t got = std::fread(bytes, 1, want, file) / frameBytes * frameBytes;
        *dataBytes -= static_cast<std::uint32_t>(got);
        const std::size_t samples = got / (frameBytes / static_cast<std::size_t>(format.channels));
        std::int16_t* to = out + frames * static_cast<std::size_t>(format.channels);
        // 8-bit samples are centred on 128: 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
        for (std::size_t i = 0; i < samples; ++i)
            to[i] = format.bitsPerSample == 8 ? static_cast<std::int16_t>((bytes[i] - 128) * 256)
                                              : static_cast<std::int16_t>(U16(&bytes[2 * i]));
        frames += got / frameBytes;
        if (got < want) {
            *dataBytes = 0;
            break;
        }
    }
    return frames;
}

bool ReadPcmWav(std::FILE* file, PcmSound* sound, std::string* error)
{
    *sound = PcmSound{};
    PcmFormat format;
    std::uint32_t dataBytes = 0;
    if (!ReadPcmWavHeader(file, &format, &dataBytes, error))
        return false;
    sound->sampleRate = format.sampleRate;
    sound->channels = format.channels;
    sound->bitsPerSample = format.bitsPerSample;
    // Grown as the samples arrive: a size the file does not hold (a pipe
    // that declares more) never reaches the allocator.
    std::vector<std::int16_t> chunk(kReadChunkBytes);
    // The buffer counts samples, not bytes: its 65536 make 32768 stereo frames.
    const std::size_t chunkFrames = chunk.size() / static_cast<std::size_t>(format.channels);
    while (const std::size_t frames = ReadPcmFrames(file, format, &dataBytes, chunk.data(), chunkFrames))
        sound->samples.insert(sound->samples.end(), chunk.begin(),
                              chunk.begin() + static_cast<std::ptrdiff_t>(frames * static_cast<std::size_t>(format.channels)));
    // Data that is empty or ends early is still a success; only the header can fail.
    return true;
}

} // namespace platform::sound
