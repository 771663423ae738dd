// The performance: the mixer played on the clock in use. Whatever is due is
// rendered from the message pump and before every change (a segment
// started, the volume set), so a change takes effect at the very frame of
// the clock at which it is made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dmusic.h"
#include "platform/pump.h"
#include "platform/sound/dmusic/ComObject.h"
#include "platform/sound/dmusic/Mixer.h"
#include "platform/sound/dmusic/Output.h"

namespace platform::sound {

// A recording of the run hears the mix through a tap it opens when the
// performance starts; null (no tap) until start-up connects one.
using SoundTapOpener = std::unique_ptr<Output> (*)();
void SetSoundTap(SoundTapOpener opener);

class AudioPath : public ComObject<IDirectMusicAudioPath8> {};
class SegmentState : public ComObject<IDirectMusicSegmentState> {};

class Performance : public ComObject<IDirectMusicPerformance8>, public MessageSource {
public:
    ~Performance() override;

    HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND window, DWORD defaultPathType,
                      DWORD performanceChannels, DWORD flags, DMUS_AUDIOPARAMS* parameters) override;
    HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8** audioPath) override;
    HRESULT PlaySegmentEx(IUnknown* source, WCHAR* segmentName, IUnknown* transition, DWORD flags,
                          REFERENCE_TIME startTime, IDirectMusicSegmentState** segmentState, IUnknown* from,
                          IUnknown* audioPath) override;
    HRESULT SetGlobalParam(REFGUID parameter, void* data, DWORD size) override;
    HRESULT Stop(IDirectMusicSegment8* segment, IDirectMusicSegmentState* segmentState, MUSIC_TIME time,
                 DWORD flags) override;
    HRESULT CloseDown() override;

    void PostDue(std::uint32_t now) override;
    void AddToWait(WaitSet& wait) override;
    // Silences what plays of a segment being unloaded.
    void StopSegment(std::uint64_t segmentId);

private:
    bool OpenOutputs();
    // Lets the devices go while the program rests, and takes them again.
    void FollowRest();
    void RenderUntil(std::uint32_t now);

    bool started = false;
    std::vector<std::unique_ptr<Output>> outputs;
    bool resting = false;
    bool recording = false; // a sound file takes every frame
    Mixer mixer;
    AudioPath* defaultPath = nullptr;
    std::uint32_t lastNow = 0;
    std::uint64_t renderedFrames = 0;
    std::vector<std::int16_t> block;
};

} // namespace platform::sound
