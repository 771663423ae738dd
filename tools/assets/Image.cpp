/*
 * Keeps float RGBA pixels, blends masked colour over them and converts them to bytes on export.
 * Values are clamped only when inking coverage and when exporting, so Set may store figures
 * outside 0 to 1.
 */
#include "Image.h"

#include <cmath>

Image::Image(int width, int height) : width(width), height(height), rgba(width * height * 4, 0.0f) {}

void Image::Set(int x, int y, Colour c, float alpha)
{
    float* p = &rgba[(y * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = alpha;
}

// The mask must be at least as large as the picture, since it is read at each picture pixel.
void Image::Ink(const Mask& mask, Colour c, float opacity)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float a = Clamp01(mask.At(x, y) * opacity);
            // Skipping zero coverage also keeps outA above zero for the divisions below.
            if (a <= 0.0f)
                continue;
            float* p = &rgba[(y * width + x) * 4];
            // Colours are kept straight (not premultiplied): the image files are.
            const float outA = a + p[3] * (1.0f - a);
            // With a = 0.5 over alpha 0.5, keep is 0.25 and outA 0.75, so the new colour weighs
            // two thirds.
            const float keep = p[3] * (1.0f - a);
            p[0] = (c.r * a + p[0] * keep) / outA;
            p[1] = (c.g * a + p[1] * keep) / outA;
            p[2] = (c.b * a + p[2] * keep) / outA;
            p[3] = outA;
        }
    }
}

namespace {

uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

} // namespace

std::vector<uint8_t> Image::Rgba8() const
{
    std::vector<uint8_t> out(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i)
        out[i] = ToByte(rgba[i]);
    return out;
}

// Alpha is dropped, not blended against a background.
std::vector<uint8_t> Image::Rgb8() const
{
    std::vector<uint8_t> out;
    out.reserve(width * height * 3);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        out.push_back(ToByte(rgba[i]));
        out.push_back(ToByte(rgba[i + 1]));
        out.push_back(ToByte(rgba[i + 2]));
    }
    return out;
}
