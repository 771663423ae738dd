// The command line on any words: the input, split at its zero bytes, is the
// arguments after the program's name. Whatever they are, parsing answers
// one action; an error says what was wrong, and a run's options stay within
// what the program can do. The scratch folder holds a voice file and a FIFO
// by the names "voice.wav" and "fifo", so that --voice reaches both a file
// that is read and one that must be refused without waiting.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "fuzz/FuzzRuntime.h"
#include "tests/support/AudioFixtures.h"

namespace {

void MakeScratchFiles()
{
    static const bool made = [] {
        const std::string voice = audiotest::PcmWav(16000, 1, 16, std::vector<std::int16_t>(1600, 1000));
        fuzzing::WriteScratchFile("voice.wav", reinterpret_cast<const std::uint8_t*>(voice.data()), voice.size());
        return mkfifo("fifo", 0600) == 0;
    }();
    if (!made)
        std::abort();
}

bool WithinLimits(const platform::RuntimeOptions& o)
{
    return o.threads >= 1 && o.threads <= 64 && o.frames >= -1 && o.escapeAt >= -1 && o.traceFrame >= -1 &&
           o.voiceStart >= 0.0 && o.voiceRepeat >= 0.0 && o.display >= 0 && o.display <= 63 &&
           o.recordWidth >= 16 && o.recordWidth % 2 == 0 && o.recordHeight >= 16 && o.recordHeight % 2 == 0 &&
           (!o.realtime || o.headless);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::StartHeadless();
    MakeScratchFiles();
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<const char*> argv = {"quorin"};
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    switch (line.action) {
    case CommandLine::Action::Error:
        if (line.error.empty())
            std::abort();
        break;
    case CommandLine::Action::Run:
        if (!WithinLimits(line.options) || line.options.voiceFile == "fifo")
            std::abort();
        break;
    default:
        break;
    }
    return 0;
}
