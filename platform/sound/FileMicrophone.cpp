#include "platform/sound/FileMicrophone.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/sound/WavFile.h"

namespace platform::sound {
namespace {

constexpr std::uint64_t kSamplesPerMillisecond = kCaptureRate / 1000;

std::vector<std::int16_t> MixToMono(const PcmSound& sound)
{
    const std::size_t frames = sound.FrameCount();
    std::vector<std::int16_t> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        if (sound.channels == 1) {
            mono[i] = sound.samples[i];
        } else {
            const int sum = sound.samples[2 * i] + sound.samples[2 * i + 1];
            mono[i] = static_cast<std::int16_t>(sum / 2);
        }
    }
    return mono;
}

// Linear interpolation on exact integer positions, so that the same file
// always gives the same samples.
std::vector<std::int16_t> Resample(const std::vector<std::int16_t>& in, int rate)
{
    if (rate == kCaptureRate || in.empty())
        return in;
    const std::uint64_t count = in.size() * static_cast<std::uint64_t>(kCaptureRate) / static_cast<std::uint64_t>(rate);
    std::vector<std::int16_t> out(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t position = i * static_cast<std::uint64_t>(rate);
        const std::size_t index = position / kCaptureRate;
        const std::int64_t fraction = static_cast<std::int64_t>(position % kCaptureRate);
        const std::int64_t a = in[index];
        const std::int64_t b = index + 1 < in.size() ? in[index + 1] : a;
        out[i] = static_cast<std::int16_t>(a + (b - a) * fraction / kCaptureRate);
    }
    return out;
}

std::uint64_t SecondsToSamples(double seconds)
{
    return seconds > 0.0 ? static_cast<std::uint64_t>(std::llround(seconds * kCaptureRate)) : 0;
}

} // namespace

bool LoadVoiceFile(const std::string& path, std::vector<std::int16_t>* voice, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (error)
            *error = "cannot open the voice file " + path;
        return false;
    }
    PcmSound sound;
    std::string problem;
    const bool read = ReadPcmWav(file, &sound, &problem);
    std::fclose(file);
    if (!read) {
        if (error)
            *error = "cannot read the voice file " + path + ": " + problem;
        return false;
    }
    *voice = Resample(MixToMono(sound), sound.sampleRate);
    return true;
}

bool CheckVoiceFile(const std::string& path, std::string* error)
{
    std::vector<std::int16_t> voice;
    return LoadVoiceFile(path, &voice, error);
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
    elapsedSamples += static_cast<std::uint32_t>(now - lastNow) * kSamplesPerMillisecond;
    lastNow = now;
    return elapsedSamples;
}

std::int16_t FileMicrophone::SampleAt(std::uint64_t index) const
{
    if (voice.empty() || index < startSample)
        return 0;
    std::uint64_t offset = index - startSample;
    if (repeatSamples > 0)
        offset %= repeatSamples;
    return offset < voice.size() ? voice[offset] : 0;
}

void FileMicrophone::Start(std::uint32_t now)
{
    if (running)
        return;
    nextSample = SamplesAt(now);
    running = true;
}

void FileMicrophone::Stop()
{
    running = false;
}

bool FileMicrophone::NextBlock(std::uint32_t now, std::int16_t* out, int count)
{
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
    const std::uint64_t missing = complete > held ? complete - held : 0;
    *due = now + static_cast<std::uint32_t>((missing + kSamplesPerMillisecond - 1) / kSamplesPerMillisecond);
    return true;
}

} // namespace platform::sound
