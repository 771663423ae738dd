/*
 * Turns a voice file into mono samples at the capture rate, then plays them out as a capture
 * stream driven by the caller's clock. Loading checks the header, mixes each chunk to mono and
 * pushes it through the rate converter, which must be finished after the last chunk. The
 * microphone turns clock time into a count of stream samples, and a block is ready once that count
 * reaches its end. Voice positions depend only on that count, so stopping does not pause the
 * voice.
 */
#include "platform/sound/FileMicrophone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/files.h"
#include "platform/sound/WavFile.h"

namespace platform::sound {
namespace {

constexpr std::uint64_t kSamplesPerMillisecond = kCaptureRate / 1000;

// Linear interpolation on exact integer positions, so that the same file
// always gives the same samples. Fed in pieces, it keeps of the input only
// what the next output samples need.
class CaptureRateConverter {
public:
    CaptureRateConverter(int rate, std::vector<std::int16_t>* out) : rate(static_cast<std::uint64_t>(rate)), out(out) {}

    void Push(const std::int16_t* mono, std::size_t count)
    {
        pending.insert(pending.end(), mono, mono + count);
        received += count;
        Emit(false);
    }

    // The input is complete: the last samples interpolate towards themselves.
    void Finish() { Emit(true); }

private:
    std::uint64_t IndexOf(std::uint64_t output) const { return output * rate / kCaptureRate; }

    // Output n lies at input position n * rate / kCaptureRate, split into a whole index and a
    // remainder. At 48000 Hz output 5 gives 240000: index 1, remainder 80000, so halfway between
    // inputs 1 and 2.
    void Emit(bool final)
    {
        const std::uint64_t total = received * kCaptureRate / rate;
        for (; next < total; ++next) {
            const std::uint64_t index = IndexOf(next);
            const bool last = index + 1 >= received;
            // The right neighbour has not arrived yet, so this output waits for the next Push.
            // Using the left sample alone here would make the result depend on the chunk size.
            if (last && !final)
                break;
            const std::int64_t fraction = static_cast<std::int64_t>(next * rate % kCaptureRate);
            const std::int64_t a = pending[index - pendingStart];
            const std::int64_t b = last ? a : pending[index + 1 - pendingStart];
            out->push_back(static_cast<std::int16_t>(a + (b - a) * fraction / kCaptureRate));
        }
        // Input before the next output's left sample is no longer needed. `next` never passes the
        // total, so this index is at most `received`, and at that value everything pending is
        // dropped.
        const std::uint64_t keepFrom = std::min(IndexOf(next), received);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(keepFrom - pendingStart));
        pendingStart = keepFrom;
    }

    std::uint64_t rate;
    std::vector<std::int16_t>* out;
    std::vector<std::int16_t> pending; // input from `pendingStart` on
    std::uint64_t pendingStart = 0;
    std::uint64_t received = 0;
    std::uint64_t next = 0; // the next output sample
};

// Opens the file and reads its header; a rate or length beyond a voice's is
// refused before a sample is read, and so is anything but a regular file (a
// FIFO would hold the start-up for good, a device may never end).
std::FILE* OpenVoice(const std::string& path, PcmFormat* format, std::uint32_t* dataBytes, std::string* error)
{
    std::string reason;
    std::FILE* file = OpenRegularPath(path, &reason);
    if (!file) {
        if (error)
            *error = "cannot open the voice file " + path + ": " + reason;
        return nullptr;
    }
    std::string problem;
    if (ReadPcmWavHeader(file, format, dataBytes, &problem)) {
        const std::uint64_t frames = *dataBytes / format->FrameBytes();
        // The rate is tested first, which also keeps a rate of 0 out of the division below. Length
        // is compared in capture samples: at 8000 Hz 1440000 frames just pass.
        if (format->sampleRate < kMinVoiceRate || format->sampleRate > kMaxVoiceRate)
            problem = "its sample rate of " + std::to_string(format->sampleRate) + " Hz is outside " +
                      std::to_string(kMinVoiceRate) + " to " + std::to_string(kMaxVoiceRate);
        else if (frames * kCaptureRate / static_cast<std::uint64_t>(format->sampleRate) >
                 static_cast<std::uint64_t>(kMaxVoiceSeconds) * kCaptureRate)
            problem = "it lasts longer than " + std::to_string(kMaxVoiceSeconds) + " seconds";
    }
    if (!problem.empty()) {
        std::fclose(file);
        if (error)
            *error = "cannot read the voice file " + path + ": " + problem;
        return nullptr;
    }
    return file;
}

// Zero, negative and NaN seconds all give 0; 0.5 gives 80000.
std::uint64_t SecondsToSamples(double seconds)
{
    return seconds > 0.0 ? static_cast<std::uint64_t>(std::llround(seconds * kCaptureRate)) : 0;
}

} // namespace

