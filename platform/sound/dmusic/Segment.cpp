/*
 * Holds one sound with its repeat count and the performances it is downloaded to. Its id marks the
 * voices it starts in a mixer, which is how Unload finds and stops them.
 */
#include "platform/sound/dmusic/Segment.h"

#include "platform/sound/dmusic/Performance.h"

namespace platform::sound {
namespace {

// Music time runs at 768 ticks a beat, 120 beats a minute.
constexpr std::int64_t kTicksPerSecond = 1536;

std::uint64_t NextSegmentId()
{
    static std::uint64_t next = 0;
    // Ids start at 1 and are not reused, so stopping one segment leaves another's voices alone.
    return ++next;
}

} // namespace

Segment::Segment(std::shared_ptr<const PcmSound> pcm) : sound(std::move(pcm)), id(NextSegmentId()) {}

// The product needs 64 bits: a minute at 48000 Hz gives 4423680000 before the division, then 92160
// ticks.
HRESULT Segment::GetLength(MUSIC_TIME* length)
{
    if (!length)
        return E_POINTER;
    *length = static_cast<MUSIC_TIME>(static_cast<std::int64_t>(sound->FrameCount()) * kTicksPerSecond /
                                      sound->sampleRate);
    return S_OK;
}

HRESULT Segment::SetRepeats(DWORD count)
{
    // Counts plays after the first, so 3 is heard four times. A voice already playing keeps its
    // own count.
    repeats = count;
    return S_OK;
}

HRESULT Segment::Download(IUnknown* target)
{
    auto* performance = dynamic_cast<Performance*>(target);
    if (!performance)
        return E_INVALIDARG;
    performances.insert(performance);
    return S_OK;
}

// Unloading takes the sound away: what still plays of it stops.
HRESULT Segment::Unload(IUnknown* target)
{
    auto* performance = dynamic_cast<Performance*>(target);
    if (!performance || performances.erase(performance) == 0)
        return E_INVALIDARG;
    performance->StopSegment(id);
    return S_OK;
}

} // namespace platform::sound
