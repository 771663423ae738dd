// The mmio subset: a file opened for writing through the layer's name
// mapping, RIFF chunk headers written as they are created, and their sizes
// filled in when the writer ascends out of them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/multimedia.h"

struct MmioRecord {
    std::FILE* file = nullptr;
    std::string name;
};

namespace {

constexpr FOURCC kRiff = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC kList = mmioFOURCC('L', 'I', 'S', 'T');

bool WriteDword(std::FILE* file, DWORD value)
{
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    return std::fwrite(bytes, 1, 4, file) == 4;
}

// A call refused for every file ("mmio.Close") or for one ("mmio.Close:name").
bool Refused(const std::string& call, const std::string& fileName)
{
    return platform::faults::Active("mmio." + call) || platform::faults::Active("mmio." + call + ":" + fileName);
}

} // namespace

HMMIO mmioOpenA(char* fileName, MMIOINFO* info, DWORD flags)
{
    auto fail = [info](MMRESULT error) -> HMMIO {
        if (info)
            info->wErrorRet = error;
        return nullptr;
    };
    // Only creating a file for writing is offered.
    if (!fileName || flags != (MMIO_CREATE | MMIO_WRITE))
        return fail(MMSYSERR_INVALFLAG);
    if (Refused("Open", fileName))
        return fail(MMIOERR_CANNOTOPEN);
    std::FILE* file = platform::OpenFile(fileName, "wb");
    if (!file)
        return fail(MMIOERR_CANNOTOPEN);
    if (info)
        info->wErrorRet = MMSYSERR_NOERROR;
    return new MmioRecord{file, fileName};
}

LONG mmioSeek(HMMIO file, LONG offset, int origin)
{
    if (!file || std::fseek(file->file, offset, origin) != 0)
        return -1;
    return static_cast<LONG>(std::ftell(file->file));
}

MMRESULT mmioCreateChunk(HMMIO file, MMCKINFO* chunk, UINT flags)
{
    if (!file || !chunk)
        return MMSYSERR_INVALPARAM;
    if (flags & MMIO_CREATERIFF)
        chunk->ckid = kRiff;
    const bool hasFormType = chunk->ckid == kRiff || chunk->ckid == kList;
    if (!WriteDword(file->file, chunk->ckid) || !WriteDword(file->file, chunk->cksize))
        return MMIOERR_CANNOTWRITE;
    if (hasFormType && !WriteDword(file->file, chunk->fccType))
        return MMIOERR_CANNOTWRITE;
    const long position = std::ftell(file->file);
    if (position < 0)
        return MMIOERR_CANNOTSEEK;
    // The data of a RIFF or LIST chunk begins with its form type.
    chunk->dwDataOffset = static_cast<DWORD>(position - (hasFormType ? 4 : 0));
    chunk->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

LONG mmioWrite(HMMIO file, const char* data, LONG size)
{
    if (!file || size < 0 || (size > 0 && !data))
        return -1;
    if (platform::faults::Active("mmio.Write"))
        return 0;
    return static_cast<LONG>(std::fwrite(data, 1, static_cast<std::size_t>(size), file->file));
}

// Ascending writes the chunk's true size into its header and a pad byte
// after odd-sized data, and leaves the file positioned after the chunk.
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT)
{
    if (!file || !chunk)
        return MMSYSERR_INVALPARAM;
    const long end = std::ftell(file->file);
    if (end < 0 || end < static_cast<long>(chunk->dwDataOffset))
        return MMIOERR_CANNOTSEEK;
    const DWORD size = static_cast<DWORD>(end - chunk->dwDataOffset);
    if (chunk->dwFlags & MMIO_DIRTY) {
        if (std::fseek(file->file, static_cast<long>(chunk->dwDataOffset) - 4, SEEK_SET) != 0)
            return MMIOERR_CANNOTSEEK;
        if (!WriteDword(file->file, size))
            return MMIOERR_CANNOTWRITE;
        if (std::fseek(file->file, end, SEEK_SET) != 0)
            return MMIOERR_CANNOTSEEK;
        chunk->cksize = size;
        chunk->dwFlags &= ~MMIO_DIRTY;
    }
    if (size % 2 == 1 && std::fputc(0, file->file) == EOF)
        return MMIOERR_CANNOTWRITE;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioFlush(HMMIO file, UINT)
{
    if (!file)
        return MMSYSERR_INVALHANDLE;
    return std::fflush(file->file) == 0 ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}

MMRESULT mmioClose(HMMIO file, UINT)
{
    if (!file)
        return MMSYSERR_INVALHANDLE;
    const bool refused = Refused("Close", file->name);
    const int result = std::fclose(file->file);
    delete file;
    return result == 0 && !refused ? MMSYSERR_NOERROR : MMIOERR_CANNOTCLOSE;
}
