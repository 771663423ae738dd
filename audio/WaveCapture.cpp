/*
 * Keeps two buffers moving through the waveIn device. The constructor sets the format and makes
 * the buffers, Open queues them and starts recording, HandleBlock copies a finished one out and
 * queues it again, and Close takes them back before freeing them. A null buffer pointer marks a
 * closed capture, which tells Open to make new ones.
 */
#include "audio/WaveCapture.h"

#include <cstring>

#include "audio/VoiceMemory.h"
#include "platform/log.h"

namespace {

// Guards the block handling against re-entry; one for the whole program.
bool busy = false;

constexpr UINT kHeaderSize = sizeof(WAVEHDR);

} // namespace

WaveCapture::WaveCapture() : buffers{nullptr, nullptr}, device(nullptr), headers{}, format{}
{
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    // The PCM fields must agree: 160000 samples of 2 bytes are 320000 bytes a second, so a buffer
    // of 16000 bytes lasts 50 ms.
    format.nSamplesPerSec = 160000;
    format.nAvgBytesPerSec = 320000;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    MakeBuffers();
}

void WaveCapture::MakeBuffers()
{
    for (int i = 0; i < 2; ++i) {
        buffers[i] = new short[kBufferBytes / sizeof(short)]();
        headers[i] = WAVEHDR{};
        headers[i].lpData = reinterpret_cast<char*>(buffers[i]);
        headers[i].dwBufferLength = kBufferBytes;
        headers[i].dwLoops = 1;
    }
}

WaveCapture::~WaveCapture()
{
    Close();
}

// A capture closed for the night is opened again the next morning, with
// buffers made anew.
void WaveCapture::Open(HWND hwnd)
{
    if (!buffers[0])
        MakeBuffers();
    const MMRESULT opened = waveInOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(hwnd), 0,
                                       CALLBACK_WINDOW);
    if (opened != MMSYSERR_NOERROR) {
        char reason[256];
        waveInGetErrorTextA(opened, reason, sizeof reason);
        platform::log::Warning("no microphone, the tree cannot grow: %s", reason);
    }
    QueueBuffers();
    waveInStart(device);
}

void WaveCapture::QueueBuffers()
{
    for (WAVEHDR& header : headers) {
        waveInPrepareHeader(device, &header, kHeaderSize);
        waveInAddBuffer(device, &header, kHeaderSize);
    }
}

void WaveCapture::Close()
{
    waveInStop(device);
    // Reset hands queued buffers back to the program; a buffer still queued could not be
    // unprepared, and must not be deleted while the device may write to it.
    waveInReset(device);
    for (int i = 0; i < 2; ++i) {
        if (buffers[i]) {
            waveInUnprepareHeader(device, &headers[i], kHeaderSize);
            delete[] buffers[i];
            buffers[i] = nullptr;
            headers[i].lpData = nullptr;
        }
    }
    if (device && waveInClose(device) == MMSYSERR_NOERROR)
        device = nullptr;
}

void WaveCapture::HandleBlock(WAVEHDR* header, short* samples, VoiceMemory& voiceMemory, bool listening)
{
    if (busy || !header)
        return;
    if (!(header->dwFlags & WHDR_DONE) || !(header->dwFlags & WHDR_PREPARED))
        return;
    busy = true;
    if (listening)
        voiceMemory.AppendBlock(header->lpData);
    // Both copies are taken before the buffer is queued again, because from then on the device may
    // overwrite it. The length is capped at what `samples` holds.
    std::memcpy(samples, header->lpData, header->dwBufferLength < kBufferBytes ? header->dwBufferLength : kBufferBytes);
    waveInPrepareHeader(device, header, kHeaderSize);
    waveInAddBuffer(device, header, kHeaderSize);
    busy = false;
}
