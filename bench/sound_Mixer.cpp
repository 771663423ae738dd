// The mixer's cost per second of sound played: a voice recorded at 160000
// samples per second brought to the output rate by the band-limited
// resampler, against a sound already at the output rate (copied).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/sound/dmusic/Mixer.h"

namespace {

std::shared_ptr<platform::sound::PcmSound> Voice(int rate)
{
    auto sound = std::make_shared<platform::sound::PcmSound>();
    sound->sampleRate = rate;
    sound->channels = 1;
    sound->bitsPerSample = 16;
    sound->samples.resize(static_cast<std::size_t>(rate) * 4);
    for (std::size_t i = 0; i < sound->samples.size(); ++i)
        sound->samples[i] = static_cast<std::int16_t>(std::lround(9000.0 * std::sin(0.02 * static_cast<double>(i))));
    return sound;
}

// One iteration renders one second of output in the blocks of the real run.
void MixerSecondOfVoice(benchmark::State& state)
{
    constexpr int kBlock = 480;
    const auto sound = Voice(static_cast<int>(state.range(0)));
    platform::sound::Mixer mixer;
    mixer.Play(sound, 1, 0, 0, true);
    std::vector<std::int16_t> out(kBlock * 2);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < platform::sound::kOutputRate / kBlock; ++i, frame += kBlock)
            mixer.Render(frame, kBlock, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(MixerSecondOfVoice)->Arg(160000)->Arg(48000)->Unit(benchmark::kMillisecond);

} // namespace
