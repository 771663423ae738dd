/*
 * Follows sound from a simulated microphone through window messages into the capture's two
 * buffers. WaveCapture opens the device for a window; each filled buffer arrives there as a
 * message, the window's onBlock callback passes it to HandleBlock, and that copies it to the
 * caller's samples, keeps it in the VoiceMemory when listening, and gives the buffer back to the
 * device. Pumping messages up to a clock time drives all of this, so a test sets its voice and
 * callback before it pumps. Other tests cover refused devices, reset and repeated closing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/VoiceMemory.h"
#include "audio/WaveCapture.h"
#include "platform/core/clock.h"
#include "platform/faults.h"
#include "platform/runtime.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/HeadlessRuntime.h"

namespace {

constexpr int kBlockSamples = 8000;

// A voice whose sample i is (i % 30000) + 1: every block of the stream is
// told apart by its first sample.
std::vector<std::int16_t> RampVoice(int length)
{
    std::vector<std::int16_t> voice(static_cast<std::size_t>(length));
    // Adding 1 keeps zero out of the voice, so a cleared buffer cannot pass for recorded sound.
    // Block 1 starts with 8001; block 4 starts at sample 32000, which has wrapped, with 2001.
    for (int i = 0; i < length; ++i)
        voice[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 30000 + 1);
    return voice;
}

class WaveCaptureTest : public testsupport::HeadlessRuntime {
protected:
    // The window must exist before a test opens the capture, since the device posts its blocks to
    // that handle.
    void SetUp() override
    {
        HeadlessRuntime::SetUp();
        ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 640, 480));
    }

    // The file microphone plays a ramp at 160000 Hz from the start.
    void UseRampVoice(int length)
    {
        WriteFile("voice.wav", audiotest::PcmWav(160000, 1, 16, RampVoice(length)));
        platform::Options().voiceFile = ScratchDirectory() + "/voice.wav";
        platform::Options().voiceStart = 0.0;
    }

    audiotest::CaptureWindow window;
    WaveCapture capture;
    VoiceMemory memory;
    std::vector<short> samples = std::vector<short>(16000, 0);
};

} // namespace

TEST_F(WaveCaptureTest, ConstructorFillsTheFormatAndBothHeaders)
{
    EXPECT_EQ(capture.format.nSamplesPerSec, 160000u);
    EXPECT_EQ(capture.format.nAvgBytesPerSec, 320000u);
    EXPECT_EQ(capture.format.nBlockAlign, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(capture.headers[i].lpData, reinterpret_cast<char*>(capture.buffers[i]));
        // The length is in bytes: 16000 bytes are 8000 samples of 2 bytes, or 50 ms at this rate.
        EXPECT_EQ(capture.headers[i].dwBufferLength, 16000u);
        EXPECT_EQ(capture.headers[i].dwLoops, 1u);
        EXPECT_EQ(capture.headers[i].dwFlags, 0u);
    }
}

TEST_F(WaveCaptureTest, HeaderNotBothDoneAndPreparedChangesNothing)
{
    capture.Open(window.hwnd);
    // HandleBlock needs both flags at once, so each is tried alone and then neither. Listening is
    // on, so an empty memory means that the flags stopped the block and not the listening switch.
    for (DWORD flags : {WHDR_DONE, WHDR_PREPARED, DWORD{0}}) {
        WAVEHDR header{};
        // A filled block, so that a wrong copy would show in the zeroed samples.
        std::vector<short> block(8000, 1234);
        header.lpData = reinterpret_cast<char*>(block.data());
        header.dwBufferLength = 16000;
        header.dwFlags = flags;
        capture.HandleBlock(&header, samples.data(), memory, true);
        EXPECT_EQ(header.dwFlags, flags) << "the header was given back";
        EXPECT_EQ(samples[0], 0) << "the World's samples changed";
        EXPECT_EQ(memory.size(), 0);
    }
}

TEST_F(WaveCaptureTest, BlocksReachTheSamplesAndGoBackToTheDevice)
{
    UseRampVoice(160000);
    capture.Open(window.hwnd);
    int handled = 0;
    window.onBlock = [&](HWAVEIN device, WAVEHDR* header) {
        EXPECT_EQ(device, capture.device);
        EXPECT_EQ(header->dwBytesRecorded, 16000u);
        capture.HandleBlock(header, samples.data(), memory, false);
        // The queue flag must be set again by the time HandleBlock returns. With only two buffers,
        // keeping them back would soon leave the device with nothing to record into.
        EXPECT_TRUE(header->dwFlags & WHDR_INQUEUE) << "the header went back to the device";
        ++handled;
    };
    // The argument is a point on the clock, not a duration, which is why tests that start later
    // add timeGetTime().
    audiotest::PumpUntil(500);
    EXPECT_EQ(handled, 10) << "one block per 50 ms";
    EXPECT_EQ(memory.size(), 0) << "not listening: the memory keeps its size";
    // The tenth block starts at sample 72000, and 72000 % 30000 + 1 is 12001.
    EXPECT_EQ(samples[0], (9 * kBlockSamples) % 30000 + 1) << "the latest block is in the samples";
}

TEST_F(WaveCaptureTest, TwentyListeningBlocksAreKeptInOrder)
{
    UseRampVoice(160000);
    capture.Open(window.hwnd);
    int blocks = 0;
    window.onBlock = [&](HWAVEIN, WAVEHDR* header) {
        // The count is read before it is raised, so blocks 0 to 19 are listened to, exactly the
        // one second of voice, and the last four of the 24 are handled but not kept.
        capture.HandleBlock(header, samples.data(), memory, blocks < 20);
        ++blocks;
    };
    audiotest::PumpUntil(1200);
    ASSERT_EQ(blocks, 24);
    ASSERT_EQ(memory.size(), 20);
    for (int i = 0; i < 20; ++i) {
        // Later blocks have reused the two capture buffers by now, so right values here mean that
        // the memory holds copies of its own.
        const short* block = static_cast<const short*>(memory[i]);
        EXPECT_EQ(block[0], (i * kBlockSamples) % 30000 + 1) << i;
        // The far end is checked too, as it can lie past a wrap: block 3 starts with 24001 and
        // ends with 2000.
        EXPECT_EQ(block[kBlockSamples - 1], (i * kBlockSamples + kBlockSamples - 1) % 30000 + 1) << i;
    }
}

TEST_F(WaveCaptureTest, CloseFreesTheBuffersClosesTheDeviceAndStopsTheBlocks)
{
    capture.Open(window.hwnd);
    // Close sets the capture's own handle to null, so a copy is taken to show that the old handle
    // has become invalid.
    const HWAVEIN device = capture.device;
    ASSERT_NE(device, nullptr);
    int handled = 0;
    window.onBlock = [&](HWAVEIN, WAVEHDR*) { ++handled; };
    capture.Close();
    EXPECT_EQ(capture.buffers[0], nullptr);
    EXPECT_EQ(capture.buffers[1], nullptr);
    EXPECT_EQ(capture.device, nullptr);
    EXPECT_EQ(waveInStart(device), MMSYSERR_INVALHANDLE) << "the device is closed";
    audiotest::PumpUntil(300);
    EXPECT_EQ(handled, 0);
    // A second close finds null buffers and a null device and must do nothing.
    capture.Close();
}

TEST_F(WaveCaptureTest, NoMicrophoneWarnsOnceAndTheProgramRunsOn)
{
    platform::faults::Scoped refused("waveIn.Open");
    testing::internal::CaptureStderr();
    capture.Open(window.hwnd);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(capture.device, nullptr);
    EXPECT_NE(warning.find("warning: no microphone"), std::string::npos) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
    int handled = 0;
    window.onBlock = [&](HWAVEIN, WAVEHDR*) { ++handled; };
    audiotest::PumpUntil(200);
    EXPECT_EQ(handled, 0);
    // The buffers exist from construction, with or without a device, so Close has to free them
    // even when opening failed.
    capture.Close();
    EXPECT_EQ(capture.buffers[0], nullptr);
}

TEST_F(WaveCaptureTest, ResetReturnsTheBuffersWithoutPostingThem)
{
    capture.Open(window.hwnd);
    int handled = 0;
    window.onBlock = [&](HWAVEIN, WAVEHDR*) { ++handled; };
    EXPECT_EQ(waveInReset(capture.device), MMSYSERR_NOERROR);
    for (const WAVEHDR& header : capture.headers)
        EXPECT_EQ(header.dwFlags, WHDR_DONE | WHDR_PREPARED);
    audiotest::PumpUntil(300);
    EXPECT_EQ(handled, 0);
}

// A block posted but not yet dispatched when the device is reset is dropped
// with the rest: nothing of the device is dispatched after the reset.
TEST_F(WaveCaptureTest, ABlockPostedBeforeResetIsNeverDispatched)
{
    UseRampVoice(160000);
    capture.Open(window.hwnd);
    int handled = 0;
    window.onBlock = [&](HWAVEIN, WAVEHDR*) { ++handled; };
    MSG msg;
    // Leaves the first block message in the queue and dispatches others until it shows up. The
    // second condition is needed because PeekMessage can return WM_QUIT whatever the filter asks
    // for.
    while (!PeekMessageA(&msg, nullptr, MM_WIM_DATA, MM_WIM_DATA, PM_NOREMOVE) || msg.message != MM_WIM_DATA) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    EXPECT_EQ(waveInReset(capture.device), MMSYSERR_NOERROR);
    // The loop above took an unknown share of the clock, so the wait is counted from now.
    audiotest::PumpUntil(timeGetTime() + 300);
    EXPECT_EQ(handled, 0);
}

TEST_F(WaveCaptureTest, StopResetAndCloseAreHarmlessOnADeviceThatNeverOpened)
{
    EXPECT_EQ(waveInStop(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(nullptr), MMSYSERR_INVALHANDLE);
    capture.Close();
    capture.Close();
    // The buffers were freed by the first close although no device was ever opened.
    EXPECT_EQ(capture.buffers[0], nullptr);
}

// With a window and a voice file, the file plays on the real clock in place
// of the microphone.
TEST_F(WaveCaptureTest, AVoiceFileStandsInForTheMicrophoneOnTheRealClock)
{
    UseRampVoice(160000);
    platform::Options().headless = false;
    platform::clock::UseRealClock();
    capture.Open(window.hwnd);
    ASSERT_NE(capture.device, nullptr);
    std::vector<short> firsts;
    window.onBlock = [&](HWAVEIN, WAVEHDR* header) {
        // The sample is read before HandleBlock, which hands the buffer back to the device to be
        // filled again.
        firsts.push_back(reinterpret_cast<const short*>(header->lpData)[0]);
        capture.HandleBlock(header, samples.data(), memory, false);
    };
    audiotest::PumpUntil(timeGetTime() + 200);
    ASSERT_FALSE(firsts.empty());
    // The file's timeline starts when the device opens and runs on while no
    // buffer is queued, so on a busy machine the first block may begin a few
    // milliseconds into the file; from there the blocks follow each other.
    const int start = firsts[0] - 1;
    // At 160000 Hz a millisecond holds 160 samples, so 20 ms are 3200.
    EXPECT_LT(start, 160 * 20) << "more than 20 ms of the voice went by before the first block";
    for (std::size_t i = 0; i < firsts.size(); ++i)
        EXPECT_EQ(firsts[i], (start + static_cast<int>(i) * kBlockSamples) % 30000 + 1) << i;
}
