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
// Usage: quorin-voicegen OUTPUT.wav

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/voicegen/Phrase.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorin-voicegen OUTPUT.wav\n");
        return 2;
    }
    const std::vector<std::int16_t> samples = voicegen::SynthesisePhrase();
    if (!voicegen::WriteMonoWav(argv[1], samples, voicegen::kSampleRate)) {
        std::fprintf(stderr, "quorin-voicegen: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %.2f s at %d samples per second\n", argv[1],
                static_cast<double>(samples.size()) / voicegen::kSampleRate, voicegen::kSampleRate);
    return 0;
}
