#include "platform/sound/dmusic/Performance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/faults.h"
#include "platform/multimedia.h"
#include "platform/backend/Backend.h"
#include "platform/runtime.h"
#include "platform/sound/dmusic/Segment.h"

namespace platform::sound {
namespace {

SoundTapOpener soundTap = nullptr;

constexpr int kFramesPerMillisecond = kOutputRate / 1000;
constexpr int kBlockFrames = 480;
// Without a sound file, sound that is late by more than this is not mixed
// at all: the speakers could not play it, and after a long stall (a machine
// woken from sleep) mixing hours of it would stall the program again.
constexpr std::uint64_t kMaxLateFrames = kOutputRate;
constexpr float kTempoMin = 0.01f;
constexpr float kTempoMax = 100.0f;

// Hundredths of a decibel to an amplitude factor.
double GainOf(LONG hundredthsDb)
{
    return std::pow(10.0, static_cast<double>(hundredthsDb) / 2000.0);
}

} // namespace

void SetSoundTap(SoundTapOpener opener)
{
    soundTap = opener;
}

Performance::~Performance()
{
    CloseDown();
}

// Headless there is no device, only the file when one is asked for; with a
// window the speakers must open, or start-up fails naming them.
bool Performance::OpenOutputs()
{
    const RuntimeOptions& options = Options();
    std::string error;
    if (faults::Active("dmusic.InitAudio")) {
        NoteFailure("no sound output device (refused)");
        return false;
    }
    if (!options.headless) {
        const auto open = CurrentBackend().OpenSpeakers;
        if (!open)
            error = "no sound output device: no window system";
        std::unique_ptr<Output> speakers = open ? open(options.speakers, &error) : nullptr;
        if (!speakers) {
            NoteFailure(error);
            return false;
        }
        outputs.push_back(std::move(speakers));
    }
    if (!options.audioOut.empty()) {
        std::unique_ptr<WavFileOutput> file = WavFileOutput::Create(options.audioOut, &error);
        if (!file) {
            NoteFailure(error);
            outputs.clear();
            return false;
        }
        outputs.push_back(std::move(file));
        recording = true;
    }
    if (std::unique_ptr<Output> video = soundTap ? soundTap() : nullptr) {
        outputs.push_back(std::move(video));
        recording = true;
    }
    return true;
}

void Performance::FollowRest()
{
    if (resting == Resting())
        return;
    resting = Resting();
    for (const auto& output : outputs)
        output->Rest(resting);
}

HRESULT Performance::InitAudio(IDirectMusic** music, IDirectSound** sound, HWND, DWORD, DWORD, DWORD,
                               DMUS_AUDIOPARAMS*)
{
    if (music || sound)
        return E_INVALIDARG;
    if (started)
        return DMUS_E_ALREADY_INITED;
    if (!OpenOutputs())
        return DMUS_E_NO_AUDIO_DEVICE;
    started = true;
    defaultPath = new AudioPath();
    lastNow = timeGetTime();
    renderedFrames = 0;
    block.resize(static_cast<std::size_t>(kBlockFrames) * kOutputChannels);
    mixer.SetGain(GainOf(0));
    AddMessageSource(this);
    return S_OK;
}

HRESULT Performance::GetDefaultAudioPath(IDirectMusicAudioPath8** audioPath)
{
    if (!audioPath)
        return E_POINTER;
    *audioPath = nullptr;
    if (!started)
        return DMUS_E_NOT_INIT;
    defaultPath->AddRef();
    *audioPath = defaultPath;
    return S_OK;
}

// The clock is 32 bits and wraps; frames count on in 64.
void Performance::RenderUntil(std::uint32_t now)
{
    std::uint64_t due = renderedFrames + static_cast<std::uint64_t>(static_cast<std::uint32_t>(now - lastNow)) *
                                             kFramesPerMillisecond;
    lastNow = now;
    if (!recording && due - renderedFrames > kMaxLateFrames)
        renderedFrames = due - kMaxLateFrames;
    while (renderedFrames < due) {
        const int frames = static_cast<int>(std::min<std::uint64_t>(kBlockFrames, due - renderedFrames));
        mixer.Render(renderedFrames, frames, block.data());
        for (const auto& output : outputs)
            output->Write(block.data(), frames);
        renderedFrames += static_cast<std::uint64_t>(frames);
    }
}

void Performance::PostDue(std::uint32_t now)
{
    if (!started)
        return;
    FollowRest();
    RenderUntil(now);
}

// The speakers' queue holds some 60 ms: rendering at least this often keeps
// it well above the level where silence has to be put in. A file takes what
// is rendered whenever it comes, and speakers that rest need nothing.
void Performance::AddToWait(WaitSet& wait)
{
    constexpr std::uint32_t kLongestRenderGap = 10;
    if (!started)
        return;
    for (const auto& output : outputs) {
        if (output->NeedsFeeding()) {
            wait.WakeBy(lastNow + kLongestRenderGap);
            return;
        }
    }
}

HRESULT Performance::PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD flags, REFERENCE_TIME,
                                   IDirectMusicSegmentState** segmentState, IUnknown*, IUnknown*)
{
    if (segmentState)
        *segmentState = nullptr;
    if (!started)
        return DMUS_E_NOT_INIT;
    auto* segment = dynamic_cast<Segment*>(source);
    if (!segment)
        return E_INVALIDARG;
    if (!segment->DownloadedTo(this))
        return DMUS_E_NOT_DOWNLOADED;
    RenderUntil(timeGetTime());
    const DWORD repeats = segment->Repeats();
    const std::uint32_t plays = repeats == DMUS_SEG_REPEAT_INFINITE ? 0 : repeats + 1;
    mixer.Play(segment->Sound(), segment->Id(), renderedFrames, plays, (flags & DMUS_SEGF_SECONDARY) == 0);
    if (segmentState)
        *segmentState = new SegmentState();
    return S_OK;
}

