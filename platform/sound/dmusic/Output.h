// Where the mixed sound goes: SDL's playback device, and the --audio-out
// WAV file. Both take 48000 stereo frames a second of the clock in use.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
// when it runs long and silence is added when it runs dry.
class SpeakerOutput : public Output {
public:
    static std::unique_ptr<SpeakerOutput> Open(std::string* error);
    ~SpeakerOutput() override;
    void Write(const std::int16_t* frames, int count) override;

private:
    SpeakerOutput() = default;
    void QueueSilence(int frames);

    SDL_AudioDeviceID device = 0;
};

} // namespace platform::sound
