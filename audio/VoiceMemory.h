// The recording of one visitor's voice: copies of the blocks captured while
// the tree listens, in capture order, and the WAV file made of them.
#pragma once

#include <memory>

#include "common/PtrList.h"

class MusicPlayer;
class SoundSegment;

class VoiceMemory : public PtrList {
public:
    // Bytes of one block: 8000 samples, 50 ms of the capture.
    static constexpr int kBlockBytes = 16000;

    ~VoiceMemory() override;

    // Keeps a copy of one block; false, with nothing kept, when there is no
    // memory for it.
    bool AppendBlock(const void* samples);
    void FreeBlocks();
    // Writes every block as one RIFF WAVE file (PCM mono 16-bit, 160000 Hz,
    // the 18-byte format chunk).
    bool WriteWav(const char* fileName);

    enum class Outcome { NotOpened, Incomplete, Written };
    // WriteWav, telling a file that could not be opened from one that was
    // opened (made or emptied) and then not written completely.
    Outcome WriteWavFile(const char* fileName);

    // Set while no name could be written, so that a full disk is told once,
    // not at every visitor.
    bool lossTold = false;
};

// The end of listening: writes the memory to "data\memory.wav" (or the first
// of the numbered fallback names that can be written), and loads it as the
// new `soundSegment` in place of the old one, on the player's performance.
// The memory is emptied when the load succeeds. A fallback file that could
// not be written is removed, and when no name could be written nothing is
// loaded: an older file under the last name holds another visitor's voice.
bool PlayVoiceMemory(VoiceMemory& voiceMemory, std::unique_ptr<SoundSegment>& soundSegment, MusicPlayer& musicPlayer);

// Removes every file the voice memory may have been written to, so that no
// visitor's voice stays on the disk (--forget-voices).
void ForgetVoiceFiles();
