/*
 * Shares SDL's audio subsystem among several users through a count: the first acquire initialises
 * it and the last release quits it. Devices are closed on a helper thread, so the caller waits
 * only for a limited time. Once a close has overrun its limit, the subsystem is no longer quit,
 * because that thread may still be inside SDL.
 */
#include "platform/sound/SdlAudio.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::sound::sdl {
namespace {

int users = 0;
bool deviceAbandoned = false;

struct CloseWait {
    std::mutex mutex;
    std::condition_variable done;
    bool closed = false;
};

} // namespace

bool AcquireAudio(std::string* error)
{
    // A driver that is already current needs no second initialisation. On failure the count stays
    // as it was, so the caller has nothing to release.
    if (users == 0 && SDL_GetCurrentAudioDriver() == nullptr && SDL_AudioInit(nullptr) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    ++users;
    return true;
}

void ReleaseAudio()
{
    if (users == 0)
        return;
    if (--users == 0 && !deviceAbandoned)
        SDL_AudioQuit();
}

bool CloseDeviceBounded(SDL_AudioDeviceID device, int timeoutMilliseconds)
{
    // Shared with the thread, which may outlive this call once detached.
    auto wait = std::make_shared<CloseWait>();
    std::thread closer([device, wait] {
        SDL_CloseAudioDevice(device);
        std::lock_guard<std::mutex> lock(wait->mutex);
        wait->closed = true;
        wait->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(wait->mutex);
    const bool closed = wait->done.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                            [&wait] { return wait->closed; });
    lock.unlock();
    if (closed) {
        closer.join();
        return true;
    }
    closer.detach();
    deviceAbandoned = true;
    return false;
}

std::string DefaultDeviceName(bool capture)
{
    const char* driver = SDL_GetCurrentAudioDriver();
    const char* name = SDL_GetNumAudioDevices(capture ? 1 : 0) > 0 ? SDL_GetAudioDeviceName(0, capture ? 1 : 0) : nullptr;
    std::string text = name ? name : (capture ? "the default sound input" : "the default sound output");
    if (driver)
        text += std::string(" (SDL driver ") + driver + ")";
    return text;
}

} // namespace platform::sound::sdl