HRESULT Performance::SetGlobalParam(REFGUID parameter, void* data, DWORD size)
{
    if (!started)
        return DMUS_E_NOT_INIT;
    if (!data)
        return E_POINTER;
    if (parameter == GUID_PerfMasterVolume && size == sizeof(LONG)) {
        LONG volume;
        std::memcpy(&volume, data, sizeof volume);
        RenderUntil(timeGetTime());
        mixer.SetGain(GainOf(volume));
        return S_OK;
    }
    // Waves play at their own rate whatever the tempo: a valid tempo is
    // accepted and changes nothing.
    if (parameter == GUID_PerfMasterTempo && size == sizeof(float)) {
        float value;
        std::memcpy(&value, data, sizeof value);
        return value >= kTempoMin && value <= kTempoMax ? S_OK : E_INVALIDARG;
    }
    return E_INVALIDARG;
}

HRESULT Performance::Stop(IDirectMusicSegment8* source, IDirectMusicSegmentState*, MUSIC_TIME, DWORD)
{
    if (!started)
        return DMUS_E_NOT_INIT;
    if (source) {
        auto* segment = dynamic_cast<Segment*>(source);
        if (!segment)
            return E_INVALIDARG;
        StopSegment(segment->Id());
        return S_OK;
    }
    RenderUntil(timeGetTime());
    mixer.StopAll();
    return S_OK;
}

void Performance::StopSegment(std::uint64_t segmentId)
{
    if (!started)
        return;
    RenderUntil(timeGetTime());
    mixer.Stop(segmentId);
}

HRESULT Performance::CloseDown()
{
    if (!started)
        return S_OK;
    RenderUntil(timeGetTime());
    RemoveMessageSource(this);
    mixer.StopAll();
    outputs.clear();
    resting = false;
    recording = false;
    defaultPath->Release();
    defaultPath = nullptr;
    started = false;
    return S_OK;
}

} // namespace platform::sound
