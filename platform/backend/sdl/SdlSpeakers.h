// SDL's playback device as the mixer's speakers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlDevice.h"
#include "platform/sound/dmusic/Output.h"

namespace platform::sound {

// The speakers. The clock and the sound card's crystal drift apart over
// weeks, so the device's queue is kept between bounds: frames are dropped
// when it runs long and silence is added when it runs dry. While the device
// is away the sound is dropped; it plays again from when it is back.
class SpeakerOutput : public Output {
public:
    // The playback device `wanted` names (empty: the default).
    static std::unique_ptr<SpeakerOutput> Open(const std::string& wanted, std::string* error);
    void Write(const std::int16_t* frames, int count) override;
    void Rest(bool resting) override;
    bool NeedsFeeding() const override { return device.Id() != 0; }

private:
    explicit SpeakerOutput(const std::string& wanted);
    void Start();
    void QueueSilence(int frames);

    SdlDevice device;
    std::vector<std::int16_t> silence; // kept, so that writing allocates nothing
};

} // namespace platform::sound
