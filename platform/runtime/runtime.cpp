/*
 * Holds the state of the run in static variables that the functions below set and read.
 * NoteFrameBegun records the rhythm of the frames and ends a hold, NextFrameExpected turns both
 * into a time to wait for, and NoteFrameEnded moves the frame number on. The other functions keep
 * plain flags and the last failure, and ResetRunState puts it all back.
 */
#include "platform/runtime.h"

#include "platform/log.h"
#include "platform/log/progress.h"

namespace platform {
namespace {

long frameIndex = 0;
// The beginnings of frames seen, for when the next one is expected.
struct FrameRhythm {
    long begun = 0;
    std::uint32_t lastBegin = 0;
    std::uint32_t shortestGap = 0;
};
FrameRhythm rhythm;
bool framesHeld = false;
std::uint32_t framesHeldUntil = 0;
bool resting = false;
std::string lastFailure;
bool outputFailed = false;

} // namespace

RuntimeOptions& Options()
{
    static RuntimeOptions options;
    return options;
}

long FrameIndex()
{
    return frameIndex;
}

std::uint32_t NextFrameExpected(std::uint32_t now)
{
    // The signed difference keeps the order right when the 32-bit clock wraps: a hold until 5,
    // asked at 0xFFFFFFFE, is 7 ahead.
    if (framesHeld && static_cast<std::int32_t>(framesHeldUntil - now) > 0)
        return framesHeldUntil;
    if (rhythm.begun < 2)
        return now + 1;
    // Beginnings at 100, 116 and 133 leave a shortest gap of 16, so the next is expected at 148.
    const std::uint32_t expected = rhythm.lastBegin + rhythm.shortestGap - 1;
    return static_cast<std::int32_t>(expected - now) > 0 ? expected : now + 1;
}

void NoteFrameBegun(std::uint32_t now)
{
    framesHeld = false;
    const std::uint32_t gap = now - rhythm.lastBegin;
    // The second beginning sets the gap outright, since no gap is below the initial 0.
    if (rhythm.begun == 1 || (rhythm.begun > 1 && gap < rhythm.shortestGap))
        rhythm.shortestGap = gap;
    rhythm.lastBegin = now;
    ++rhythm.begun;
}

void NoteFrameEnded()
{
    ++frameIndex;
}

void HoldFramesUntil(std::uint32_t time)
{
    framesHeld = true;
    framesHeldUntil = time;
}

void SetResting(bool rest)
{
    resting = rest;
}

bool Resting()
{
    return resting;
}

void NoteFailure(const std::string& text)
{
    lastFailure = text;
}

const std::string& LastFailure()
{
    return lastFailure;
}

void ClearFailure()
{
    lastFailure.clear();
}

void NoteOutputFailure(const std::string& file, const std::string& reason)
{
    outputFailed = true;
    progress::Clear();
    log::Failure("cannot write %s: %s", file.c_str(), reason.c_str());
}

bool OutputFailed()
{
    return outputFailed;
}

void ResetRunState()
{
    Options() = RuntimeOptions{};
    frameIndex = 0;
    rhythm = FrameRhythm{};
    framesHeld = false;
    resting = false;
    lastFailure.clear();
    outputFailed = false;
}

} // namespace platform
