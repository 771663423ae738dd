// One segment loaded from a WAV file, played on the App's performance.
#pragma once

#include "platform/dmusic.h"

class SoundSegment {
public:
    SoundSegment();
    virtual ~SoundSegment();
    SoundSegment(const SoundSegment&) = delete;
    SoundSegment& operator=(const SoundSegment&) = delete;

    // `path` is a narrow file name of at most 259 characters.
    bool Load(IDirectMusicPerformance8* performance, IDirectMusicLoader8* loader, const char* path);
    bool Play(bool primary, bool loop);
    // The performance's master volume, in hundredths of a decibel.
    bool SetVolume(LONG hundredthsDb);

    IDirectMusicSegment8* segment;
    MUSIC_TIME length;
    IDirectMusicPerformance8* performance;
    IDirectMusicLoader8* loader;
};
