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
// Usage: quorin-voicegen [--visitors] OUTPUT.wav

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/voicegen/Phrase.h"
#include "tools/voicegen/Visitors.h"

int main(int argc, char** argv)
{
    const bool visitors = argc == 3 && std::strcmp(argv[1], "--visitors") == 0;
    if (argc != 2 && !visitors) {
        std::fprintf(stderr, "usage: quorin-voicegen [--visitors] OUTPUT.wav\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    const voicegen::VisitorRound round = visitors ? voicegen::SynthesiseVisitors()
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
