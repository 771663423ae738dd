/*
 * SDL's audio thread appends captured samples to a ring, and NextBlock takes them out on the
 * application's thread, a whole block or nothing. One mutex covers the ring, its head and size and
 * the block size waited for, while the time of the last delivery is atomic and read without it.
 * Watch must be called repeatedly, as it resumes a device that came back and notices a silent one.
 */
#include "platform/backend/sdl/SdlMicrophone.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/pump.h"

namespace platform::sound {
namespace {

// A source silent for this long while listening has stopped delivering.
constexpr std::uint64_t kSilentAfterMilliseconds = 2000;

SDL_AudioSpec CaptureSpec(int rate, void* self, SDL_AudioCallback callback)
{
    SDL_AudioSpec spec{};
    spec.freq = rate;
    spec.format = AUDIO_S16SYS;
    spec.channels = 1;
    spec.samples = 2048;
    spec.callback = callback;
    spec.userdata = self;
    return spec;
}

} // namespace

SdlMicrophone::SdlMicrophone(int rate, const std::string& wanted)
    : ring(2 * static_cast<std::size_t>(rate)),
      device(true, "microphone", wanted, CaptureSpec(rate, this, &SdlMicrophone::OnCapture))
{
}

std::unique_ptr<SdlMicrophone> SdlMicrophone::Open(int rate, const std::string& wanted, std::string* error)
{
    std::unique_ptr<SdlMicrophone> microphone(new SdlMicrophone(rate, wanted));
    if (!microphone->device.Open(error))
        return nullptr;
    return microphone;
}

void SdlMicrophone::OnCapture(void* self, Uint8* stream, int length)
{
    auto* microphone = static_cast<SdlMicrophone*>(self);
    microphone->lastDelivery.store(SDL_GetTicks64(), std::memory_order_relaxed);
    microphone->Append(reinterpret_cast<const std::int16_t*>(stream), length / static_cast<int>(sizeof(std::int16_t)));
}

void SdlMicrophone::Append(const std::int16_t* samples, int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Wakes only on the append that crosses the block size: with 800 wanted and 700 held, 200 more
    // wake the pump, and the next append does not. The samples are stored after the wake, but
    // NextBlock cannot look before the lock is released.
    if (blockWanted > 0 && size < blockWanted && size + static_cast<std::size_t>(count) >= blockWanted)
        WakePump();
    for (int i = 0; i < count; ++i) {
        ring[(head + size) % ring.size()] = samples[i];
        // In a full ring the write above has just replaced the oldest sample, so head moves on and
        // size stays.
        if (size < ring.size())
            ++size;
        else
            head = (head + 1) % ring.size();
    }
}

void SdlMicrophone::Start(std::uint32_t)
{
    started = true;
    // The silence limit counts from here, or a last delivery from before a long pause would raise
    // the alarm at once.
    watchedSince = SDL_GetTicks64();
    if (device.Id() != 0)
        SDL_PauseAudioDevice(device.Id(), 0);
}

void SdlMicrophone::Stop()
{
    started = false;
    if (device.Id() != 0)
        SDL_PauseAudioDevice(device.Id(), 1);
    std::lock_guard<std::mutex> lock(mutex);
    head = 0;
    size = 0;
}

bool SdlMicrophone::NextBlock(std::uint32_t, std::int16_t* out, int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Noted even when the block is not there yet, so that Append knows when to wake; zero or less
    // turns waking off.
    blockWanted = static_cast<std::size_t>(std::max(count, 0));
    if (count <= 0 || size < static_cast<std::size_t>(count))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = ring[(head + static_cast<std::size_t>(i)) % ring.size()];
    head = (head + static_cast<std::size_t>(count)) % ring.size();
    size -= static_cast<std::size_t>(count);
    return true;
}

void SdlMicrophone::Watch()
{
    if (device.Watch()) {
        watchedSince = SDL_GetTicks64();
        silent = false;
        if (started)
            SDL_PauseAudioDevice(device.Id(), 0);
    }
    WatchDelivery();
}

// Only while listening on an open device: a paused one delivers nothing.
void SdlMicrophone::WatchDelivery()
{
    if (!started || device.Id() == 0)
        return;
    const std::uint64_t now = SDL_GetTicks64();
    const std::uint64_t last = std::max(lastDelivery.load(std::memory_order_relaxed), watchedSince);
    const bool nowSilent = now - last > kSilentAfterMilliseconds;
    if (nowSilent == silent)
        return;
    silent = nowSilent;
    if (silent)
        log::Error("microphone: %s stopped delivering", device.Shown().c_str());
    else
        log::Info("microphone: %s delivers again", device.Shown().c_str());
}

} // namespace platform::sound
