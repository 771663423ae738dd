// The real capture path: SDL's pulseaudio driver reading a sound server's
// pipe sources. Each test starts a private server of its own; they run
// wherever PulseAudio is installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "audio/VoiceMemory.h"
#include "audio/WaveCapture.h"
#include "platform/core/clock.h"
#include "platform/runtime.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/PulseServer.h"
#include "tests/support/HeadlessRuntime.h"

namespace {

constexpr int kSourceRate = 48000;
constexpr double kToneAmplitude = 10000.0;

// Writes a sine into a pipe source in real time, 10 ms at a time, while
// `feeding` holds. When the source goes away (its module unloaded) the
// FIFO is opened again once it is back.
class Feeder {
public:
    Feeder(std::string fifo, double hz) : path(std::move(fifo)), frequency(hz), thread([this] { Run(); }) {}
    ~Feeder()
    {
        Stop();
        if (fd >= 0)
            close(fd);
    }
    void Stop()
    {
        feeding = false;
        if (thread.joinable())
            thread.join();
    }

private:
    // Never waiting: a source nobody listens to stops reading, and a full
    // FIFO drops the chunk, as a microphone's driver drops what nobody takes.
    void Open() { fd = open(path.c_str(), O_WRONLY | O_NONBLOCK); }

    void Run()
    {
        std::vector<std::int16_t> chunk(kSourceRate / 100);
        auto due = std::chrono::steady_clock::now();
        std::uint64_t n = 0;
        while (feeding) {
            for (auto& sample : chunk)
                sample = static_cast<std::int16_t>(std::lround(
                    kToneAmplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(n++) / kSourceRate)));
            if (fd < 0)
                Open();
            if (fd >= 0 && write(fd, chunk.data(), chunk.size() * sizeof(std::int16_t)) < 0 && errno != EAGAIN) {
                close(fd);
                fd = -1;
            }
            due += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(due);
        }
    }

    std::string path;
    double frequency;
    int fd = -1;
    std::atomic<bool> feeding{true};
    std::thread thread;
};

struct Heard {
    double rms = 0.0;
    int risingEdges = 0; // in half a second
};

// The last ten blocks (half a second) of what the voice memory holds.
Heard LastHalfSecond(VoiceMemory& memory)
{
    Heard heard;
    if (memory.size() < 10)
        return heard;
    std::vector<short> tail;
    for (int b = memory.size() - 10; b < memory.size(); ++b) {
        const short* block = static_cast<const short*>(memory[b]);
        tail.insert(tail.end(), block, block + 8000);
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        sum += static_cast<double>(tail[i]) * tail[i];
        if (i > 0 && tail[i - 1] < 0 && tail[i] >= 0)
            ++heard.risingEdges;
    }
    heard.rms = std::sqrt(sum / static_cast<double>(tail.size()));
    return heard;
}

class PulseCaptureTest : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(audiotest::PulseServer::Installed()) << "PulseAudio is not installed (tools/install-deps.sh)";
        // A source that goes away closes the FIFO under its feeder.
        std::signal(SIGPIPE, SIG_IGN);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        HeadlessRuntime::SetUp();
        // The real microphone on the real clock.
        UseSdlSoundDevices();
        platform::clock::UseRealClock();
        ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 640, 480));
        window.onBlock = [this](HWAVEIN, WAVEHDR* header) {
            EXPECT_EQ(header->dwBytesRecorded, 16000u);
            capture.HandleBlock(header, samples.data(), memory, true);
        };
    }

    void TearDown() override
    {
        capture.Close();
        HeadlessRuntime::TearDown();
        server.Stop();
    }

    audiotest::PulseServer server;
    audiotest::CaptureWindow window;
    WaveCapture capture;
    VoiceMemory memory;
    std::vector<short> samples = std::vector<short>(16000, 0);
};

} // namespace

TEST_F(PulseCaptureTest, AToneFedToTheServerArrivesAt160000SamplesPerSecond)
{
    Feeder feeder(server.Fifo("mic"), 1000.0);
    capture.Open(window.hwnd);
    ASSERT_NE(capture.device, nullptr) << "the capture device did not open";
    audiotest::PumpUntil(timeGetTime() + 2000);
    capture.Close();
    feeder.Stop();
    // Two seconds give about 40 blocks; the last ten (half a second) are
    // well past the stream's start.
    ASSERT_GE(memory.size(), 30);
    const Heard heard = LastHalfSecond(memory);
    EXPECT_NEAR(heard.rms, kToneAmplitude / std::sqrt(2.0), 350.0);
    EXPECT_NEAR(heard.risingEdges, 500, 3) << "80000 samples at 160000 Hz hold 500 periods of 1 kHz";
}

// Two sources, each with its own tone: the one named (any part of SDL's
// name for it, in any case) is the one heard.
TEST_F(PulseCaptureTest, TheNamedMicrophoneIsTheOneHeard)
{
    Feeder first(server.Fifo("mic"), 1000.0);
    Feeder second(server.Fifo("second"), 2500.0);
    platform::Options().microphone = "SECOND.fifo";
    capture.Open(window.hwnd);
    ASSERT_NE(capture.device, nullptr) << "the capture device did not open";
    audiotest::PumpUntil(timeGetTime() + 1500);
    capture.Close();
    const Heard heard = LastHalfSecond(memory);
    EXPECT_NEAR(heard.rms, kToneAmplitude / std::sqrt(2.0), 350.0);
    EXPECT_NEAR(heard.risingEdges, 1250, 5) << "half a second of 2.5 kHz, not of the default source's 1 kHz";
}

// The source goes away while listening (the sound server would move the
// stream to another source, the monitor of what is played): the microphone
// is dropped, and when the source is back it is heard again, without the
// device being opened anew by the program.
TEST_F(PulseCaptureTest, AMicrophoneRemovedAndBroughtBackIsHeardAgain)
{
    Feeder feeder(server.Fifo("mic"), 1000.0);
    capture.Open(window.hwnd);
    ASSERT_NE(capture.device, nullptr);
    audiotest::PumpUntil(timeGetTime() + 1000);
    ASSERT_TRUE(server.UnloadSource("mic"));
    audiotest::PumpUntil(timeGetTime() + 1500);
    const int blocksWhileAway = memory.size();
    audiotest::PumpUntil(timeGetTime() + 500);
    EXPECT_LE(memory.size() - blocksWhileAway, 1) << "blocks came from some other source";
    ASSERT_TRUE(server.LoadSource("mic"));
    audiotest::PumpUntil(timeGetTime() + 2500);
    capture.Close();
    const Heard heard = LastHalfSecond(memory);
    EXPECT_NEAR(heard.rms, kToneAmplitude / std::sqrt(2.0), 350.0) << "the source that came back is not heard";
    EXPECT_NEAR(heard.risingEdges, 500, 3);
}

// The source stops delivering while the device is open: closing must come
// back within its bound, and SDL's own shutdown must not wait on it either.
// (Last: the device it abandons keeps SDL's driver up for the process.)
TEST_F(PulseCaptureTest, AStalledSourceDoesNotHangTheShutdown)
{
    Feeder feeder(server.Fifo("mic"), 1000.0);
    capture.Open(window.hwnd);
    ASSERT_NE(capture.device, nullptr);
    audiotest::PumpUntil(timeGetTime() + 500);
    feeder.Stop();
    audiotest::PumpUntil(timeGetTime() + 500);
    const auto before = std::chrono::steady_clock::now();
    capture.Close();
    SDL_Quit();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_EQ(capture.buffers[0], nullptr);
    EXPECT_GT(memory.size(), 0);
}
