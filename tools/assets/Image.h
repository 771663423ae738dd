// A floating-point RGBA picture that the generator paints into, and the
// coverage masks that strokes are rasterised to before they are inked.
#pragma once

#include <cstdint>
#include <vector>

struct Colour {
    float r, g, b;
};

struct Mask {
    Mask(int width, int height) : width(width), height(height), cover(width * height, 0.0f) {}
    float& At(int x, int y) { return cover[y * width + x]; }
    float At(int x, int y) const { return cover[y * width + x]; }

    int width;
    int height;
    std::vector<float> cover;
};

class Image {
public:
    Image(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }

    void Set(int x, int y, Colour c, float alpha = 1.0f);
    // Paints `c` over the picture wherever the mask covers it ("over" blending).
    void Ink(const Mask& mask, Colour c, float opacity = 1.0f);

    // Rows top to bottom, 8 bits per channel, rounded.
    std::vector<uint8_t> Rgba8() const;
    std::vector<uint8_t> Rgb8() const;

private:
    int width;
    int height;
    std::vector<float> rgba;
};

inline float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

inline float SmoothStep(float edge0, float edge1, float v)
{
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}
