/*
 * Pushes the mixer's frames into SDL's own queue, which the device drains on its thread. Start
 * lays down 60 ms of silence before playback begins, so that the first blocks have time to arrive;
 * Write then measures the queue and drops the block, puts silence before it or simply appends it.
 */
#include "platform/backend/sdl/SdlSpeakers.h"

#include "platform/sound/dmusic/Mixer.h"

namespace platform::sound {
namespace {

constexpr int kFrameBytes = kOutputChannels * 2;
// The speakers' queue, in milliseconds: its level at start and its bounds.
constexpr int kQueueStart = 60;
constexpr int kQueueLow = 10;
constexpr int kQueueHigh = 250;

constexpr int FramesOf(int milliseconds)
{
    return milliseconds * kOutputRate / 1000;
}

SDL_AudioSpec PlaybackSpec()
{
    SDL_AudioSpec spec{};
    spec.freq = kOutputRate;
    spec.format = AUDIO_S16SYS;
    spec.channels = kOutputChannels;
    spec.samples = 1024;
    return spec;
}

} // namespace

SpeakerOutput::SpeakerOutput(const std::string& wanted)
    : device(false, "speakers", wanted, PlaybackSpec()),
      silence(static_cast<std::size_t>(FramesOf(kQueueStart)) * kOutputChannels, 0)
{
}

std::unique_ptr<SpeakerOutput> SpeakerOutput::Open(const std::string& wanted, std::string* error)
{
    std::unique_ptr<SpeakerOutput> output(new SpeakerOutput(wanted));
    std::string problem;
    if (!output->device.Open(&problem)) {
        if (error)
            *error = "no sound output device: " + problem;
        return nullptr;
    }
    output->Start();
    return output;
}

void SpeakerOutput::Start()
{
    QueueSilence(FramesOf(kQueueStart));
    SDL_PauseAudioDevice(device.Id(), 0);
}

// Takes at most 60 ms of frames, the length of the silence buffer; more would read past its end.
void SpeakerOutput::QueueSilence(int frames)
{
    SDL_QueueAudio(device.Id(), silence.data(), static_cast<Uint32>(frames) * kFrameBytes);
}

// A device left open plays silence through its own thread all night.
void SpeakerOutput::Rest(bool resting)
{
    if (device.Rest(resting))
        Start();
}

void SpeakerOutput::Write(const std::int16_t* frames, int count)
{
    if (device.Watch())
        Start();
    if (device.Id() == 0)
        return;
    const Uint32 queuedFrames = SDL_GetQueuedAudioSize(device.Id()) / kFrameBytes;
    // Measured before adding, so the queue may pass 250 ms by up to one block; beyond that the
    // whole block is dropped.
    if (queuedFrames > static_cast<Uint32>(FramesOf(kQueueHigh)))
        return;
    // With 4 ms left, 56 ms of silence go in first, which refills the queue to 60.
    if (queuedFrames < static_cast<Uint32>(FramesOf(kQueueLow)))
        QueueSilence(FramesOf(kQueueStart) - static_cast<int>(queuedFrames));
    SDL_QueueAudio(device.Id(), frames, static_cast<Uint32>(count) * kFrameBytes);
}

} // namespace platform::sound
