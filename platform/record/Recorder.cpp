#include "platform/record/Recorder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/faults.h"
#include "platform/log.h"
#include "platform/multimedia.h"
#include "platform/record/Module.h"
#include "platform/runtime.h"
#include "platform/sound/dmusic/Output.h"

namespace platform::record {
namespace {

const Module* module = nullptr;
bool moduleTried = false;
bool recording = false;
bool startTried = false;
unsigned generation = 0; // of the recording running now, so that a tap of an earlier one stays silent

void HostInfo(const char* text)
{
    log::Info("%s", text);
}

void HostOutputFailure(const char* file, const char* reason)
{
    NoteOutputFailure(file, reason);
}

bool HostFaultActive(const char* point, long* code)
{
    return faults::Active(point, code);
}

const Host kHost = {HostInfo, HostOutputFailure, HostFaultActive};

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

// Beside the program first (a build, or a copy with its module), then where
// an installation keeps its private libraries.
std::vector<std::string> ModuleFolders()
{
    const std::filesystem::path folder = ProgramFolder();
    return {folder.string(), (folder / QUORIN_RECORD_MODULE_FOLDER).lexically_normal().string()};
}

const Module* OpenModule(std::string* problem)
{
    const std::vector<std::string> folders = ModuleFolders();
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + kModuleFile;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            *problem = std::string("the recorder cannot be loaded (FFmpeg's libraries are needed for --record): ") +
                       dlerror();
            return nullptr;
        }
        auto* entry = reinterpret_cast<const Module* (*)()>(dlsym(library, "QuorinRecordModule"));
        const Module* found = entry ? entry() : nullptr;
        if (!found || found->interface != kModuleInterface) {
            *problem = "the recorder " + path + " belongs to another build of the program";
            dlclose(library);
            return nullptr;
        }
        return found;
    }
    *problem = "the recorder is not installed: no " + std::string(kModuleFile) + " in " + folders[0] + "/ or " +
               folders[1] + "/";
    return nullptr;
}

// The module for this run's recording, opened once; a module that cannot be
// had is told then.
bool HaveModule()
{
    if (module || moduleTried || Options().recordFile.empty())
        return module != nullptr;
    moduleTried = true;
    std::string problem;
    module = OpenModule(&problem);
    if (!module)
        NoteOutputFailure(Options().recordFile, problem);
    return module != nullptr;
}

// The recording of this run, started on first use: false when none was asked
// for or it could not start.
bool Recording()
{
    if (recording || startTried || Options().recordFile.empty())
        return recording;
    startTried = true;
    if (!HaveModule())
        return false;
    const RuntimeOptions& options = Options();
    recording = module->Start(&kHost, options.recordFile.c_str(), options.recordWidth, options.recordHeight);
    if (recording)
        ++generation;
    return recording;
}

bool Waits()
{
    return clock::IsSimulated();
}

// The mixer's output into the recording that was running when it opened.
class SoundTap : public sound::Output {
public:
    SoundTap() : start(timeGetTime()), tapGeneration(generation) {}

    void Write(const std::int16_t* frames, int count) override
    {
        if (!recording || generation != tapGeneration)
            return;
        module->AddSound(start, written, frames, count, Waits());
        written += count;
    }

private:
    std::uint32_t start;
    unsigned tapGeneration;
    std::int64_t written = 0;
};

} // namespace

void UseModule(const Module* given)
{
    module = given;
}

void Open()
{
    HaveModule();
}

void AddFrame(const std::uint32_t* pixels, int width, int height, int pitchBytes)
{
    if (Recording())
        module->AddFrame(pixels, width, height, pitchBytes, timeGetTime(), Waits());
}

std::unique_ptr<sound::Output> OpenSoundTap()
{
    if (!Recording())
        return nullptr;
    return std::make_unique<SoundTap>();
}

void Finish()
{
    if (recording)
        module->Finish();
    recording = false;
    startTried = false;
    moduleTried = false;
}

} // namespace platform::record
