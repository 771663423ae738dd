/*
 * Passes each presented frame to the outputs the options ask for, then to the backend.
 * PresentFrame drives it all on the calling thread: a PNG per frame, the contact sheet and the
 * recorder each get the same pixels before the window does. The sheet and the once-only flags live
 * in one shared state, and the sheet is written out on request or at exit.
 */
#include "platform/render/FrameOutput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/record/Recorder.h"
#include "platform/render/ContactSheet.h"
#include "platform/render/PngFile.h"
#include "platform/runtime.h"

namespace platform::render {

namespace {

struct Outputs {
    ContactSheet sheet;
    bool sheetAtExit = false;
    bool dumpFailed = false;
};

Outputs& State() {
    static Outputs outputs;
    return outputs;
}

std::string DumpPath(const std::string& dir, long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", frame);
    return (std::filesystem::path(dir) / name).string();
}

// A dump that cannot be written is said once, not every frame.
void DumpFrame(const std::string& dir, long frame, const std::uint32_t* pixels, int width, int height, int pitch) {
    Outputs& out = State();
    std::error_code ignored;
    // The error is dropped because a missing directory shows up as a failed write just below.
    std::filesystem::create_directories(dir, ignored);
    std::string path = DumpPath(dir, frame);
    // Later frames are still tried after a failure; only the message is held back.
    if (!WritePng(path, pixels, width, height, pitch) && !out.dumpFailed) {
        out.dumpFailed = true;
        std::fprintf(stderr, "quorin: cannot write %s\n", path.c_str());
    }
}

void WriteSheetAtExit() { WriteContactSheet(); }

void AddToSheet(long frame, const std::uint32_t* pixels, int width, int height, int pitch) {
    Outputs& out = State();
    if (!out.sheet.Started()) {
        out.sheet.Start(width, height);
        if (!out.sheetAtExit) {
            out.sheetAtExit = true;
            // Registered after State() has built its static, so the handler runs before that
            // static is destroyed.
            std::atexit(WriteSheetAtExit);
        }
    }
    out.sheet.Add(frame, pixels, pitch);
}

} // namespace

void PresentFrame(HWND window, const std::uint32_t* pixels, int width, int height, int pitchBytes, int interval) {
    const RuntimeOptions& options = Options();
    long frame = FrameIndex();
    if (pixels && !options.dumpDir.empty()) DumpFrame(options.dumpDir, frame, pixels, width, height, pitchBytes);
    if (pixels && !options.sheetFile.empty()) AddToSheet(frame, pixels, width, height, pitchBytes);
    if (pixels && !options.recordFile.empty()) record::AddFrame(pixels, width, height, pitchBytes);
    // Runs even when `pixels` is null; only the file outputs and the recorder need an image.
    CurrentBackend().Present(window, pixels, width, height, pitchBytes, interval);
}

bool WriteContactSheet() {
    const std::string& path = Options().sheetFile;
    // An unstarted sheet returns here, without creating a file or printing an error.
    if (path.empty() || !State().sheet.Started()) return false;
    if (State().sheet.Write(path)) return true;
    std::fprintf(stderr, "quorin: cannot write %s\n", path.c_str());
    return false;
}

} // namespace platform::render
