// The one container of the scene: it builds every scene part in a fixed
// order, holds the latest captured microphone block, and tears the parts
// down in a fixed order, as often as asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tree/TreeWorld.h"

class EventHost;
class Tree;
class LightParticles;
class Spectrum;
class TitleSprite;
class FadeQuad;
class Logo;
class CreditSprite;
class Ground;
class VoiceMemory;
class SoundSegment;

class World : public TreeWorld {
public:
    World();
    ~World();

    bool Init(EventHost* app, int width, int height);
    void Teardown();
    // Writes the voice memory file and loads it as the new sound segment.
    bool PlayVoiceMemory() override;

    // What the tree reads of the world.
    const std::int16_t* Samples() const override { return samples; }
    Spectrum& BlockSpectrum() override { return *spectrum; }
    VoiceMemory& Memory() override { return *voiceMemory; }
    SoundSegment* Segment() override { return soundSegment.get(); }
    LightParticles& Lights() override { return *lightParticles; }
    int ScreenWidth() const override;
    int ScreenHeight() const override;

    EventHost* app;
    std::unique_ptr<Tree> tree;
    std::unique_ptr<LightParticles> lightParticles;
    std::unique_ptr<Spectrum> spectrum;
    std::unique_ptr<SoundSegment> soundSegment;
    std::unique_ptr<TitleSprite> titleSprite;
    std::unique_ptr<FadeQuad> fadeQuad;
    std::unique_ptr<Logo> logo;
    std::unique_ptr<CreditSprite> creditSprite;
    std::unique_ptr<Ground> ground;
    std::unique_ptr<VoiceMemory> voiceMemory;
    // The latest captured block is copied to the start (16000 bytes of it).
    int16_t samples[16000];

private:
    bool Fail(const std::string& what);
    std::string LightFailure() const;
    bool BuildFadeQuad(int width, int height);
};

// The program-lifetime World, made on first use and destroyed at exit.
World& TheWorld();
