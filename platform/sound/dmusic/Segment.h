// A segment: one WAV sound, how often it repeats, and the performances it
// has been downloaded to.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "platform/dmusic.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/dmusic/ComObject.h"

namespace platform::sound {

class Performance;

class Segment : public ComObject<IDirectMusicSegment8> {
public:
    explicit Segment(std::shared_ptr<const PcmSound> sound);

    HRESULT GetLength(MUSIC_TIME* length) override;
    HRESULT SetRepeats(DWORD repeats) override;
    HRESULT Download(IUnknown* performance) override;
    HRESULT Unload(IUnknown* performance) override;

    const std::shared_ptr<const PcmSound>& Sound() const { return sound; }
    DWORD Repeats() const { return repeats; }
    bool DownloadedTo(const Performance* performance) const { return performances.count(performance) != 0; }
    // Identifies the segment's voices in a mixer, beyond the segment's life.
    std::uint64_t Id() const { return id; }

private:
    std::shared_ptr<const PcmSound> sound;
    DWORD repeats = 0;
    std::set<const Performance*> performances;
    std::uint64_t id;
};

} // namespace platform::sound
