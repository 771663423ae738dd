/*
 * Captures 16-bit mono sound on SDL's thread and hands it out in whole blocks. The callback
 * appends to a ring, NextBlock takes from its head, and one mutex guards both. NextBlock also
 * leaves behind the size it was asked for, from which Append knows when to wake the pump.
 */
#include "platform/sound/SdlMicrophone.h"

#include <algorithm>

#include "platform/pump.h"
#include "platform/sound/SdlAudio.h"

namespace platform::sound {
namespace {

// How long closing may wait for a device that stopped delivering.
constexpr int kCloseTimeoutMilliseconds = 1000;

} // namespace

SdlMicrophone::SdlMicrophone(int rate) : ring(2 * static_cast<std::size_t>(rate)) {}

std::unique_ptr<SdlMicrophone> SdlMicrophone::Open(int rate, std::string* error)
{
    if (!sdl::AcquireAudio(error))
        return nullptr;
    std::unique_ptr<SdlMicrophone> microphone(new SdlMicrophone(rate));
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 2048;
    wanted.callback = &SdlMicrophone::OnCapture;
    wanted.userdata = microphone.get();
    SDL_AudioSpec obtained{};
    // With no changes allowed, SDL converts to the wanted format, so the callback can count on
    // 16-bit mono. The device opens paused until Start.
    microphone->device = SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
    if (microphone->device == 0) {
        if (error)
            *error = "cannot open " + sdl::DefaultDeviceName(true) + " (" + SDL_GetError() + ")";
        // Released here because the destructor does nothing when the device is 0.
        sdl::ReleaseAudio();
        return nullptr;
    }
    return microphone;
}

SdlMicrophone::~SdlMicrophone()
{
    if (device == 0)
        return;
    sdl::CloseDeviceBounded(device, kCloseTimeoutMilliseconds);
    sdl::ReleaseAudio();
}

void SdlMicrophone::OnCapture(void* self, Uint8* stream, int length)
{
    static_cast<SdlMicrophone*>(self)->Append(reinterpret_cast<const std::int16_t*>(stream),
                                              length / static_cast<int>(sizeof(std::int16_t)));
}

void SdlMicrophone::Append(const std::int16_t* samples, int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Wakes only on the crossing: with 1000 wanted, going from 900 to 1100 wakes, and later
    // appends do not. The lock is still held, so a woken reader gets in after the samples.
    if (blockWanted > 0 && size < blockWanted && size + static_cast<std::size_t>(count) >= blockWanted)
        WakePump();
    for (int i = 0; i < count; ++i) {
        // In a full ring this index is the head, so the oldest sample is overwritten and the head
        // moves on.
        ring[(head + size) % ring.size()] = samples[i];
        if (size < ring.size())
            ++size;
        else
            head = (head + 1) % ring.size();
    }
}

void SdlMicrophone::Start(std::uint32_t)
{
    SDL_PauseAudioDevice(device, 0);
}

void SdlMicrophone::Stop()
{
    // Paused before the ring is emptied, so that old sound does not open the next recording.
    SDL_PauseAudioDevice(device, 1);
    std::lock_guard<std::mutex> lock(mutex);
    head = 0;
    size = 0;
}

bool SdlMicrophone::NextBlock(std::uint32_t, std::int16_t* out, int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    blockWanted = static_cast<std::size_t>(std::max(count, 0));
    if (count <= 0 || size < static_cast<std::size_t>(count))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = ring[(head + static_cast<std::size_t>(i)) % ring.size()];
    head = (head + static_cast<std::size_t>(count)) % ring.size();
    size -= static_cast<std::size_t>(count);
    return true;
}

} // namespace platform::sound
