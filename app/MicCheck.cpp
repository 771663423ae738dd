#include "app/MicCheck.h"

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/VoiceLevel.h"
#include "audio/WaveCapture.h"
#include "platform/backend/sdl/SdlMicrophone.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/sound/FileMicrophone.h"
#include "tree/Tree.h"

namespace {

constexpr int kBlockSamples = WaveCapture::kBufferBytes / 2;
// The meter's scale: one column per decibel from -60 to 0 dBFS.
constexpr int kMeterFloorDbfs = -60;
constexpr int kMeterColumns = -kMeterFloorDbfs;

volatile std::sig_atomic_t stopAsked = 0;

void AskToStop(int)
{
    stopAsked = 1;
}

void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Column(double dbfs)
{
    return std::clamp(static_cast<int>(dbfs - kMeterFloorDbfs + 0.5), 0, kMeterColumns);
}

// "-22.3 dBFS [##########...|.....]", and a mark on a block that starts a tree.
std::string MeterLine(std::int32_t peak)
{
    const double level = PeakDbfs(peak);
    char number[16];
    if (peak > 0)
        std::snprintf(number, sizeof number, "%6.1f dBFS", level);
    else
        std::snprintf(number, sizeof number, "%11s", "silence");
    std::string bar(kMeterColumns, ' ');
    std::fill(bar.begin(), bar.begin() + (peak > 0 ? Column(level) : 0), '#');
    bar[static_cast<std::size_t>(std::min(Column(WakeDbfs()), kMeterColumns - 1))] = '|';
    std::string line = std::string(number) + " [" + bar + "]";
    if (peak > Tree::kWakePeak)
        line += " starts a tree";
    return line;
}

void Nap()
{
    const timespec tenMilliseconds{0, 10 * 1000 * 1000};
    nanosleep(&tenMilliseconds, nullptr);
}

} // namespace

int RunMicCheck(std::FILE* out)
{
    std::string error;
    std::unique_ptr<platform::sound::SdlMicrophone> microphone =
        platform::sound::SdlMicrophone::Open(platform::sound::kCaptureRate, platform::Options().microphone, &error);
    if (!microphone) {
        platform::log::Failure("mic-check: no microphone: %s", error.c_str());
        return 1;
    }
    CatchStopSignals();
    std::fprintf(out,
                 "Each line is the peak of one 50 ms block, from %d to 0 dBFS; a voice must pass %.0f dBFS "
                 "(the | mark) to start a tree. Ctrl-C ends this.\n",
                 kMeterFloorDbfs, WakeDbfs());
    std::fflush(out);
    microphone->Start(0);
    std::vector<std::int16_t> block(kBlockSamples);
    long blocks = 0;
    long starting = 0;
    std::int32_t loudest = 0;
    while (!stopAsked) {
        microphone->Watch();
        while (!stopAsked && microphone->NextBlock(0, block.data(), kBlockSamples)) {
            const std::int32_t peak = BlockPeak(block.data(), kBlockSamples);
            ++blocks;
            starting += peak > Tree::kWakePeak ? 1 : 0;
            loudest = std::max(loudest, peak);
            std::fprintf(out, "%s\n", MeterLine(peak).c_str());
            std::fflush(out);
        }
        Nap();
    }
    microphone->Stop();
    if (blocks == 0 || loudest <= 0)
        std::fprintf(out, "%ld blocks heard, all of them silent\n", blocks);
    else
        std::fprintf(out, "%ld blocks heard, the loudest at %.1f dBFS; %ld of them would start a tree\n", blocks,
                     PeakDbfs(loudest), starting);
    return 0;
}