bool LoadVoiceFile(const std::string& path, std::vector<std::int16_t>* voice, std::string* error)
{
    PcmFormat format;
    std::uint32_t dataBytes = 0;
    std::FILE* file = OpenVoice(path, &format, &dataBytes, error);
    if (!file)
        return false;
    // Cleared only after the file has opened, so a refused file leaves the caller's samples as
    // they were.
    voice->clear();
    voice->reserve(dataBytes / format.FrameBytes() * kCaptureRate / static_cast<std::uint64_t>(format.sampleRate));
    CaptureRateConverter converter(format.sampleRate, voice);
    constexpr std::size_t kChunkFrames = 8192;
    // Room for two channels, whichever the file has.
    std::vector<std::int16_t> frames(kChunkFrames * 2);
    std::vector<std::int16_t> mono(kChunkFrames);
    while (const std::size_t count = ReadPcmFrames(file, format, &dataBytes, frames.data(), kChunkFrames)) {
        for (std::size_t i = 0; i < count; ++i)
            mono[i] = format.channels == 1
                          ? frames[i]
                          : static_cast<std::int16_t>((frames[2 * i] + frames[2 * i + 1]) / 2);
        converter.Push(mono.data(), count);
    }
    std::fclose(file);
    // Emits the outputs held back for a right neighbour; without it an 8000 Hz file would lose its
    // last 20 samples.
    converter.Finish();
    return true;
}

bool CheckVoiceFile(const std::string& path, std::string* error)
{
    PcmFormat format;
    std::uint32_t dataBytes = 0;
    std::FILE* file = OpenVoice(path, &format, &dataBytes, error);
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

FileMicrophone::FileMicrophone(std::vector<std::int16_t> voiceSamples, std::uint32_t origin, double startSeconds,
                               double repeatSeconds)
    : voice(std::move(voiceSamples)),
      startSample(SecondsToSamples(startSeconds)),
      repeatSamples(SecondsToSamples(repeatSeconds)),
      lastNow(origin)
{
}

// The clock is 32 bits and wraps; the stream counts on in 64.
std::uint64_t FileMicrophone::SamplesAt(std::uint32_t now)
{
    // Unsigned subtraction carries across the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms, or 5120
    // samples. Times must not go backwards, and a gap of a full wrap (about 49 days) or more would
    // be undercounted.
    elapsedSamples += static_cast<std::uint32_t>(now - lastNow) * kSamplesPerMillisecond;
    lastNow = now;
    return elapsedSamples;
}

std::int16_t FileMicrophone::SampleAt(std::uint64_t index) const
{
    if (voice.empty() || index < startSample)
        return 0;
    std::uint64_t offset = index - startSample;
    // With a start of 1 s and a period of 5 s, index 1000000 is 840000 past the start and wraps to
    // voice sample 40000. A period shorter than the voice cuts it off and begins it again.
    if (repeatSamples > 0)
        offset %= repeatSamples;
    return offset < voice.size() ? voice[offset] : 0;
}

void FileMicrophone::Start(std::uint32_t now)
{
    if (running)
        return;
    // The first block begins at the present moment, so sound that passed while stopped is skipped.
    // A second Start while running returns above and loses nothing.
    nextSample = SamplesAt(now);
    running = true;
}

void FileMicrophone::Stop()
{
    running = false;
}

bool FileMicrophone::NextBlock(std::uint32_t now, std::int16_t* out, int count)
{
    // `out` is untouched unless the whole block has elapsed. Each call hands over one block, so a
    // late caller can call again until it gets false.
    if (!running || count <= 0 || SamplesAt(now) < nextSample + static_cast<std::uint64_t>(count))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = SampleAt(nextSample + static_cast<std::uint64_t>(i));
    nextSample += static_cast<std::uint64_t>(count);
    return true;
}

bool FileMicrophone::NextBlockDue(std::uint32_t now, int count, std::uint32_t* due)
{
    if (!running || count <= 0)
        return false;
    const std::uint64_t complete = nextSample + static_cast<std::uint64_t>(count);
    const std::uint64_t held = SamplesAt(now);
    // A block already complete is due at `now`. Otherwise the wait is rounded up to whole
    // milliseconds: 161 missing samples give 2 ms, since after 1 ms NextBlock would still refuse.
    const std::uint64_t missing = complete > held ? complete - held : 0;
    *due = now + static_cast<std::uint32_t>((missing + kSamplesPerMillisecond - 1) / kSamplesPerMillisecond);
    return true;
}

} // namespace platform::sound
