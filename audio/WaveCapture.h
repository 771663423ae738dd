// The microphone, recorded without pause in blocks of 50 ms: two buffers
// circulate between the capture device and the block handling, which runs
// on the application's thread for every MM_WIM_DATA.
#pragma once

#include "platform/multimedia.h"

class VoiceMemory;

class WaveCapture {
public:
    static constexpr DWORD kBufferBytes = 16000;

    WaveCapture();
    virtual ~WaveCapture();
    WaveCapture(const WaveCapture&) = delete;
    WaveCapture& operator=(const WaveCapture&) = delete;

    // Opens the default capture device for `hwnd` and starts it, also after
    // a Close. Without a microphone the program runs on; one warning line
    // says so.
    void Open(HWND hwnd);
    void QueueBuffers();
    // Stops and closes the device and frees the buffers; safe to repeat.
    void Close();

    // One finished block (MM_WIM_DATA): copied to `samples` (16000 bytes)
    // and, while the tree listens, kept in `voiceMemory`; then the buffer
    // goes back to the device. Headers not both done and prepared are
    // ignored.
    void HandleBlock(WAVEHDR* header, short* samples, VoiceMemory& voiceMemory, bool listening);

    short* buffers[2];
    HWAVEIN device;
    WAVEHDR headers[2];
    WAVEFORMATEX format;

private:
    void MakeBuffers();
};
