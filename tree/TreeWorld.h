// What the tree reads of the world it grows in: the block just heard, the
// voice memory, the replay's sound segment, the light particles it sheds
// and the screen it is projected to. The world fills it.
#pragma once

#include "audio/HeardVoice.h"

class VoiceMemory;
class SoundSegment;
class LightParticles;

class TreeWorld : public HeardVoice {
public:
    virtual VoiceMemory& Memory() = 0;
    // The segment of the last voice memory; null before the first.
    virtual SoundSegment* Segment() = 0;
    virtual LightParticles& Lights() = 0;
    // Writes the voice memory file and loads it as the new sound segment.
    virtual bool PlayVoiceMemory() = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;

protected:
    ~TreeWorld() = default;
};
