/*
 * Scales a 32-bit image to another size, either by picking single texels or by averaging the
 * source area under each target texel. For averaging, MakeFootprint works out once per axis which
 * source texels are covered and by how much. ResampleArea then shrinks or stretches each needed
 * row across, adds the rows up by their vertical weights and divides by the covered area. Rows are
 * addressed by a pitch counted in texels, not bytes.
 */
#include "platform/d3dx/Resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/d3dx9.h"

namespace platform::d3dx {
namespace {

using Accumulator = std::array<double, 4>;

// The source texels one target texel covers along one axis, with the length
// of each overlap.
struct Footprint {
    // `first`, `count` and `weightStart` have one entry per target texel; `weights` holds all the
    // overlaps end to end, and weightStart says where a texel's run begins.
    std::vector<int> first;
    std::vector<int> count;
    std::vector<double> weights;
    std::vector<std::size_t> weightStart;
    double scale = 1.0; // the target texel's length in source texels
};

// From 3 texels to 2 the scale is 1.5. Target 0 covers 0 to 1.5, so it takes texels 0 and 1 with
// weights 1 and 0.5; target 1 takes texels 1 and 2 with 0.5 and 1.
Footprint MakeFootprint(int sourceLength, int targetLength)
{
    Footprint footprint;
    footprint.scale = static_cast<double>(sourceLength) / targetLength;
    for (int target = 0; target < targetLength; ++target) {
        const double begin = target * footprint.scale;
        const double end = begin + footprint.scale;
        const int first = static_cast<int>(begin);
        // The end is exclusive, hence the ceiling less one. The limit keeps a rounding error in
        // `end` from reaching past the last source texel.
        const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(end)) - 1);
        footprint.first.push_back(first);
        footprint.count.push_back(last - first + 1);
        footprint.weightStart.push_back(footprint.weights.size());
        for (int source = first; source <= last; ++source)
            footprint.weights.push_back(std::min<double>(end, source + 1) - std::max<double>(begin, source));
    }
    return footprint;
}

void AddTexel(Accumulator& sum, std::uint32_t texel, double weight)
{
    // The four bytes are treated alike, so their order does not matter as long as ToTexel puts
    // them back at the same shifts.
    for (int channel = 0; channel < 4; ++channel)
        sum[channel] += weight * ((texel >> (channel * 8)) & 0xFF);
}

std::uint32_t ToTexel(const Accumulator& sum, double area)
{
    std::uint32_t texel = 0;
    for (int channel = 0; channel < 4; ++channel) {
        // The cast truncates, so adding 0.5 rounds to the nearest value. Values 200 and 100 with
        // weights 1 and 0.5 sum to 250; over an area of 1.5 that is 166.7, stored as 167.
        double value = std::clamp(sum[channel] / area + 0.5, 0.0, 255.0);
        texel |= static_cast<std::uint32_t>(value) << (channel * 8);
    }
    return texel;
}

// One source row, resized across into `row`.
void ResampleRow(const std::uint32_t* source, const Footprint& across, std::vector<Accumulator>& row)
{
    for (std::size_t x = 0; x < row.size(); ++x) {
        Accumulator sum{};
        const double* weight = &across.weights[across.weightStart[x]];
        for (int i = 0; i < across.count[x]; ++i)
            AddTexel(sum, source[across.first[x] + i], weight[i]);
        row[x] = sum;
    }
}

void ResampleArea(const ConstPixels& source, const Pixels& target)
{
    const Footprint across = MakeFootprint(source.width, target.width);
    const Footprint down = MakeFootprint(source.height, target.height);
    std::vector<Accumulator> row(static_cast<std::size_t>(target.width));
    std::vector<Accumulator> sum(row.size());
    // The weights of one target texel sum to the scale on each axis, so this product is the total
    // weight to divide by.
    const double area = across.scale * down.scale;
    for (int y = 0; y < target.height; ++y) {
        std::fill(sum.begin(), sum.end(), Accumulator{});
        const double* weight = &down.weights[down.weightStart[y]];
        for (int i = 0; i < down.count[y]; ++i) {
            // A source row that straddles two target rows is resized again for each, which keeps
            // the buffers down to a single row.
            ResampleRow(source.texels + static_cast<std::size_t>(down.first[y] + i) * source.pitch, across, row);
            for (std::size_t x = 0; x < row.size(); ++x)
                for (int channel = 0; channel < 4; ++channel)
                    sum[x][channel] += weight[i] * row[x][channel];
        }
        std::uint32_t* out = target.texels + static_cast<std::size_t>(y) * target.pitch;
        for (std::size_t x = 0; x < sum.size(); ++x)
            out[x] = ToTexel(sum[x], area);
    }
}

void ResamplePoint(const ConstPixels& source, const Pixels& target)
{
    for (int y = 0; y < target.height; ++y) {
        // Samples at the target texel's centre: from 4 rows to 2 it picks rows 1 and 3. The centre
        // of the last row still falls below source.height, so no clamp is needed.
        const int sourceY = static_cast<int>((y + 0.5) * source.height / target.height);
        const std::uint32_t* in = source.texels + static_cast<std::size_t>(sourceY) * source.pitch;
        std::uint32_t* out = target.texels + static_cast<std::size_t>(y) * target.pitch;
        for (int x = 0; x < target.width; ++x)
            out[x] = in[static_cast<int>((x + 0.5) * source.width / target.width)];
    }
}

} // namespace

void Resample(DWORD filter, const ConstPixels& source, const Pixels& target)
{
    // The low byte selects the filter; the flag bits above it have no effect here. Kinds other
    // than none and point all use area averaging.
    const DWORD kind = filter & 0xFF;
    if (kind == D3DX_FILTER_NONE || kind == D3DX_FILTER_POINT)
        ResamplePoint(source, target);
    else
        ResampleArea(source, target);
}

} // namespace platform::d3dx
