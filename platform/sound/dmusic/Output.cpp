/*
 * Writes the mix to a 16-bit stereo WAV file through bare system calls. Samples are appended at
 * the file offset, while the header is rewritten in place at offset 0: on creation, about once a
 * second and on closing. The first failure cuts the file to whole frames and sets a flag that
 * makes later writes do nothing.
 */
#include "platform/sound/dmusic/Output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/faults.h"
#include "platform/runtime.h"
#include "platform/sound/dmusic/Mixer.h"

namespace platform::sound {
namespace {

constexpr int kFrameBytes = kOutputChannels * 2;
constexpr long kHeaderBytes = 44;
// The file's header is brought up to date about once a second, so that a
// run that is killed still leaves a readable file.
constexpr std::uint64_t kSizesEveryFrames = kOutputRate;
// Low byte first whatever the host's byte order, as WAV requires: 48000 (0xBB80) becomes 80 BB 00
// 00.
void PutU32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void PutU16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

std::unique_ptr<WavFileOutput> WavFileOutput::Create(const std::string& path, std::string* error)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        if (error)
            *error = "cannot create the sound file " + path;
        return nullptr;
    }
    std::unique_ptr<WavFileOutput> output(new WavFileOutput(descriptor, path));
    output->WriteSizes();
    // The header goes out through pwrite, which leaves the offset at 0; without this seek the
    // first samples would overwrite it.
    lseek(descriptor, kHeaderBytes, SEEK_SET);
    return output;
}

WavFileOutput::~WavFileOutput()
{
    WriteSizes();
    // A failure already reported is not reported again.
    if (close(descriptor) != 0 && !failed)
        NoteOutputFailure(path, std::strerror(errno));
}

// The 44-byte header of 16-bit stereo PCM, with the sizes so far.
bool WavFileOutput::WriteHeader()
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frameCount * kFrameBytes);
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
    PutU32(header + 4, 36 + dataBytes);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, kOutputChannels);
    PutU32(header + 24, kOutputRate);
    PutU32(header + 28, kOutputRate * kFrameBytes);
    PutU16(header + 32, kFrameBytes);
    PutU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataBytes);
    framesSinceSizes = 0;
    return pwrite(descriptor, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
}

void WavFileOutput::WriteSizes()
{
    // A short pwrite sets no errno, so it is cleared first and a remaining 0 is reported as a full
    // disk.
    errno = 0;
    if (!failed && !WriteHeader())
        Fail(errno ? errno : ENOSPC);
}

// Keeps the whole frames written, with a header that counts them; what
// cannot be written there is lost with the rest.
void WavFileOutput::Fail(int error)
{
    if (failed)
        return;
    // The file's real size limits the count: 1046 bytes hold (1046 - 44) / 4 = 250 whole frames,
    // and the cut then leaves 1044 bytes.
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && status.st_size > kHeaderBytes)
        frameCount = std::min<std::uint64_t>(frameCount,
                                             static_cast<std::uint64_t>(status.st_size - kHeaderBytes) / kFrameBytes);
    else
        frameCount = 0;
    // Calls WriteHeader rather than WriteSizes, which would come back here on an error since the
    // flag is not set yet.
    if (ftruncate(descriptor, static_cast<off_t>(kHeaderBytes + frameCount * kFrameBytes)) == 0)
        WriteHeader();
    failed = true;
    NoteOutputFailure(path, std::strerror(error));
}

void WavFileOutput::Write(const std::int16_t* frames, int count)
{
    if (failed)
        return;
    bytes.resize(static_cast<std::size_t>(count) * kFrameBytes);
    for (std::size_t i = 0; i < bytes.size() / 2; ++i)
        PutU16(&bytes[2 * i], static_cast<std::uint16_t>(frames[i]));
    std::size_t written = 0;
    while (written < bytes.size()) {
        // The injected fault behaves like a write refused by a full disk.
        const ssize_t n = faults::Active("sound.WriteFile") ? (errno = ENOSPC, -1)
                                                             : write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Only whole frames of a partial write count: 1922 bytes give 480, and Fail cuts off
            // the odd 2 bytes.
            frameCount += written / kFrameBytes;
            Fail(n < 0 ? errno : ENOSPC);
            return;
        }
        written += static_cast<std::size_t>(n);
    }
    // Counted before the sizes are written, so that the header includes this block.
    frameCount += static_cast<std::uint64_t>(count);
    framesSinceSizes += static_cast<std::uint64_t>(count);
    if (framesSinceSizes >= kSizesEveryFrames)
        WriteSizes();
}

} // namespace platform::sound
