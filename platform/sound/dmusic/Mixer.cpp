/*
 * Adds the playing voices into one stereo block of doubles, then scales it and rounds it to 16
 * bits in a single last step. Render takes each voice through Mix, which works out where the block
 * overlaps the voice, and Produce, which leaves the voice's own frames in `converted`. The voices
 * share that buffer, so one must be added to `sum` before the next is produced.
 */
#include "platform/sound/dmusic/Mixer.h"

#include <algorithm>
#include <cmath>

namespace platform::sound {
namespace {

std::int16_t Clamp16(double value)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

} // namespace

void Mixer::Play(std::shared_ptr<const PcmSound> sound, std::uint64_t owner, std::uint64_t startFrame,
                 std::uint32_t plays, bool primary)
{
    // The old primary goes before the checks below, so even an empty or unconvertible new one
    // silences it.
    if (primary)
        voices.erase(std::remove_if(voices.begin(), voices.end(), [](const Voice& v) { return v.primary; }),
                     voices.end());
    if (sound->FrameCount() == 0)
        return;
    std::unique_ptr<Resampler> resampler;
    if (sound->sampleRate != kOutputRate && !(resampler = Resampler::Create(sound, plays, kOutputRate)))
        return;
    voices.push_back(Voice{std::move(sound), owner, startFrame, plays, primary, std::move(resampler)});
}

void Mixer::Stop(std::uint64_t owner)
{
    voices.erase(std::remove_if(voices.begin(), voices.end(), [owner](const Voice& v) { return v.owner == owner; }),
                 voices.end());
}

void Mixer::StopAll()
{
    voices.clear();
}

// At the output rate a sound is copied as it is; otherwise the resampler
// makes it, in order (or from afresh after frames were skipped).
int Mixer::Produce(Voice& voice, std::uint64_t frame, int frames)
{
    const PcmSound& sound = *voice.sound;
    const auto channels = static_cast<std::size_t>(sound.channels);
    if (voice.resampler) {
        // Does nothing while blocks follow on from each other, so the filter keeps its history
        // across them.
        voice.resampler->Seek(frame);
        return voice.resampler->Read(converted.data(), frames);
    }
    const std::uint64_t length = sound.FrameCount();
    const std::uint64_t end = voice.plays == 0 ? UINT64_MAX : length * voice.plays;
    int made = 0;
    for (; made < frames && frame + static_cast<std::uint64_t>(made) < end; ++made) {
        // Three plays of 100 frames end at 300, and frame 250 reads source frame 50. Play turns
        // empty sounds away, so `length` is not zero here.
        const std::size_t at = static_cast<std::size_t>((frame + static_cast<std::uint64_t>(made)) % length);
        for (std::size_t c = 0; c < channels; ++c)
            converted[static_cast<std::size_t>(made) * channels + c] = sound.samples[at * channels + c];
    }
    return made;
}

bool Mixer::Mix(Voice& voice, std::uint64_t firstFrame, int frames)
{
    const std::uint64_t lastFrame = firstFrame + static_cast<std::uint64_t>(frames);
    if (lastFrame <= voice.startFrame)
        return true;
    // With a block of 480 frames from 960 and a voice starting at 1200, 240 frames are wanted from
    // the voice's frame 0, and they land from the block's frame 240 on.
    const std::uint64_t from = std::max(firstFrame, voice.startFrame);
    const int wanted = static_cast<int>(lastFrame - from);
    const int made = Produce(voice, from - voice.startFrame, wanted);
    const int channels = voice.sound->channels;
    double* to = sum.data() + (from - firstFrame) * kOutputChannels;
    // A mono sound has its one channel added to both sides.
    for (int i = 0; i < made; ++i)
        for (int c = 0; c < kOutputChannels; ++c)
            to[i * kOutputChannels + c] += converted[static_cast<std::size_t>(i * channels + std::min(c, channels - 1))];
    return made == wanted;
}

void Mixer::Render(std::uint64_t firstFrame, int frames, std::int16_t* out)
{
    const auto samples = static_cast<std::size_t>(frames) * kOutputChannels;
    if (sum.size() < samples) {
        sum.resize(samples);
        converted.resize(samples);
    }
    std::fill(sum.begin(), sum.begin() + static_cast<std::ptrdiff_t>(samples), 0.0);
    // Erasing moves the next voice into slot `v`, so the index advances only past a voice that is
    // kept.
    for (std::size_t v = 0; v < voices.size();) {
        if (Mix(voices[v], firstFrame, frames))
            ++v;
        else
            voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(v));
    }
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = Clamp16(sum[i] * gain);
}

} // namespace platform::sound
