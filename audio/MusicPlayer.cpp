/*
 * Brings up DirectMusic in three steps, the performance, its default audio path and a loader that
 * searches the working directory, and takes them down again. The three interface pointers are the
 * only state: null means not made, which lets Release clean up after an Init that stopped halfway.
 * COM must be initialised on the thread before Init, and a second Init needs a Release first,
 * since it overwrites the pointers.
 */
#include "audio/MusicPlayer.h"

#include <string>

#include "platform/kernel.h"
#include "platform/runtime.h"

namespace {

constexpr DWORD kInProcess = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD kPerformanceChannels = 64;
constexpr int kPathLength = 260;

// The start-up line says why; the caller names the step.
bool Fail(const std::string& reason)
{
    platform::NoteFailure(reason);
    return false;
}

// Why the working directory cannot be the loader's search directory: it has
// no name to give, or one too long for the loader's path.
std::string WorkingDirectoryProblem(DWORD length)
{
    char path[4096];
    if (length == 0 || length > sizeof path || GetCurrentDirectoryA(sizeof path, path) == 0)
        return "the working directory cannot be read";
    // A length that did not fit counts the terminator, hence the - 1: a return of 301 is reported
    // as 300 characters, more than the 259.
    return "the working directory " + std::string(path) + " is " + std::to_string(length - 1) +
           " characters long, more than the " + std::to_string(kPathLength - 1) + " the sound loader takes";
}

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
    // On success the length leaves out the terminator; above kPathLength it is the size needed,
    // and `directory` holds no usable path.
    if (length == 0 || length > kPathLength)
        return Fail(WorkingDirectoryProblem(length));
    WCHAR wideDirectory[kPathLength] = {};
    MultiByteToWideChar(CP_ACP, 0, directory, -1, wideDirectory, kPathLength);
    if (FAILED(loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideDirectory, FALSE)))
        return Fail(std::string("the sound loader refused the working directory ") + directory +
                    " as its search directory");
    // A master tempo of 1 leaves the music's own speed unchanged; failure here fails Init too.
    float tempo = 1.0f;
    return SUCCEEDED(performance->SetGlobalParam(GUID_PerfMasterTempo, &tempo, sizeof tempo));
}

void MusicPlayer::StopAll()
{
    // Null segment and state with time 0 stop everything playing at once.
    if (performance)
        performance->Stop(nullptr, nullptr, 0, 0);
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
        // CloseDown must come before the performance's last reference goes.
        performance->CloseDown();
        performance->Release();
        performance = nullptr;
    }
}
