#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/sound/dmusic/Mixer.h"

using platform::sound::Mixer;
using platform::sound::PcmSound;

namespace {

constexpr int kSoundRate = 160000;
constexpr int kOut = platform::sound::kOutputRate;

std::shared_ptr<PcmSound> Tones(const std::vector<std::pair<double, double>>& tones, double seconds)
{
    auto sound = std::make_shared<PcmSound>();
    sound->sampleRate = kSoundRate;
    sound->channels = 1;
    sound->bitsPerSample = 16;
    sound->samples.resize(static_cast<std::size_t>(seconds * kSoundRate));
    for (std::size_t i = 0; i < sound->samples.size(); ++i) {
        double value = 0.0;
        for (const auto& [frequency, amplitude] : tones)
            value += amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / kSoundRate);
        sound->samples[i] = static_cast<std::int16_t>(std::lround(value));
    }
    return sound;
}

// Renders `frames` output frames, asking for `block` at a time.
std::vector<std::int16_t> Render(Mixer& mixer, std::uint64_t first, int frames, int block)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    for (int done = 0; done < frames; done += block)
        mixer.Render(first + static_cast<std::uint64_t>(done), std::min(block, frames - done),
                     out.data() + static_cast<std::size_t>(done) * 2);
    return out;
}

// The amplitude of `frequency` in the left channel (a single-bin DFT).
double Amplitude(const std::vector<std::int16_t>& stereo, double frequency)
{
    double re = 0.0, im = 0.0;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * M_PI * frequency * static_cast<double>(i) / kOut;
        re += stereo[2 * i] * std::cos(phase);
        im += stereo[2 * i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(frames);
}

} // namespace

// 30 kHz lies above the output's half rate: unfiltered it folds back to
// 48 - 30 = 18 kHz, as loud as the voice.
TEST(Mixer, AComponentAboveTheHalfOutputRateDoesNotFoldIntoTheAudibleBand)
{
    Mixer mixer;
    mixer.Play(Tones({{1000.0, 8000.0}, {30000.0, 8000.0}}, 1.0), 1, 0, 1, true);
    Render(mixer, 0, kOut / 10, 480); // past the onset
    const std::vector<std::int16_t> out = Render(mixer, kOut / 10, kOut / 2, 480);
    EXPECT_NEAR(Amplitude(out, 1000.0), 8000.0, 10.0) << "the audible tone is kept";
    EXPECT_LT(20.0 * std::log10(Amplitude(out, 18000.0) / 8000.0), -70.0)
        << "18 kHz alias at " << Amplitude(out, 18000.0);
}

TEST(Mixer, TheSamplesDoNotDependOnHowTheFramesAreAskedFor)
{
    std::vector<std::int16_t> first;
    for (const int block : {480, 48, 7}) {
        SCOPED_TRACE(block);
        Mixer mixer;
        mixer.Play(Tones({{440.0, 9000.0}, {5000.0, 3000.0}}, 0.3), 1, 100, 2, true);
        const std::vector<std::int16_t> out = Render(mixer, 0, kOut, block);
        if (first.empty())
            first = out;
        EXPECT_EQ(out, first);
    }
}

// A stall skips frames (the speakers could not play them): the sound goes
// on where it would be by then, and ends when it would have ended.
TEST(Mixer, AfterSkippedFramesASoundGoesOnAtItsPlaceAndEndsInTime)
{
    auto sound = std::make_shared<PcmSound>();
    sound->sampleRate = kSoundRate;
    sound->channels = 1;
    sound->bitsPerSample = 16;
    sound->samples.assign(kSoundRate, 1000); // one second
    Mixer mixer;
    mixer.Play(sound, 1, 0, 1, true);
    Render(mixer, 0, kOut / 10, 480);
    const std::vector<std::int16_t> out = Render(mixer, kOut * 6 / 10, kOut / 2, 480);
    EXPECT_NEAR(out[2 * (kOut / 10)], 1000, 2) << "0.7 s into the sound";
    EXPECT_NEAR(out[2 * (kOut * 4 / 10 - 48)], 1000, 2) << "1 ms before its end";
    EXPECT_EQ(out[2 * (kOut * 4 / 10 + 48)], 0) << "1 ms after its end";
}
