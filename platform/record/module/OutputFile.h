// The video file under the muxer. Space on the disk is set aside ahead of
// what is written (without growing the file), enough for the container's
// index, so that a disk that fills up still lets the index be written and
// the file stays playable to its last whole frame.
#pragma once

#include <cstdint>
#include <string>

struct AVIOContext;

namespace platform::record {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or empties `path`; false with `error` set.
    bool Open(const std::string& path, std::string* error);
    AVIOContext* Io() const { return io; }
    // Sets aside the first `bytes` of the file. False with `error` set when
    // the disk has no room for them; true where the file system cannot set
    // space aside at all (writing then finds out).
    bool Reserve(std::int64_t bytes, std::string* error);
    // Flushes and closes; false with `error` set when something could not be
    // written. Safe to repeat.
    bool Close(std::string* error);
    // Why writing failed, if it did.
    const std::string& WriteError() const { return writeError; }

private:
    static int WritePacket(void* opaque, std::uint8_t* data, int size);
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

    int fd = -1;
    AVIOContext* io = nullptr;
    std::int64_t reserved = 0;
    bool canReserve = true;
    std::string writeError;
};

} // namespace platform::record
