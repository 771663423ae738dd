/*
 * Grows a trunk from sound, then reads that trunk back as numbers for the tree. StepOn finds a
 * block's loudest low frequency and its positive peak and passes both on in a ring, as code and
 * amplitude. The parameter methods do not read band or peak; what they use comes from the trunk
 * they are given. ShapeType also reads the root's own branch count, which must be settled before
 * the call.
 */
#include "audio/VoiceAnalyser.h"

#include <algorithm>
#include <cmath>

#include "audio/HeardVoice.h"
#include "audio/Spectrum.h"
#include "audio/VoiceTrunk.h"

namespace {

constexpr int kSearchedBins = 40;
constexpr int kSampleCount = 16000;
constexpr std::int32_t kQuietPeak = 4000;
constexpr float kSilenceFloor = 480.0f;
constexpr float kRingRadius = 0.6f;
// A node has five children, so no tree has more branches per node.
constexpr int kMaxBranches = 5;

// What a band does to its ring: the code it records, the side the path bends
// to, and, for the upper bands, a fixed step length (0: loudness decides).
struct BandRule {
    int lastBand;
    std::int32_t code;
    float roll;
    float fixedLength;
};

// Rows must stay in rising order of lastBand, because RuleFor takes the first row that reaches the
// band: band 8 passes the row ending at 7 and gets code 7 with a roll of 270 degrees.
constexpr BandRule kBandRules[] = {
    {2, 1, 0.0f, 0.0f},     {3, 2, 45.0f, 0.0f},    {4, 3, 90.0f, 0.0f},    {5, 4, 135.0f, 0.0f},
    {6, 5, 180.0f, 0.0f},   {7, 6, 225.0f, 0.0f},   {9, 7, 270.0f, 0.0f},   {11, 8, 315.0f, 0.0f},
    {13, 9, 0.0f, 0.5f},    {15, 10, 45.0f, 0.5f},  {17, 11, 90.0f, 0.5f},  {18, 12, 135.0f, 0.5f},
    {20, 13, 180.0f, 0.5f}, {22, 14, 225.0f, 0.5f}, {25, 15, 270.0f, 0.5f}, {39, 16, 315.0f, 0.5f},
};

const BandRule& RuleFor(int band)
{
    for (const BandRule& rule : kBandRules)
        if (band <= rule.lastBand)
            return rule;
    return kBandRules[std::size(kBandRules) - 1];
}

// Levels are compared as whole numbers and a tie keeps the lower bin: 12.9 in bin 3 beats 12.1 in
// bin 7, since both become 12. Silence, equal throughout, gives band 0.
int LoudestBin(const float* levels)
{
    int best = 9999999;
    int band = 0;
    for (int k = 0; k < kSearchedBins; ++k) {
        const int level = static_cast<int>(levels[k]);
        if (level < best) {
            best = level;
            band = k;
        }
    }
    return band;
}

std::int32_t PositivePeak(const std::int16_t* samples)
{
    std::int32_t peak = 0;
    for (int i = 0; i < kSampleCount; ++i)
        peak = std::max<std::int32_t>(peak, samples[i]);
    return peak;
}

} // namespace

VoiceAnalyser::VoiceAnalyser() : world(nullptr), band(0), peak(0) {}

VoiceAnalyser::~VoiceAnalyser() = default;

bool VoiceAnalyser::SetWorld(HeardVoice* newWorld)
{
    world = newWorld;
    return true;
}

void VoiceAnalyser::Step(VoiceTrunk& root)
{
    // SetWorld must have supplied a world by now; StepOn itself works without one.
    StepOn(world->Samples(), world->BlockSpectrum(), root);
}

void VoiceAnalyser::StepOn(const std::int16_t* samples, Spectrum& spectrum, VoiceTrunk& root)
{
    band = -1;
    spectrum.Analyse(samples, kSilenceFloor);
    band = LoudestBin(spectrum.levels.get());
    peak = PositivePeak(samples);

    // Loud frames take long, nearly straight steps; quiet ones short, bent ones.
    const float s = std::max(static_cast<float>(std::min<std::int32_t>(peak, 20000)) * 0.00005f, 0.5f);
    // s runs from 0.5, for peaks up to 10000, to 1 from 20000 on. A peak of 16000 gives 0.8, hence
    // a length of 0.64 and a bend of 2.1 degrees.
    const float length = 0.8f * s;
    const float bend = 4.5f - 3.0f * s;
    if (peak <= kQuietPeak) {
        // A quiet block still adds a ring. Its code 0 is skipped by BranchCount but counts in
        // ShapeType and BranchAngle.
        root.AppendRing(length, bend, 0.0f, kRingRadius, 0, peak);
        return;
    }
    const BandRule& rule = RuleFor(band);
    const float step = rule.fixedLength > 0.0f ? rule.fixedLength : length;
    root.AppendRing(step, bend, rule.roll, kRingRadius, rule.code, peak);
}

