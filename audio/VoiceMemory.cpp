#include "audio/VoiceMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "audio/MusicPlayer.h"
#include "audio/SoundSegment.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/multimedia.h"

namespace {

constexpr int kFormatBytes = 18;
// The numbered names after "data\memory.wav": c:\memory0.wav to c:\memory98.wav.
constexpr int kFallbackNames = 99;

std::string FallbackName(int index)
{
    return "c:\\memory" + std::to_string(index) + ".wav";
}

void PutU16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

// Low half first, so the bytes are little-endian on any host: 160000 is 0x00027100 and is stored
// as 00 71 02 00.
void PutU32(BYTE* p, DWORD v)
{
    PutU16(p, static_cast<WORD>(v));
    PutU16(p + 2, static_cast<WORD>(v >> 16));
}

// The capture format as it stands in the file, cbSize included.
void FormatBytes(BYTE* out)
{
    PutU16(out, WAVE_FORMAT_PCM);
    PutU16(out + 2, 1);
    PutU32(out + 4, 160000);
    // Bytes per second: 160000 samples of 2 bytes each.
    PutU32(out + 8, 320000);
    PutU16(out + 12, 2);
    PutU16(out + 14, 16);
    PutU16(out + 16, 0);
}

bool WriteChunks(HMMIO file, const VoiceMemory& memory)
{
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioCreateChunk(file, &riff, MMIO_CREATERIFF) != MMSYSERR_NOERROR)
        return false;
    MMCKINFO format{};
    format.ckid = mmioFOURCC('f', 'm', 't', ' ');
    format.cksize = kFormatBytes;
    if (mmioCreateChunk(file, &format, 0) != MMSYSERR_NOERROR)
        return false;
    BYTE formatBytes[kFormatBytes];
    FormatBytes(formatBytes);
    if (mmioWrite(file, reinterpret_cast<const char*>(formatBytes), kFormatBytes) != kFormatBytes)
        return false;
    // Ascending closes the chunk, so the data chunk that follows becomes its sibling inside the
    // RIFF chunk.
    if (mmioAscend(file, &format, 0) != MMSYSERR_NOERROR)
        return false;
    // The size stays 0 here; the ascend at the end writes the real length into the chunk header.
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioCreateChunk(file, &data, 0) != MMSYSERR_NOERROR)
        return false;
    const LONG bytes = static_cast<LONG>(memory.size()) * VoiceMemory::kBlockBytes;
    // An empty memory still gets one byte allocated; the write of 0 bytes then succeeds and the
    // file has an empty data chunk.
    char* all = new (std::nothrow) char[bytes > 0 ? bytes : 1];
    if (!all)
        return false;
    for (int i = 0; i < memory.size(); ++i)
        std::memcpy(all + static_cast<std::ptrdiff_t>(i) * VoiceMemory::kBlockBytes, memory[i],
                    VoiceMemory::kBlockBytes);
    const bool written = mmioWrite(file, all, bytes) == bytes;
    delete[] all;
    // The inner chunk must be closed before the outer one, because the RIFF size covers the data
    // chunk.
    return written && mmioAscend(file, &data, 0) == MMSYSERR_NOERROR && mmioAscend(file, &riff, 0) == MMSYSERR_NOERROR;
}

void TellLoss()
{
    platform::log::Error("the voice memory could not be kept: neither %s nor a fallback file in %s could be written; "
                         "the tree grows without the voice",
                         platform::MapSystemPath("data\\memory.wav", true).c_str(), platform::PrivateDirectory().c_str());
}

} // namespace

VoiceMemory::~VoiceMemory()
{
    FreeBlocks();
}

// `samples` must have kBlockBytes readable bytes. The list owns the copy until FreeBlocks.
bool VoiceMemory::AppendBlock(const void* samples)
{
    BYTE* block = new (std::nothrow) BYTE[kBlockBytes];
    if (!block)
        return false;
    std::memcpy(block, samples, kBlockBytes);
    push_back(block);
    return true;
}

void VoiceMemory::FreeBlocks()
{
    for (int i = 0; i < size(); ++i)
        delete[] static_cast<BYTE*>((*this)[i]);
    clear();
}

// A failure after opening leaves the partly written file on disk. The file
// is written only once its last bytes are flushed and it is closed: a disk
// that fills up may refuse only then.
bool VoiceMemory::WriteWav(const char* fileName)
{
    return WriteWavFile(fileName) == Outcome::Written;
}

VoiceMemory::Outcome VoiceMemory::WriteWavFile(const char* fileName)
{
    MMIOINFO info{};
    HMMIO file = mmioOpenA(const_cast<char*>(fileName), &info, MMIO_CREATE | MMIO_WRITE);
    if (!file)
        return Outcome::NotOpened;
    mmioSeek(file, 0, SEEK_SET);
    const bool written = WriteChunks(file, *this);
    const bool flushed = mmioFlush(file, 0) == MMSYSERR_NOERROR;
    const bool closed = mmioClose(file, 0) == MMSYSERR_NOERROR;
    return written && flushed && closed ? Outcome::Written : Outcome::Incomplete;
}

namespace {

// The names in their order until one is written; a fallback file begun and
// not finished goes again, so that a full disk is not left holding a
// hundred of them. The primary file stays, as a failed write leaves it.
bool WriteUnderFirstName(VoiceMemory& voiceMemory, std::string* fileName)
{
    *fileName = "data\\memory.wav";
    if (voiceMemory.WriteWavFile(fileName->c_str()) == VoiceMemory::Outcome::Written)
        return true;
    for (int i = 0; i < kFallbackNames; ++i) {
        *fileName = FallbackName(i);
        const VoiceMemory::Outcome outcome = voiceMemory.WriteWavFile(fileName->c_str());
        if (outcome == VoiceMemory::Outcome::Written)
            return true;
        if (outcome == VoiceMemory::Outcome::Incomplete)
            platform::RemoveFile(fileName->c_str());
    }
    return false;
}

} // namespace

bool PlayVoiceMemory(VoiceMemory& voiceMemory, std::unique_ptr<SoundSegment>& soundSegment, MusicPlayer& musicPlayer)
{
    soundSegment.reset();
    // A file rewritten under a name already loaded must be read anew.
    if (musicPlayer.loader) {
        musicPlayer.loader->CollectGarbage();
        musicPlayer.loader->ClearCache(CLSID_DirectSoundWave);
    }
    std::string fileName;
    const bool written = WriteUnderFirstName(voiceMemory, &fileName);
    if (!written && !voiceMemory.lossTold)
        TellLoss();
    voiceMemory.lossTold = !written;
    soundSegment.reset(new (std::nothrow) SoundSegment());
    if (!soundSegment || !written)
        return false;
    if (!soundSegment->Load(musicPlayer.performance, musicPlayer.loader, fileName.c_str()))
        return false;
    voiceMemory.FreeBlocks();
    return true;
}

void ForgetVoiceFiles()
{
    const auto forget = [](const std::string& name) {
        if (!platform::RemoveFile(name.c_str()) && errno != ENOENT)
            platform::log::Error("cannot remove the voice memory %s",
                                 platform::MapSystemPath(name.c_str(), true).c_str());
    };
    forget("data\\memory.wav");
    for (int i = 0; i < kFallbackNames; ++i)
        forget(FallbackName(i));
}
