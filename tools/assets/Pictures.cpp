/*
 * Paints the pictures in code, each call building and returning a new image from fixed numbers and
 * noise seeds, so the calls need no order. Line art is first gathered as coverage in masks, one
 * mask per colour, and then inked onto the image. Shaded pictures instead compute a colour for
 * each pixel from its centre's position. The logo does both: its background is set first and the
 * strokes are inked over it.
 */
#include "Pictures.h"

#include <cmath>

#include "Emblem.h"
#include "Noise.h"
#include "Strokes.h"

namespace {

constexpr Colour kInk = {0.09f, 0.13f, 0.11f};
constexpr Colour kGold = {0.72f, 0.54f, 0.20f};

float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

Colour Mix(Colour a, Colour b, float t)
{
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

// Half the measured width is taken off the centre. "QUORIN" at cap height 26 and tracking 0.34 is
// (4.20 + 5 * 0.34) * 26 = 153.4 pixels wide, so around 128 it starts at 51.3.
void CentredText(Mask& mask, const char* text, float centreX, float top, const TextStyle& style)
{
    StrokeText(mask, text, {centreX - TextWidth(text, style) / 2.0f, top}, style);
}

// A hairline that thins out towards both ends.
void Rule(Mask& mask, float centreX, float y, float halfLength, float radius)
{
    // Both halves carry the full radius at the centre, where they meet without a step.
    StrokeSegment(mask, {centreX - halfLength, y}, {centreX, y}, 0.05f, radius);
    StrokeSegment(mask, {centreX, y}, {centreX + halfLength, y}, radius, 0.05f);
}

void Buds(Mask& mask, const std::vector<Point>& tips, float radius)
{
    for (Point tip : tips)
        FillDisc(mask, tip, radius);
}

} // namespace

Image TitlePicture()
{
    Image image(256, 256);
    Mask wood(256, 256);
    Mask gold(256, 256);
    // The emblem's strokes go into one mask and the returned points into another, because each Ink
    // call applies a single colour.
    const std::vector<Point> tips = StrokeEmblem(wood, {{128.0f, 164.0f}, 44.0f, 3.2f, 7});
    Buds(gold, tips, 1.6f);
    Rule(wood, 128.0f, 165.0f, 58.0f, 0.9f);
    const TextStyle title = {26.0f, 1.6f, 0.34f};
    CentredText(wood, "QUORIN", 128.0f, 186.0f, title);
    Rule(gold, 128.0f, 228.0f, 22.0f, 0.8f);
    image.Ink(wood, kInk);
    image.Ink(gold, kGold);
    return image;
}

Image CreditPicture()
{
    Image image(256, 64);
    Mask wood(256, 64);
    Mask gold(256, 64);
    const std::vector<Point> tips = StrokeEmblem(wood, {{34.0f, 52.0f}, 15.0f, 1.5f, 5});
    Buds(gold, tips, 1.0f);
    const TextStyle thanks = {15.0f, 1.1f, 0.30f};
    // The line is set from its left edge, not centred: it is 8.72 * 15 = 130.8 pixels wide and
    // ends near x = 193, inside the 256.
    StrokeText(wood, "THANK YOU", {62.0f, 16.0f}, thanks);
    const TextStyle name = {8.0f, 0.7f, 0.55f};
    StrokeText(gold, "QUORIN", {63.0f, 41.0f}, name);
    image.Ink(wood, kInk);
    image.Ink(gold, kGold);
    return image;
}

Image GroundPicture()
{
    Image image(256, 256);
    const Colour moss = {0.24f, 0.32f, 0.22f};
    const Colour loam = {0.10f, 0.11f, 0.13f};
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Pixel centres map to -1..1, from -0.996 in the first column to 0.996 in the last.
            const float u = (x + 0.5f) / 128.0f - 1.0f;
            const float v = (y + 0.5f) / 128.0f - 1.0f;
            const float r = std::sqrt(u * u + v * v);
            const float grain = Fbm(x / 22.0f, y / 22.0f, 5, 11u);
            const float speck = Fbm(x / 3.0f, y / 3.0f, 2, 29u);
            // Faint rings spreading from where the tree stands, like a voice in still water.
            const float rings = 0.5f + 0.5f * std::cos(r * 38.0f - grain * 3.0f);
            // Border pixels have r of at least 0.996, past the 0.98 where the pool ends, so the
            // whole border is black.
            const float pool = 1.0f - SmoothStep(0.05f, 0.98f, r);
            // Grain below about 0.115 gives pure loam and above about 0.885 pure moss; the clamp
            // widens both ends of the mix.
            Colour c = Mix(loam, moss, Clamp01(grain * 1.3f - 0.15f));
            // Light peaks at 1.15, so even the strongest channel, moss green, stays within range
            // after the gain: 0.32 * 1.15 * 2.2 = 0.81. The rings weaken as r grows.
            const float light = pool * pool * (0.75f + 0.25f * rings * (1.0f - r)) * (0.85f + 0.3f * speck);
            c = {c.r * light * 2.2f, c.g * light * 2.2f, c.b * light * 2.2f};
            image.Set(x, y, c);
        }
    }
    return image;
}

