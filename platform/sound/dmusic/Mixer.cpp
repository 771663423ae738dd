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
    if (primary)
        voices.erase(std::remove_if(voices.begin(), voices.end(), [](const Voice& v) { return v.primary; }),
                     voices.end());
    if (sound->FrameCount() > 0)
        voices.push_back(Voice{std::move(sound), owner, startFrame, plays, primary});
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

// Linear interpolation on exact integer positions: output frame f of a voice
// lies at source position (f - start) * rate / 48000.
bool Mixer::Mix(const Voice& voice, std::uint64_t frame, std::int64_t* left, std::int64_t* right)
{
    if (frame < voice.startFrame)
        return true;
    const PcmSound& sound = *voice.sound;
    const std::uint64_t length = sound.FrameCount();
    const std::uint64_t position = (frame - voice.startFrame) * static_cast<std::uint64_t>(sound.sampleRate);
    const std::uint64_t index = position / kOutputRate;
    const std::int64_t fraction = static_cast<std::int64_t>(position % kOutputRate);
    const std::uint64_t play = index / length;
    if (voice.plays != 0 && play >= voice.plays)
        return false;
    const std::uint64_t at = index % length;
    const bool nextExists = at + 1 < length || voice.plays == 0 || play + 1 < voice.plays;
    const std::uint64_t next = (at + 1) % length;
    const int channels = sound.channels;
    for (int c = 0; c < kOutputChannels; ++c) {
        const int source = std::min(c, channels - 1);
        const std::int64_t a = sound.samples[at * channels + source];
        const std::int64_t b = nextExists ? sound.samples[next * channels + source] : 0;
        const std::int64_t value = a * kOutputRate + (b - a) * fraction;
        *(c == 0 ? left : right) += value;
    }
    return true;
}

void Mixer::Render(std::uint64_t firstFrame, int frames, std::int16_t* out)
{
    const double scale = gain / kOutputRate;
    for (int i = 0; i < frames; ++i) {
        const std::uint64_t frame = firstFrame + static_cast<std::uint64_t>(i);
        std::int64_t left = 0, right = 0;
        for (std::size_t v = 0; v < voices.size();) {
            if (Mix(voices[v], frame, &left, &right)) {
                ++v;
            } else {
                voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(v));
            }
        }
        out[2 * i] = Clamp16(static_cast<double>(left) * scale);
        out[2 * i + 1] = Clamp16(static_cast<double>(right) * scale);
    }
}

} // namespace platform::sound
