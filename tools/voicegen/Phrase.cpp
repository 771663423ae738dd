#include "tools/voicegen/Phrase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace voicegen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Note {
    double pitchHz;
    double level; // relative loudness, 1 at the climax
};

// Leaps of an octave and more, alternately down and up, rising overall, with
// a crescendo: a yodel-like line that crosses every band from 100 Hz to 1 kHz.
constexpr Note kMelody[] = {
    {131.0, 0.50}, {392.0, 0.56}, {165.0, 0.53}, {523.0, 0.62}, {196.0, 0.59}, {659.0, 0.71},
    {247.0, 0.68}, {784.0, 0.82}, {330.0, 0.79}, {988.0, 0.94}, {440.0, 0.91}, {110.0, 1.00},
};
constexpr int kNoteCount = sizeof kMelody / sizeof kMelody[0];

constexpr double kLeadSeconds = 0.10;
constexpr double kNoteSeconds = 0.25;
constexpr double kTailSeconds = 0.40;
constexpr double kGlideSeconds = 0.03;  // portamento into each note
constexpr double kDipSeconds = 0.05;    // the consonant-like dip between notes
constexpr double kDipDepth = 0.35;      // fraction of the level lost at the dip's bottom
constexpr double kFadeSeconds = 0.04;   // onset of the first note, release of the last
constexpr double kPeakAmplitude = 17000.0;

// Vowel resonances: the harmonics near them are lifted, never above the
// fundamental, so the fundamental stays the dominant band.
double FormantGain(double frequency)
{
    auto bump = [frequency](double centre, double width) {
        const double d = (frequency - centre) / width;
        return std::exp(-d * d);
    };
    return 1.0 + 0.9 * bump(700.0, 180.0) + 0.6 * bump(1150.0, 220.0);
}

double Smooth(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// Pitch at time t within the phrase, gliding from the previous note.
double PitchAt(double t)
{
    const int note = std::min(static_cast<int>(t / kNoteSeconds), kNoteCount - 1);
    const double into = t - note * kNoteSeconds;
    const double target = kMelody[note].pitchHz;
    if (note == 0 || into >= kGlideSeconds)
        return target;
    const double from = kMelody[note - 1].pitchHz;
    return from * std::pow(target / from, Smooth(into / kGlideSeconds));
}

// Loudness at time t within the phrase: each note's level, a dip centred on
// every boundary, a fade at both ends.
double EnvelopeAt(double t, double phraseSeconds)
{
    const int note = std::min(static_cast<int>(t / kNoteSeconds), kNoteCount - 1);
    double level = kMelody[note].level;
    const double into = t - note * kNoteSeconds;
    const double toEnd = kNoteSeconds - into;
    const double edge = std::min(note > 0 ? into : 1.0, note < kNoteCount - 1 ? toEnd : 1.0);
    if (edge < kDipSeconds / 2)
        level *= 1.0 - kDipDepth * (1.0 - Smooth(edge / (kDipSeconds / 2)));
    level *= Smooth(t / kFadeSeconds) * Smooth((phraseSeconds - t) / kFadeSeconds);
    // A slow vibrato of loudness, as a singer's.
    return level * (1.0 + 0.06 * std::sin(2.0 * kPi * 5.5 * t));
}

// A little breath under the voice, from a fixed-seed generator so the file
// is the same on every run.
double Breath(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return (static_cast<double>(state >> 8) / 16777216.0) * 2.0 - 1.0;
}

} // namespace

std::vector<std::int16_t> SynthesisePhrase()
{
    const double phraseSeconds = kNoteCount * kNoteSeconds;
    const int lead = static_cast<int>(kLeadSeconds * kSampleRate);
    const int phrase = static_cast<int>(phraseSeconds * kSampleRate);
    const int tail = static_cast<int>(kTailSeconds * kSampleRate);
    std::vector<std::int16_t> samples(lead + phrase + tail, 0);

    double phase = 0.0;
    std::uint32_t noise = 12345u;
    for (int i = 0; i < phrase; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double pitch = PitchAt(t) * (1.0 + 0.012 * std::sin(2.0 * kPi * 5.0 * t));
        phase += 2.0 * kPi * pitch / kSampleRate;
        if (phase > 2.0 * kPi)
            phase -= 2.0 * kPi;
        double voice = 0.0;
        double norm = 0.0;
        for (int h = 1; h * pitch < 4000.0; ++h) {
            const double amplitude = std::pow(h, -1.4) * FormantGain(h * pitch) / FormantGain(pitch);
            const double a = std::min(amplitude, 0.8);
            voice += (h == 1 ? 1.0 : a) * std::sin(h * phase);
            norm += h == 1 ? 1.0 : a;
        }
        const double value = kPeakAmplitude * EnvelopeAt(t, phraseSeconds) * (voice / norm * 1.6 + 0.02 * Breath(noise));
        samples[lead + i] = static_cast<std::int16_t>(std::lround(std::clamp(value, -32767.0, 32767.0)));
    }
    return samples;
}

namespace {

void PutU32(std::FILE* f, std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void PutU16(std::FILE* f, std::uint16_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

} // namespace

bool WriteMonoWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    PutU32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutU32(f, 16);
    PutU16(f, 1);
    PutU16(f, 1);
    PutU32(f, static_cast<std::uint32_t>(sampleRate));
    PutU32(f, static_cast<std::uint32_t>(sampleRate) * 2);
    PutU16(f, 2);
    PutU16(f, 16);
    std::fwrite("data", 1, 4, f);
    PutU32(f, dataBytes);
    for (std::int16_t s : samples)
        PutU16(f, static_cast<std::uint16_t>(s));
    const bool written = std::ferror(f) == 0;
    return std::fclose(f) == 0 && written;
}

} // namespace voicegen
