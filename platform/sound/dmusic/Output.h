// Where the mixed sound goes: the speakers (the backend's), the --audio-out
// WAV file and a recording's tap. All take 48000 stereo frames a second of
// the clock in use.
#pragma once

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
    // The program rests, or wakes: a device lets its hardware go meanwhile
    // and takes nothing; a file goes on taking everything.
    virtual void Rest(bool) {}
    // Rendering must come often, or the device runs dry.
    virtual bool NeedsFeeding() const { return false; }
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

} // namespace platform::sound
