// The performance, its default audio path and the loader, held for the life
// of the application.
#pragma once

#include "platform/dmusic.h"

class MusicPlayer {
public:
    MusicPlayer();
    virtual ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    bool Init(HWND hwnd);
    // Releases what is held; safe to repeat.
    void Release();
    // Silences everything playing; the performance stays ready.
    void StopAll();

    IDirectMusicPerformance8* performance;
    IDirectMusicAudioPath8* audioPath;
    IDirectMusicLoader8* loader;
};
