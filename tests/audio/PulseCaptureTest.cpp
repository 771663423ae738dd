// The real capture path: SDL's pulseaudio driver reading a sound server's
// pipe source. These run only from tests/system/sound_pulse_capture.sh,
// which starts the server and names the pipe in QUORIN_PULSE_FIFO.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/VoiceMemory.h"
#include "audio/WaveCapture.h"
#include "platform/core/clock.h"
#include "platform/runtime.h"
#include "tests/audio/AudioFixtures.h"
#include "tests/support/HeadlessRuntime.h"

namespace {

constexpr int kSourceRate = 48000;
constexpr double kToneHz = 1000.0;
constexpr double kToneAmplitude = 10000.0;

// Writes a 1 kHz sine into the pipe source in real time, 10 ms at a time,
// while `feeding` holds.
class Feeder {
public:
    explicit Feeder(const char* fifo) : fd(open(fifo, O_WRONLY)), thread([this] { Run(); }) {}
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
    bool Opened() const { return fd >= 0; }

private:
    void Run()
    {
        std::vector<std::int16_t> chunk(kSourceRate / 100);
        auto due = std::chrono::steady_clock::now();
        std::uint64_t n = 0;
        while (feeding && fd >= 0) {
            for (auto& sample : chunk)
                sample = static_cast<std::int16_t>(
                    std::lround(kToneAmplitude * std::sin(2.0 * M_PI * kToneHz * static_cast<double>(n++) / kSourceRate)));
            if (write(fd, chunk.data(), chunk.size() * sizeof(std::int16_t)) < 0)
                return;
            due += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(due);
        }
    }

    int fd;
    std::atomic<bool> feeding{true};
    std::thread thread;
};

class PulseCaptureTest : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override
    {
        fifo = std::getenv("QUORIN_PULSE_FIFO");
        if (!fifo)
            GTEST_SKIP() << "needs the sound server of tests/system/sound_pulse_capture.sh";
        HeadlessRuntime::SetUp();
        // The real microphone on the real clock.
        platform::Options().headless = false;
        platform::clock::UseRealClock();
        ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 1, 640, 480));
        window.onBlock = [this](HWAVEIN, WAVEHDR* header) {
            EXPECT_EQ(header->dwBytesRecorded, 16000u);
            capture.HandleBlock(header, samples.data(), memory, true);
        };
    }

    const char* fifo = nullptr;
    audiotest::CaptureWindow window;
    WaveCapture capture;
    VoiceMemory memory;
    std::vector<short> samples = std::vector<short>(16000, 0);
};

} // namespace

TEST_F(PulseCaptureTest, AToneFedToTheServerArrivesAt160000SamplesPerSecond)
{
    Feeder feeder(fifo);
    ASSERT_TRUE(feeder.Opened());
    capture.Open(window.hwnd);
    ASSERT_NE(capture.device, nullptr) << "the capture device did not open";
    audiotest::PumpUntil(timeGetTime() + 2000);
    capture.Close();
    feeder.Stop();
    // Two seconds give about 40 blocks; the last ten (half a second) are
    // well past the stream's start.
    ASSERT_GE(memory.size(), 30);
    std::vector<short> tail;
    for (int b = memory.size() - 10; b < memory.size(); ++b) {
        const short* block = static_cast<const short*>(memory[b]);
        tail.insert(tail.end(), block, block + 8000);
    }
    double sum = 0.0;
    int rising = 0;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        sum += static_cast<double>(tail[i]) * tail[i];
        if (i > 0 && tail[i - 1] < 0 && tail[i] >= 0)
            ++rising;
    }
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(tail.size())), kToneAmplitude / std::sqrt(2.0), 350.0);
    EXPECT_NEAR(rising, 500, 3) << "80000 samples at 160000 Hz hold 500 periods of 1 kHz";
}

// The source stops delivering while the device is open: closing must come
// back within its bound, and SDL's own shutdown must not wait on it either.
TEST_F(PulseCaptureTest, AStalledSourceDoesNotHangTheShutdown)
{
    Feeder feeder(fifo);
    ASSERT_TRUE(feeder.Opened());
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
