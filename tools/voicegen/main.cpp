// quorin-voicegen: writes the demo voice, a short sung phrase that stands in
// for a visitor when there is no microphone.
//
// The phrase leaps between low and high notes while it swells, so that the
// dominant band and the loudness move across the whole range the tree reads:
// many distinct bands give four branches, the leaps tilt them, the crescendo
// widens them. Between notes the level dips but never falls to the quiet
// threshold, so listening lasts the whole phrase and ends on the silence
// after it.
//
// With --visitors it writes a round of varied visitors with silence between
// them instead (for long runs), and prints how many are meant to be heard.
//
// Usage: quorin-voicegen [--visitors] OUTPUT.wav, or --help.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/voicegen/Phrase.h"
#include "tools/voicegen/Visitors.h"

namespace {

const char kUsage[] =
    "usage: quorin-voicegen [--visitors] OUTPUT.wav\n"
    "\n"
    "Writes the demo voice, a sung phrase that stands in for a visitor, to\n"
    "OUTPUT.wav (mono, 16-bit, 160000 samples per second).\n"
    "\n"
    "  --visitors  a round of varied visitors with silence between them instead,\n"
    "              for long runs; prints how many are meant to be heard\n"
    "  --help      print this text and exit\n";

struct Request {
    bool help = false;
    bool visitors = false;
    const char* path = nullptr;
};

// False for anything but the usage above: an option it does not list, or
// not exactly one file. A file name cannot start with '-', so that a
// mistyped option never becomes a file.
bool ParseArguments(int argc, char** argv, Request& request)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            request.help = true;
        else if (std::strcmp(argv[i], "--visitors") == 0)
            request.visitors = true;
        else if (argv[i][0] == '-' || request.path != nullptr)
            return false;
        else
            request.path = argv[i];
    }
    return request.help || request.path != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    Request request;
    if (!ParseArguments(argc, argv, request)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (request.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const char* path = request.path;
    const voicegen::VisitorRound round = request.visitors ? voicegen::SynthesiseVisitors()
                                                          : voicegen::VisitorRound{voicegen::SynthesisePhrase(), 1};
    if (!voicegen::WriteMonoWav(path, round.samples, voicegen::kSampleRate)) {
        std::fprintf(stderr, "quorin-voicegen: cannot write %s\n", path);
        return 1;
    }
    std::printf("%s: %.2f s at %d samples per second, %d visitor%s\n", path,
                static_cast<double>(round.samples.size()) / voicegen::kSampleRate, voicegen::kSampleRate,
                round.visitors, round.visitors == 1 ? "" : "s");
    return 0;
}
