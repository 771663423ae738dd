/*
 * Pulls a sound through libsamplerate in chunks, with its repeats joined into one continuous input
 * so that the filter runs across the seams. Read hands out converted frames and calls FillInput
 * whenever the current chunk is used up. `fed` counts input frames and `produced` output frames;
 * Seek compares its target with `produced` to tell a plain continuation from a jump.
 */
#include "platform/sound/dmusic/Resampler.h"

#include <algorithm>

namespace platform::sound {
namespace {

// The fastest of the sinc converters still keeps a tone folded back from
// above the half rate about 90 dB below the tone.
constexpr int kConverter = SRC_SINC_FASTEST;
constexpr std::size_t kInputChunkFrames = 1024;

} // namespace

std::unique_ptr<Resampler> Resampler::Create(std::shared_ptr<const PcmSound> sound, std::uint32_t plays,
                                             int outputRate)
{
    // Output rate over input rate, as libsamplerate expects: 24000 Hz to 48000 gives 2.
    const double ratio = static_cast<double>(outputRate) / sound->sampleRate;
    if (sound->FrameCount() == 0 || !src_is_valid_ratio(ratio))
        return nullptr;
    int error = 0;
    SRC_STATE* state = src_new(kConverter, sound->channels, &error);
    if (!state)
        return nullptr;
    return std::unique_ptr<Resampler>(new Resampler(std::move(sound), plays, outputRate, state));
}

Resampler::Resampler(std::shared_ptr<const PcmSound> pcm, std::uint32_t plays, int outputRate, SRC_STATE* converter)
    : sound(std::move(pcm)),
      totalFrames(static_cast<std::uint64_t>(sound->FrameCount()) * plays),
      ratio(static_cast<double>(outputRate) / sound->sampleRate),
      state(converter),
      input(kInputChunkFrames * static_cast<std::size_t>(sound->channels))
{
}

Resampler::~Resampler()
{
    src_delete(state);
}

void Resampler::FillInput()
{
    const std::size_t length = sound->FrameCount();
    const auto channels = static_cast<std::size_t>(sound->channels);
    inputFrames = 0;
    inputUsed = 0;
    // A sound of 400 frames played 3 times fills the first chunk with 400 + 400 + 224 frames and
    // the second with the last 176.
    while (inputFrames < kInputChunkFrames && (totalFrames == 0 || fed < totalFrames)) {
        const std::size_t at = static_cast<std::size_t>(fed % length);
        std::size_t take = std::min(kInputChunkFrames - inputFrames, length - at);
        if (totalFrames != 0)
            take = static_cast<std::size_t>(std::min<std::uint64_t>(take, totalFrames - fed));
        const std::int16_t* from = sound->samples.data() + at * channels;
        // Samples become floats without scaling, so the output keeps 16-bit units.
        std::copy(from, from + take * channels, input.begin() + static_cast<std::ptrdiff_t>(inputFrames * channels));
        inputFrames += take;
        fed += take;
    }
}

int Resampler::Read(float* out, int frames)
{
    const auto channels = static_cast<std::size_t>(sound->channels);
    int made = 0;
    while (made < frames && !ended) {
        if (inputUsed == inputFrames)
            FillInput();
        SRC_DATA data{};
        data.data_in = input.data() + inputUsed * channels;
        data.input_frames = static_cast<long>(inputFrames - inputUsed);
        data.data_out = out + static_cast<std::size_t>(made) * channels;
        data.output_frames = frames - made;
        // Set as soon as the last input is in the buffer, which tells the converter to flush its
        // filter's tail after it.
        data.end_of_input = totalFrames != 0 && fed == totalFrames;
        data.src_ratio = ratio;
        if (src_process(state, &data) != 0) {
            // A converter error ends the sound; the short count makes the mixer drop the voice.
            ended = true;
            break;
        }
        inputUsed += static_cast<std::size_t>(data.input_frames_used);
        made += static_cast<int>(data.output_frames_gen);
        // Running out of input is not the end yet: Read goes on with empty input until the
        // filter's tail is out too.
        if (data.end_of_input && data.output_frames_gen == 0 && inputUsed == inputFrames)
            ended = true;
    }
    produced += static_cast<std::uint64_t>(made);
    return made;
}

void Resampler::Seek(std::uint64_t frame)
{
    if (frame == produced)
        return;
    src_reset(state);
    produced = frame;
    // Maps the output frame back to input: at ratio 2, frame 96000 resumes at input frame 48000.
    fed = static_cast<std::uint64_t>(static_cast<double>(frame) / ratio);
    // Discards the buffered chunk, so the next Read refills from the new position.
    inputFrames = inputUsed = 0;
    ended = totalFrames != 0 && fed >= totalFrames;
}

} // namespace platform::sound
