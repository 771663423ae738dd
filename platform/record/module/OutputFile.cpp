/*
 * Gives the muxer a buffered, seekable output on a file descriptor. Open creates the AVIOContext,
 * whose callbacks WritePacket and Seek find this object through `opaque`, so it must stay at its
 * address while the context lives. Reserve allocates disk blocks ahead of the writing, and Close
 * flushes, returns the unused ones and closes. The callbacks keep the system's reason in
 * `writeError`, as libav passes on just a code.
 */
#include "platform/record/module/OutputFile.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/record/module/Host.h"

namespace platform::record {
namespace {

constexpr int kBufferBytes = 64 * 1024;

// A fault switch stands in for a disk that fails, with its errno.
bool Faulted(const char* point, int* error)
{
    // A code above 1 is the errno to report; 0 or 1 stands for a full disk.
    long code = 0;
    if (!FaultActive(point, &code))
        return false;
    *error = code > 1 ? static_cast<int>(code) : ENOSPC;
    return true;
}

} // namespace

OutputFile::~OutputFile()
{
    std::string ignored;
    Close(&ignored);
}

bool OutputFile::Open(const std::string& path, std::string* error)
{
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    // The 1 makes the context writable. From here the buffer belongs to the context, which may
    // replace it, so Close frees `io->buffer` and not this pointer.
    io = buffer ? avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, WritePacket, Seek) : nullptr;
    if (!io) {
        av_free(buffer);
        *error = "out of memory";
        ::close(fd);
        fd = -1;
        return false;
    }
    reserved = 0;
    canReserve = true;
    writeError.clear();
    return true;
}

int OutputFile::WritePacket(void* opaque, std::uint8_t* data, int size)
{
    auto* file = static_cast<OutputFile*>(opaque);
    int error = 0;
    if (Faulted("record.Write", &error)) {
        file->writeError = std::strerror(error);
        return AVERROR(error);
    }
    int written = 0;
    // One write may take just a part of the data, and an interrupted one is tried again. A return
    // of 0 sets no errno, so it is reported as a full disk.
    while (written < size) {
        const ssize_t n = ::write(file->fd, data + written, static_cast<std::size_t>(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            if (file->writeError.empty())
                file->writeError = std::strerror(error);
            return AVERROR(error);
        }
        written += static_cast<int>(n);
    }
    return size;
}

std::int64_t OutputFile::Seek(void* opaque, std::int64_t offset, int whence)
{
    auto* file = static_cast<OutputFile*>(opaque);
    // The muxer asks for the size without moving the position. Reserved space does not count, as
    // it never grows the file.
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(file->fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is libav's own flag and would make `whence` invalid for lseek.
    const off_t position = ::lseek(file->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
}

bool OutputFile::Reserve(std::int64_t bytes, std::string* error)
{
    if (!canReserve || bytes <= reserved)
        return true;
    int failure = 0;
    if (Faulted("record.Reserve", &failure)) {
        *error = std::strerror(failure);
        return false;
    }
    // In steps, so that a growing file asks the file system now and then.
    constexpr std::int64_t kStep = 64 * 1024;
    // Rounded up to whole steps: 65536 stays 65536, while 65537 becomes 131072.
    const std::int64_t wanted = (bytes + kStep - 1) / kStep * kStep;
    // On a nearly full disk the rounded length may fail where the exact one still fits. Starting
    // at 0 each time is harmless, as blocks already allocated keep their data.
    for (const std::int64_t length : {wanted, bytes}) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) {
            reserved = length;
            return true;
        }
        failure = errno;
        // Not a failure of the disk: later calls return at once, and a lack of room shows up when
        // writing.
        if (failure == EOPNOTSUPP || failure == ENOSYS) {
            canReserve = false;
            return true;
        }
    }
    *error = std::strerror(failure);
    return false;
}

bool OutputFile::Close(std::string* error)
{
    if (fd < 0)
        return true;
    bool ok = true;
    if (io) {
        // Must come before the descriptor closes, as it sends the buffered rest through
        // WritePacket.
        avio_flush(io);
        ok = io->error == 0 && writeError.empty();
        // avio_context_free does not free the buffer.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    // The space set aside past the end goes back to the disk.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // Cutting the file at its own size drops the blocks past the end. It is done even after a
    // failed write, but `ok` keeps the earlier reason from being replaced.
    if (end >= 0 && reserved > end && ::ftruncate(fd, end) != 0 && ok) {
        ok = false;
        writeError = std::strerror(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        writeError = std::strerror(errno);
    }
    fd = -1;
    if (!ok)
        *error = writeError.empty() ? "cannot write" : writeError;
    return ok;
}

} // namespace platform::record
