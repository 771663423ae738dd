// Where the mixed sound goes: SDL's playback device, and the --audio-out
// WAV file. Both take 48000 stereo frames a second of the clock in use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/sdl/SdlDevice.h"

namespace platform::sound {

class Output {
public:
    virtual ~Output() = default;
    virtual void Write(const std::int16_t* frames, int count) = 0;
};

// The file is written without a buffer of the C library's, so that on a
// write that fails (a full disk) it is known exactly what the file holds: it
// is cut to its last whole frame, its header says so, the failure is told
// once and the file takes nothing more.
class WavFileOutput : public Output {
public:
    // Null with `error` set when the file cannot be created.
    static std::unique_ptr<WavFileOutput> Create(const std::string& path, std::string* error);
    ~WavFileOutput() override;
    void Write(const std::int16_t* frames, int count) override;

private:
    WavFileOutput(int descriptor, std::string path) : descriptor(descriptor), path(std::move(path)) {}
    bool WriteHeader();
    void WriteSizes();
    void Fail(int error);

    int descriptor;
    std::string path;
    bool failed = false;
    std::vector<unsigned char> bytes; // kept, so that writing allocates nothing
    std::uint64_t frameCount = 0;     // whole frames in the file
    std::uint64_t framesSinceSizes = 0;
};

// The speakers. The clock and the sound card's crystal drift apart over
// weeks, so the device's queue is kept between bounds: frames are dropped
// when it runs long and silence is added when it runs dry. While the device
// is away the sound is dropped; it plays again from when it is back.
class SpeakerOutput : public Output {
public:
    // The playback device `wanted` names (empty: the default).
    static std::unique_ptr<SpeakerOutput> Open(const std::string& wanted, std::string* error);
    void Write(const std::int16_t* frames, int count) override;

private:
    explicit SpeakerOutput(const std::string& wanted);
    void Start();
    void QueueSilence(int frames);

    SdlDevice device;
    std::vector<std::int16_t> silence; // kept, so that writing allocates nothing
};

} // namespace platform::sound
