// Multimedia: the millisecond clock.
#pragma once

#include "platform/base.h"

// The count wraps after 2^32 ms, about 49.7 days. Compare times by unsigned subtraction, which
// stays right across the wrap, not by which value is larger.
DWORD timeGetTime();

// Results of the waveIn and mmio calls.
using MMRESULT = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

using DWORD_PTR = std::uintptr_t;

// waveIn: sound capture into buffers the program lends the device. A filled
// buffer comes back as MM_WIM_DATA (wParam: the device, lParam: the header)
// to the window named at opening.
struct WaveInRecord;
using HWAVEIN = WaveInRecord*;

// For PCM the derived fields must agree with the others: nBlockAlign is channels * bits / 8 and
// nAvgBytesPerSec is rate * nBlockAlign. 16-bit stereo at 44100 Hz gives 4 and 176400.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

// The program owns both the header and lpData, and must keep them alive and in place while the
// device holds them. Read dwBytesRecorded for the amount captured, as a buffer can come back
// partly filled.
struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
// These are separate bits of dwFlags and can be set together, so test them with a mask, not by
// equality.
constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_INQUEUE = 0x00000010;
constexpr UINT MM_WIM_DATA = 0x3C0;

// With CALLBACK_WINDOW in `flags`, `callback` carries the window handle as an integer.
MMRESULT waveInOpen(HWAVEIN* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInStop(HWAVEIN device);
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInGetErrorTextA(MMRESULT error, char* text, UINT textSize);

// mmio: buffered file writing with RIFF chunks, over the layer's files.
struct MmioRecord;
using HMMIO = MmioRecord*;
using FOURCC = DWORD;

// The first character lands in the lowest byte, so on a little-endian machine the code is stored
// in reading order: 'R','I','F','F' gives 0x46464952. Casting through BYTE keeps a negative char
// from spreading its sign over the higher bytes.
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}

struct MMIOINFO {
    DWORD dwFlags;
    UINT wErrorRet;
};

// In RIFF, cksize leaves out the 8 bytes of id and size, but for a RIFF or LIST chunk it includes
// the 4 bytes of fccType.
struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};

constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr DWORD MMIO_DIRTY = 0x10000000;
constexpr MMRESULT MMIOERR_CANNOTOPEN = 257;
constexpr MMRESULT MMIOERR_CANNOTCLOSE = 260;
constexpr MMRESULT MMIOERR_CANNOTWRITE = 262;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
constexpr MMRESULT MMIOERR_CANNOTEXPAND = 264;

HMMIO mmioOpenA(char* fileName, MMIOINFO* info, DWORD flags);
LONG mmioSeek(HMMIO file, LONG offset, int origin);
MMRESULT mmioCreateChunk(HMMIO file, MMCKINFO* chunk, UINT flags);
LONG mmioWrite(HMMIO file, const char* data, LONG size);
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT flags);
MMRESULT mmioFlush(HMMIO file, UINT flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
