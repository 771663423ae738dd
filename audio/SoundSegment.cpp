/*
 * Loads a sound file as a segment, downloads it to the performance and plays it. Load must succeed
 * before Play. The performance and loader are borrowed without adding a reference, so both must
 * still be alive when the destructor calls them.
 */
#include "audio/SoundSegment.h"

namespace {

constexpr int kPathLength = 260;

} // namespace

SoundSegment::SoundSegment() : segment(nullptr), length(0), performance(nullptr), loader(nullptr) {}

SoundSegment::~SoundSegment()
{
    // The loader drops its own hold on the segment first. Unload needs the performance, so that
    // pointer is cleared only afterwards.
    if (segment) {
        if (loader)
            loader->ReleaseObjectByUnknown(segment);
        segment->Unload(performance);
        performance = nullptr;
        segment->Release();
        segment = nullptr;
    }
}

bool SoundSegment::Load(IDirectMusicPerformance8* targetPerformance, IDirectMusicLoader8* segmentLoader,
                        const char* path)
{
    performance = targetPerformance;
    loader = segmentLoader;
    if (!loader)
        return false;
    loader->CollectGarbage();
    WCHAR widePath[kPathLength] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, kPathLength);
    if (FAILED(loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, widePath,
                                          reinterpret_cast<void**>(&segment))))
        return false;
    if (FAILED(segment->GetLength(&length)))
        return false;
    return SUCCEEDED(segment->Download(performance));
}

bool SoundSegment::Play(bool primary, bool loop)
{
    if (!segment)
        return false;
    // A repeat count of 0 plays the segment once.
    if (FAILED(segment->SetRepeats(loop ? DMUS_SEG_REPEAT_INFINITE : 0)))
        return false;
    IDirectMusicSegmentState* state = nullptr;
    if (FAILED(performance->PlaySegmentEx(segment, nullptr, nullptr, primary ? 0 : DMUS_SEGF_SECONDARY, 0, &state,
                                          nullptr, nullptr)))
        return false;
    // Playback goes on without this reference, so it is given back at once.
    if (state)
        state->Release();
    return true;
}

bool SoundSegment::SetVolume(LONG hundredthsDb)
{
    if (!performance)
        return false;
    // Global to the performance, so other segments playing on it change too.
    return SUCCEEDED(performance->SetGlobalParam(GUID_PerfMasterVolume, &hundredthsDb, sizeof hundredthsDb));
}
