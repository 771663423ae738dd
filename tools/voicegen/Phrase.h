// The demo voice: a synthetic sung phrase and the WAV file that carries it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voicegen {

// The microphone's own rate, so the file reaches the analyser unresampled.
constexpr int kSampleRate = 160000;

// The whole file: a breath of silence, the phrase, and the silence after it
// that ends listening.
std::vector<std::int16_t> SynthesisePhrase();

// A plain PCM file: mono, 16-bit, the 16-byte format chunk.
bool WriteMonoWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate);

} // namespace voicegen
