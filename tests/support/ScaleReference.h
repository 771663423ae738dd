// What a scaled picture should be, computed the slow and obvious way, in
// double precision: bilinear filtering sampled at the pixel centres with the
// edges held, or, for a whole-number enlargement, every pixel repeated as a
// block. The tests hold the scaler, and the screen, to it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace scaletest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // rows without gaps

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline int ChannelOf(std::uint32_t pixel, int channel)
{
    return static_cast<int>((pixel >> (8 * channel)) & 0xffu);
}

// Where destination pixel d of `dst` samples a source of `src` pixels.
inline void SamplePoint(int d, int src, int dst, int* first, int* second, double* weight)
{
    double s = (d + 0.5) * src / dst - 0.5;
    s = std::clamp(s, 0.0, static_cast<double>(src - 1));
    *first = static_cast<int>(std::floor(s));
    *second = std::min(*first + 1, src - 1);
    *weight = s - *first;
}

inline Picture ReferenceScale(const Picture& source, int width, int height)
{
    Picture out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    const bool blocks = width % source.width == 0 && height == width / source.width * source.height;
    const int factor = blocks ? width / source.width : 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t& pixel = out.pixels[static_cast<std::size_t>(y) * width + x];
            if (blocks) {
                pixel = source.At(x / factor, y / factor);
                continue;
            }
            int x0, x1, y0, y1;
            double fx, fy;
            SamplePoint(x, source.width, width, &x0, &x1, &fx);
            SamplePoint(y, source.height, height, &y0, &y1, &fy);
            pixel = 0;
            for (int c = 0; c < 4; ++c) {
                const double top = ChannelOf(source.At(x0, y0), c) * (1 - fx) + ChannelOf(source.At(x1, y0), c) * fx;
                const double bottom = ChannelOf(source.At(x0, y1), c) * (1 - fx) + ChannelOf(source.At(x1, y1), c) * fx;
                const double value = top * (1 - fy) + bottom * fy;
                pixel |= static_cast<std::uint32_t>(std::lround(value)) << (8 * c);
            }
        }
    }
    return out;
}

// The largest difference of one channel between the `channels` lowest
// channels of two pixels.
inline int ChannelDistance(std::uint32_t a, std::uint32_t b, int channels = 4)
{
    int most = 0;
    for (int c = 0; c < channels; ++c)
        most = std::max(most, std::abs(ChannelOf(a, c) - ChannelOf(b, c)));
    return most;
}

// A picture that puts the filter's precision to the test: noise over the
// whole range beside hard edges, a smooth ramp and flat areas.
inline Picture TestPattern(int width, int height, std::uint32_t seed)
{
    Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            std::uint32_t pixel;
            switch ((x / 7 + y / 5) % 4) {
            case 0:
                pixel = state;
                break;
            case 1:
                pixel = (x + y) % 2 ? 0xffffffffu : 0xff000000u;
                break;
            case 2:
                pixel = 0xff000000u | static_cast<std::uint32_t>((x * 255) / std::max(1, width - 1)) * 0x010101u;
                break;
            default:
                pixel = 0xff336699u;
                break;
            }
            p.pixels[static_cast<std::size_t>(y) * width + x] = pixel;
        }
    }
    return p;
}

} // namespace scaletest
