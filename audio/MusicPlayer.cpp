#include "audio/MusicPlayer.h"

#include "platform/kernel.h"

namespace {

constexpr DWORD kInProcess = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD kPerformanceChannels = 64;
constexpr int kPathLength = 260;

} // namespace

MusicPlayer::MusicPlayer() : performance(nullptr), audioPath(nullptr), loader(nullptr) {}

MusicPlayer::~MusicPlayer()
{
    Release();
}

// Each failed step ends Init; what was made so far stays for Release.
bool MusicPlayer::Init(HWND hwnd)
{
    if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, kInProcess, IID_IDirectMusicPerformance8,
                                reinterpret_cast<void**>(&performance))))
        return false;
    if (FAILED(performance->InitAudio(nullptr, nullptr, hwnd, DMUS_APATH_SHARED_STEREOPLUSREVERB,
                                      kPerformanceChannels, DMUS_AUDIOF_ALL, nullptr)))
        return false;
    if (FAILED(performance->GetDefaultAudioPath(&audioPath)))
        return false;
    if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, kInProcess, IID_IDirectMusicLoader8,
                                reinterpret_cast<void**>(&loader))))
        return false;
    char directory[kPathLength];
    const DWORD length = GetCurrentDirectoryA(kPathLength, directory);
    if (length == 0 || length > kPathLength)
        return false;
    WCHAR wideDirectory[kPathLength] = {};
    MultiByteToWideChar(CP_ACP, 0, directory, -1, wideDirectory, kPathLength);
    loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideDirectory, FALSE);
    float tempo = 1.0f;
    return SUCCEEDED(performance->SetGlobalParam(GUID_PerfMasterTempo, &tempo, sizeof tempo));
}

void MusicPlayer::Release()
{
    if (loader) {
        loader->Release();
        loader = nullptr;
    }
    if (audioPath) {
        audioPath->Release();
        audioPath = nullptr;
    }
    if (performance) {
        performance->CloseDown();
        performance->Release();
        performance = nullptr;
    }
}