std::int32_t VoiceAnalyser::DepthLimit(const VoiceTrunk&) const
{
    return 4;
}

std::int32_t VoiceAnalyser::BranchCount(const VoiceTrunk& root) const
{
    // Seventeen entries let codes 1 to 16 index directly. Codes 2, 2, 0, 5, 9 hold three distinct
    // ones and give 2 branches.
    bool seen[17] = {};
    int distinct = 0;
    for (int i = 0; i < root.RingCount(); ++i) {
        const std::int32_t code = root.RingCode(i);
        if (code >= 1 && code <= 16 && !seen[code]) {
            seen[code] = true;
            ++distinct;
        }
    }
    if (distinct <= 1)
        return 1;
    if (distinct <= 3)
        return 2;
    if (distinct <= 7)
        return 3;
    return 4;
}

float VoiceAnalyser::BranchScale(const VoiceTrunk& root) const
{
    if (root.RingCount() <= 1)
        return 1.0f;
    // A running level that only climbs, halfway toward each louder ring.
    std::int32_t level = root.RingAmplitude(0);
    // Amplitudes 4000, 12000, 10000 lift the level to 8000 and then 9000, which gives 0.4. Order
    // matters: with 12000 first it stays there and gives 0.5.
    for (int i = 1; i < root.RingCount(); ++i)
        if (root.RingAmplitude(i) > level)
            level = (level + root.RingAmplitude(i)) / 2;
    if (level < 6000)
        return 0.3f;
    if (level < 10000)
        return 0.4f;
    if (level < 16000)
        return 0.5f;
    if (level < 20000)
        return 0.6f;
    return 0.7f;
}

std::int32_t VoiceAnalyser::ShapeType(const VoiceTrunk& root) const
{
    const int k = std::min(root.BranchCount(), kMaxBranches);
    if (k <= 2)
        return 1;
    // Mean code of k equal stretches of the trunk, base to tip, each sum over
    // the stretch's nominal length. Only the early course of the voice is
    // compared: the last two stretches are left out.
    const float length = static_cast<float>(root.RingCount()) / static_cast<float>(k);
    float means[kMaxBranches] = {};
    for (int j = 0; j < k; ++j) {
        // Ten rings in four stretches make length 2.5 and the ranges 0-1, 2-4, 5-6 and 7-9. An end
        // is computed just like the next start, so no ring between them is lost or counted twice.
        const int first = static_cast<int>(static_cast<float>(j) * length);
        const int end = static_cast<int>(static_cast<float>(j + 1) * length);
        float sum = 0.0f;
        for (int i = first; i < end; ++i)
            sum += static_cast<float>(root.RingCode(i));
        means[j] = sum / length;
    }
    // Without rings the means are 0/0, which is NaN and fails each comparison below, so the result
    // is 1.
    auto all = [&](auto holds) {
        for (int j = 1; j <= k - 2; ++j)
            if (!holds(means[j] - means[j - 1]))
                return false;
        return true;
    };
    // The steeper test must come before the gentler one, as a rise of 3 also passes the test for
    // 1; the falls follow the same order.
    if (all([](float d) { return d >= 3.0f; }))
        return 5;
    if (all([](float d) { return d >= 1.0f; }))
        return 0;
    if (all([](float d) { return d <= -3.0f; }))
        return 6;
    if (all([](float d) { return d <= -1.0f; }))
        return 2;
    return 1;
}

float VoiceAnalyser::BranchAngle(const VoiceTrunk& root) const
{
    if (root.RingCount() <= 1)
        return 90.0f;
    // Codes are compared as plain numbers, without wrapping: 16 next to 1 is a jump, though their
    // rolls of 315 and 0 degrees are neighbours. Twenty jumps or more give 90 again, as fewer than
    // five do.
    int jumps = 0;
    for (int i = 0; i + 1 < root.RingCount(); ++i)
        if (std::abs(root.RingCode(i + 1) - root.RingCode(i)) > 2)
            ++jumps;
    if (jumps >= 5 && jumps <= 9)
        return 60.0f;
    if (jumps >= 10 && jumps <= 14)
        return 45.0f;
    if (jumps >= 15 && jumps <= 19)
        return 30.0f;
    return 90.0f;
}
