// The microphone through SDL's capture device: SDL converts from the
// device's own format to the one asked for; its thread hands the samples
// over through a bounded ring that the application's thread drains.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/CaptureSource.h"

namespace platform::sound {

class SdlMicrophone : public CaptureSource {
public:
    // Opens the default capture device at `rate`, mono, 16 bits; null with
    // `error` set when there is none.
    static std::unique_ptr<SdlMicrophone> Open(int rate, std::string* error);
    ~SdlMicrophone() override;

    void Start(std::uint32_t now) override;
    void Stop() override;
    bool NextBlock(std::uint32_t now, std::int16_t* out, int count) override;

private:
    explicit SdlMicrophone(int rate);
    static void OnCapture(void* self, Uint8* stream, int length);
    void Append(const std::int16_t* samples, int count);

    SDL_AudioDeviceID device = 0;
    std::mutex mutex;
    std::vector<std::int16_t> ring; // two seconds: beyond that, the oldest is dropped
    std::size_t head = 0;
    std::size_t size = 0;
    // The block the application's thread waits for: the pump is woken when
    // the ring comes to hold that many.
    std::size_t blockWanted = 0;
};

} // namespace platform::sound
