// DirectMusic: a performance that plays segments loaded from WAV files, one
// primary segment at a time, under a master volume; and the loader that
// reads them. Narrow names pass through the text conversion below.
#pragma once

#include <cstdint>

#include "platform/base.h"
#include "platform/com.h"

using WCHAR = wchar_t;
using MUSIC_TIME = LONG;
using REFERENCE_TIME = std::int64_t;

// Text conversion. The code page is the identity on bytes, so a name comes
// back from wide characters exactly as it went in, whatever its encoding.
constexpr UINT CP_ACP = 0;
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int textLength, WCHAR* wide, int wideLength);

struct IDirectMusic;
struct IDirectSound;
struct DMUS_AUDIOPARAMS;

struct IDirectMusicSegmentState : IUnknown {};

struct IDirectMusicAudioPath8 : IUnknown {};

struct IDirectMusicSegment8 : IUnknown {
    virtual HRESULT GetLength(MUSIC_TIME* length) = 0;
    virtual HRESULT SetRepeats(DWORD repeats) = 0;
    // Makes the segment playable on (and removes it from) a performance.
    virtual HRESULT Download(IUnknown* performance) = 0;
    virtual HRESULT Unload(IUnknown* performance) = 0;
};

struct IDirectMusicPerformance8 : IUnknown {
    virtual HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND window, DWORD defaultPathType,
                              DWORD performanceChannels, DWORD flags, DMUS_AUDIOPARAMS* parameters) = 0;
    virtual HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8** audioPath) = 0;
    virtual HRESULT PlaySegmentEx(IUnknown* source, WCHAR* segmentName, IUnknown* transition, DWORD flags,
                                  REFERENCE_TIME startTime, IDirectMusicSegmentState** segmentState, IUnknown* from,
                                  IUnknown* audioPath) = 0;
    virtual HRESULT SetGlobalParam(REFGUID parameter, void* data, DWORD size) = 0;
    // Stops `segment` at once, or everything playing when it is null; the
    // state, time and flags are not used.
    virtual HRESULT Stop(IDirectMusicSegment8* segment, IDirectMusicSegmentState* segmentState, MUSIC_TIME time,
                         DWORD flags) = 0;
    virtual HRESULT CloseDown() = 0;
};

struct IDirectMusicLoader8 : IUnknown {
    virtual HRESULT SetSearchDirectory(REFGUID classId, WCHAR* path, BOOL clear) = 0;
    virtual HRESULT CollectGarbage() = 0;
    virtual HRESULT ClearCache(REFGUID classId) = 0;
    virtual HRESULT ReleaseObjectByUnknown(IUnknown* object) = 0;
    virtual HRESULT LoadObjectFromFile(REFGUID classId, REFIID interfaceId, WCHAR* path, void** object) = 0;
};

extern const CLSID CLSID_DirectMusicPerformance;
extern const CLSID CLSID_DirectMusicLoader;
extern const CLSID CLSID_DirectMusicSegment;
extern const CLSID CLSID_DirectSoundWave;
extern const IID IID_IDirectMusicPerformance8;
extern const IID IID_IDirectMusicLoader8;
extern const IID IID_IDirectMusicSegment8;
extern const GUID GUID_DirectMusicAllTypes;
extern const GUID GUID_PerfMasterTempo;
extern const GUID GUID_PerfMasterVolume;

constexpr DWORD DMUS_APATH_SHARED_STEREOPLUSREVERB = 1;
constexpr DWORD DMUS_AUDIOF_ALL = 63;
constexpr DWORD DMUS_SEGF_SECONDARY = 0x80;
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFFu;

constexpr HRESULT DMUS_E_NOT_INIT = static_cast<HRESULT>(0x88781201u);
constexpr HRESULT DMUS_E_ALREADY_INITED = static_cast<HRESULT>(0x88781202u);
constexpr HRESULT DMUS_E_NO_AUDIO_DEVICE = static_cast<HRESULT>(0x88781203u);
constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = static_cast<HRESULT>(0x88781204u);
constexpr HRESULT DMUS_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x88781205u);
constexpr HRESULT DMUS_E_NOT_DOWNLOADED = static_cast<HRESULT>(0x88781206u);
