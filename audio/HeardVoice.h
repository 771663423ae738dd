// Where the voice analyser finds the block the microphone gave last and the
// spectrum to analyse it with. The world fills it.
#pragma once

#include <cstdint>

class Spectrum;

class HeardVoice {
public:
    // The latest block (its first 8000 samples), followed by room for as many again.
    virtual const std::int16_t* Samples() const = 0;
    virtual Spectrum& BlockSpectrum() = 0;

protected:
    ~HeardVoice() = default;
};
