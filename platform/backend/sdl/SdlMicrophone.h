// The microphone through SDL's capture device: SDL converts from the
// device's own format to the one asked for; its thread hands the samples
// over through a bounded ring that the application's thread drains. The
// device is watched while the piece runs: lost and back, and a source that
// stops delivering (it cannot be closed then), each told once.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/CaptureSource.h"
#include "platform/backend/sdl/SdlDevice.h"

namespace platform::sound {

class SdlMicrophone : public CaptureSource {
public:
    // Opens the capture device `wanted` names (empty: the default) at
    // `rate`, mono, 16 bits; null with `error` set when there is none.
    static std::unique_ptr<SdlMicrophone> Open(int rate, const std::string& wanted, std::string* error);

    void Start(std::uint32_t now) override;
    void Stop() override;
    bool NextBlock(std::uint32_t now, std::int16_t* out, int count) override;
    void Watch() override;

private:
    SdlMicrophone(int rate, const std::string& wanted);
    static void OnCapture(void* self, Uint8* stream, int length);
    void Append(const std::int16_t* samples, int count);
    void WatchDelivery();

    std::mutex mutex;
    std::vector<std::int16_t> ring; // two seconds: beyond that, the oldest is dropped
    std::size_t head = 0;
    std::size_t size = 0;
    // The block the application's thread waits for: the pump is woken when
    // the ring comes to hold that many.
    std::size_t blockWanted = 0;
    bool started = false;
    // When the device last delivered (SDL's ticks), and whether it is
    // known to have stopped.
    std::atomic<std::uint64_t> lastDelivery{0};
    std::uint64_t watchedSince = 0;
    bool silent = false;
    // Last: it is closed before the ring its thread writes into goes.
    SdlDevice device;
};

} // namespace platform::sound
