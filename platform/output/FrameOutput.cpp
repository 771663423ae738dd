#include "platform/output/FrameOutput.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/output/ContactSheet.h"
#include "platform/output/DumpWriter.h"
#include "platform/output/LiveFrame.h"
#include "platform/record/Recorder.h"
#include "platform/runtime.h"

namespace platform::render {

namespace {

// Encoding a frame takes about 3 ms; four encoders keep up with frames
// made in under a millisecond, more only wait for them.
constexpr int kMostDumpWorkers = 4;

struct Outputs {
    ContactSheet sheet;
    DumpWriter dump;
    bool dumpStopped = false;
};

Outputs& State()
{
    static Outputs outputs;
    return outputs;
}

int DumpWorkers()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostDumpWorkers);
}

void StopDump(const std::string& file, const std::string& reason)
{
    State().dumpStopped = true;
    NoteOutputFailure(file, reason);
}

// The folder is made once, with the first frame; a frame of another size
// (after a device reset) starts the writer again for its size.
bool ReadyToDump(const std::string& dir, int width, int height)
{
    Outputs& out = State();
    if (out.dumpStopped)
        return false;
    if (!out.dump.Started()) {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error) {
            StopDump(dir, "cannot make the folder (" + error.message() + ")");
            return false;
        }
    }
    if (!out.dump.Started() || out.dump.Width() != width || out.dump.Height() != height)
        out.dump.Start(dir, width, height, DumpWorkers());
    return true;
}

// A file that cannot be written stops the dump: one line, not one per frame.
void CheckDump()
{
    Outputs& out = State();
    std::string file, reason;
    if (!out.dumpStopped && out.dump.Failed(&file, &reason))
        StopDump(file, reason);
}

void DumpFrame(const std::string& dir, long frame, const std::uint32_t* pixels, int width, int height, int pitch)
{
    CheckDump();
    if (ReadyToDump(dir, width, height))
        State().dump.Submit(frame, pixels, pitch);
}

void AddToSheet(long frame, const std::uint32_t* pixels, int width, int height, int pitch)
{
    Outputs& out = State();
    if (!out.sheet.Started())
        out.sheet.Start(width, height);
    out.sheet.Add(frame, pixels, pitch);
}

void WriteSheet(const std::string& path)
{
    std::string reason;
    if (State().sheet.Started() && !State().sheet.Write(path, &reason))
        NoteOutputFailure(path, reason);
}

} // namespace

void PresentFrame(HWND window, const std::uint32_t* pixels, int width, int height, int pitchBytes, int interval)
{
    const RuntimeOptions& options = Options();
    long frame = FrameIndex();
    if (pixels && !options.dumpDir.empty())
        DumpFrame(options.dumpDir, frame, pixels, width, height, pitchBytes);
    if (pixels && !options.sheetFile.empty())
        AddToSheet(frame, pixels, width, height, pitchBytes);
    if (pixels && !options.recordFile.empty())
        record::AddFrame(pixels, width, height, pitchBytes);
    OfferLiveFrame(pixels, width, height, pitchBytes);
    CurrentBackend().Present(window, pixels, width, height, pitchBytes, interval);
}

void FinishFrameOutputs()
{
    Outputs& out = State();
    out.dump.Finish();
    CheckDump();
    if (!Options().sheetFile.empty())
        WriteSheet(Options().sheetFile);
    out.sheet = ContactSheet{};
    out.dumpStopped = false;
}

} // namespace platform::render
