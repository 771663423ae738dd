#include "platform/backend/sdl/SdlAudio.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/backend/sdl/SdlLog.h"

namespace platform::sound::sdl {
namespace {

int users = 0;
int openDevices = 0;
bool deviceAbandoned = false;
std::string driverName; // the driver brought up first, for bringing it up anew

struct CloseWait {
    std::mutex mutex;
    std::condition_variable done;
    bool closed = false;
};

using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Where there is no sound server, SDL falls back to ALSA, which reports
// every configuration step it fails on standard error, burying the one line
// that says what failed. SDL loads the library itself; loading it first
// gives one instance whose error handler is ours. It stays loaded.
void SilenceAlsa()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto setHandler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(&IgnoreAlsaError);
}

} // namespace

bool AcquireAudio(std::string* error)
{
    SilenceAlsa();
    platform::sdl::LogThroughOperatorsLog();
    if (users == 0 && SDL_GetCurrentAudioDriver() == nullptr && SDL_AudioInit(nullptr) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    if (const char* driver = SDL_GetCurrentAudioDriver())
        driverName = driver;
    ++users;
    return true;
}

SDL_AudioDeviceID OpenDevice(const char* name, bool capture, const SDL_AudioSpec& spec)
{
    if (!SDL_GetCurrentAudioDriver())
        return 0;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(name, capture ? 1 : 0, &spec, nullptr, 0);
    if (device != 0)
        ++openDevices;
    return device;
}

bool RenewDriverWhileIdle()
{
    if (openDevices > 0 || deviceAbandoned || users == 0 || driverName.empty())
        return SDL_GetCurrentAudioDriver() != nullptr;
    SDL_AudioQuit();
    return SDL_AudioInit(driverName.c_str()) == 0;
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
    --openDevices;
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

} // namespace platform::sound::sdl