Image LightPicture(bool first)
{
    Image image(64, 64);
    const Colour warm = first ? Colour{1.0f, 0.93f, 0.78f} : Colour{1.0f, 0.88f, 0.66f};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Dividing by 31 rather than 32 puts the outermost pixel centres at 31.5 / 31 = 1.016,
            // beyond the radius where the fade below reaches zero.
            const float dx = (x + 0.5f - 32.0f) / 31.0f;
            const float dy = (y + 0.5f - 32.0f) / 31.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            float glow = std::exp(-r * r * 18.0f) + 0.35f * std::exp(-r * r * 4.5f);
            // Each term is a thin ray: the first falls off quickly with dx and so runs vertically,
            // the second runs horizontally.
            if (first)
                glow += 0.25f * std::exp(-std::fabs(dx) * 28.0f - r * 2.5f) +
                        0.25f * std::exp(-std::fabs(dy) * 28.0f - r * 2.5f);
            // The edge is exactly black, so clamped sampling never shows the square.
            glow *= 1.0f - SmoothStep(0.80f, 1.0f, r);
            const float core = std::exp(-r * r * 60.0f);
            image.Set(x, y, Mix(Colour{warm.r * glow, warm.g * glow, warm.b * glow}, Colour{1, 1, 1}, core * 0.6f));
        }
    }
    return image;
}

Image SphereMapPicture()
{
    Image image(256, 256);
    const float key[3] = {-0.48f, 0.62f, 0.62f};
    // The half vector lies between the key light and the viewer on +z. Its scale does not matter,
    // since the highlight divides by its length.
    const float half[3] = {key[0] / 1.9f, key[1] / 1.9f, (key[2] + 1.0f) / 1.9f};
    const Colour bark = {0.78f, 0.80f, 0.70f};
    const Colour shade = {0.10f, 0.16f, 0.17f};
    const Colour sky = {0.45f, 0.62f, 0.72f};
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float nx = (x + 0.5f) / 128.0f - 1.0f;
            // Rows run downwards but normals point up, hence the flipped sign.
            float ny = 1.0f - (y + 0.5f) / 128.0f;
            float rr = nx * nx + ny * ny;
            // Pixels outside the disc take the normal of the nearest point on its outline. Without
            // this the corners, where rr is about 1.98, would take the square root of a negative
            // number.
            if (rr > 1.0f) {
                const float r = std::sqrt(rr);
                nx /= r;
                ny /= r;
                rr = 1.0f;
            }
            const float nz = std::sqrt(1.0f - rr);
            const float diffuse = Clamp01(nx * key[0] + ny * key[1] + nz * key[2]);
            const float hn = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
            const float spec = std::pow(Clamp01((nx * half[0] + ny * half[1] + nz * half[2]) / hn), 36.0f);
            // The rim grows as the surface turns away from the viewer, at full strength at the
            // bottom (ny = -1) and 0.3 at the top.
            const float rim = std::pow(1.0f - nz, 2.5f) * Clamp01(0.5f - ny * 0.5f + 0.3f);
            // The larger divisor on y stretches the grain into vertical streaks.
            const float grain = Fbm(x / 9.0f, y / 30.0f, 3, 5u);
            Colour c = Mix(shade, bark, 0.12f + 0.88f * diffuse);
            c = {c.r * (0.9f + 0.2f * grain), c.g * (0.9f + 0.2f * grain), c.b * (0.9f + 0.2f * grain)};
            c = Mix(c, Colour{1.0f, 0.95f, 0.84f}, spec * 0.85f);
            c = Mix(c, sky, rim * 0.55f);
            image.Set(x, y, c);
        }
    }
    return image;
}

Image LogoPicture()
{
    Image image(128, 128);
    const Colour deep = {0.05f, 0.12f, 0.10f};
    const Colour glow = {0.20f, 0.30f, 0.22f};
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const float dx = (x + 0.5f - 64.0f) / 64.0f;
            // The glow is centred at y = 70, slightly below the middle of the picture.
            const float dy = (y + 0.5f - 70.0f) / 64.0f;
            image.Set(x, y, Mix(glow, deep, Clamp01(std::sqrt(dx * dx + dy * dy))));
        }
    }
    // Inking comes after the fill, which sets every pixel and would wipe out earlier strokes.
    Mask wood(128, 128);
    Mask buds(128, 128);
    const std::vector<Point> tips = StrokeEmblem(wood, {{64.0f, 104.0f}, 30.0f, 2.4f, 6});
    Buds(buds, tips, 1.3f);
    Rule(wood, 64.0f, 105.0f, 40.0f, 0.8f);
    image.Ink(wood, kGold);
    image.Ink(buds, Colour{1.0f, 0.86f, 0.52f});
    return image;
}
