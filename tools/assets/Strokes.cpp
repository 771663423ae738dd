/*
 * Rasterises pen strokes and lettering into a coverage mask. All drawing ends in StrokeSegment: a
 * polyline is a chain of segments, a disc a segment of no length, and text a set of polylines.
 * Letters are stored as strokes in units of the cap height, and the text functions scale them to
 * pixels while moving a pen to the right. Cells only ever rise, so the order of strokes does not
 * change the result.
 */
#include "Strokes.h"

#include <algorithm>
#include <cmath>
#include <map>

void StrokeSegment(Mask& mask, Point a, Point b, float ra, float rb)
{
    // Coverage ends half a pixel outside the radius; the rest of the margin allows for pixel
    // centres and rounding.
    const float reach = std::max(ra, rb) + 1.5f;
    // The box is clipped to the mask, so strokes may run over its edge, and one wholly outside
    // leaves the loops empty.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
    const int x1 = std::min(mask.width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
    const int y1 = std::min(mask.height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSq = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f - a.x;
            const float py = y + 0.5f - a.y;
            // Clamping t to the segment gives round ends. A zero length would divide by zero, so t
            // stays 0 there, which is what FillDisc relies on.
            const float t = lengthSq > 0.0f ? Clamp01((px * dx + py * dy) / lengthSq) : 0.0f;
            const float ex = px - t * dx;
            const float ey = py - t * dy;
            const float radius = ra + (rb - ra) * t;
            // The edge is a ramp one pixel wide: with radius 2, a distance of 1.5 gives 1, 2 gives
            // 0.5 and 2.5 gives 0.
            const float cover = Clamp01(radius + 0.5f - std::sqrt(ex * ex + ey * ey));
            float& cell = mask.At(x, y);
            cell = std::max(cell, cover);
        }
    }
}

void StrokePolyline(Mask& mask, const std::vector<Point>& points, float radius)
{
    // Fewer than two points draw nothing.
    for (size_t i = 1; i < points.size(); ++i)
        StrokeSegment(mask, points[i - 1], points[i], radius, radius);
}

void FillDisc(Mask& mask, Point centre, float radius)
{
    StrokeSegment(mask, centre, centre, radius, radius);
}

namespace {

constexpr float kPi = 3.14159265f;

using Glyph = std::vector<std::vector<Point>>;

// An elliptical arc in glyph units (x right, y down, cap height 1), degrees
// measured clockwise from the right on screen.
std::vector<Point> Arc(float cx, float cy, float rx, float ry, float from, float to)
{
    std::vector<Point> points;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        // With y pointing down, -90 is the top and 90 the bottom. A range may run backwards: U
        // goes from 180 to 0 through its lowest point.
        const float angle = (from + (to - from) * i / steps) * kPi / 180.0f;
        points.push_back({cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
    }
    return points;
}

// Appends the second run to a copy of the first, so the pen draws a straight line between them
// unless they meet.
std::vector<Point> Join(std::vector<Point> a, const std::vector<Point>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The advance is the letter's own width in cap heights, without tracking; each stroke is one
// polyline with the pen lifted in between.
struct GlyphEntry {
    float advance;
    Glyph strokes;
};

// Built once, on first use. Only these letters and the space exist: looking up another character
// with at() throws std::out_of_range.
const std::map<char, GlyphEntry>& Alphabet()
{
    static const std::map<char, GlyphEntry> glyphs = {
        {'A', {0.78f, {{{0.04f, 1}, {0.39f, 0}, {0.74f, 1}}, {{0.17f, 0.64f}, {0.61f, 0.64f}}}}},
        {'H', {0.72f, {{{0.08f, 0}, {0.08f, 1}}, {{0.64f, 0}, {0.64f, 1}}, {{0.08f, 0.5f}, {0.64f, 0.5f}}}}},
        {'I', {0.22f, {{{0.11f, 0}, {0.11f, 1}}}}},
        {'K', {0.68f, {{{0.08f, 0}, {0.08f, 1}}, {{0.62f, 0}, {0.08f, 0.62f}}, {{0.27f, 0.42f}, {0.64f, 1}}}}},
        {'N', {0.74f, {{{0.08f, 1}, {0.08f, 0}, {0.66f, 1}, {0.66f, 0}}}}},
        {'O', {0.90f, {Arc(0.45f, 0.5f, 0.40f, 0.5f, 0, 360)}}},
        {'Q', {0.90f, {Arc(0.45f, 0.5f, 0.40f, 0.5f, 0, 360), {{0.56f, 0.74f}, {0.86f, 1.06f}}}}},
        {'R', {0.70f,
               {Join(Join({{0.08f, 1}, {0.08f, 0}, {0.36f, 0}}, Arc(0.36f, 0.26f, 0.26f, 0.26f, -90, 90)),
                     {{0.08f, 0.52f}}),
                {{0.34f, 0.52f}, {0.66f, 1}}}}},
        {'T', {0.66f, {{{0.02f, 0}, {0.64f, 0}}, {{0.33f, 0}, {0.33f, 1}}}}},
        {'U', {0.74f, {Join(Join({{0.08f, 0}, {0.08f, 0.63f}}, Arc(0.37f, 0.63f, 0.29f, 0.37f, 180, 0)),
                            {{0.66f, 0}})}}},
        {'Y', {0.70f, {{{0.02f, 0}, {0.35f, 0.5f}, {0.68f, 0}}, {{0.35f, 0.5f}, {0.35f, 1}}}}},
        {' ', {0.40f, {}}},
    };
    return glyphs;
}

} // namespace

float TextWidth(const std::string& text, const TextStyle& style)
{
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        width += Alphabet().at(text[i]).advance * style.capHeight;
        // No tracking follows the last letter, so centred text is not pushed to the left. Empty
        // text has width 0.
        if (i + 1 < text.size())
            width += style.tracking * style.capHeight;
    }
    return width;
}

void StrokeText(Mask& mask, const std::string& text, Point origin, const TextStyle& style)
{
    float penX = origin.x;
    for (char letter : text) {
        const GlyphEntry& glyph = Alphabet().at(letter);
        // A space has no strokes and only moves the pen. The tail of Q reaches 1.06, a little
        // below the baseline.
        for (const std::vector<Point>& stroke : glyph.strokes) {
            std::vector<Point> placed;
            for (Point p : stroke)
                placed.push_back({penX + p.x * style.capHeight, origin.y + p.y * style.capHeight});
            StrokePolyline(mask, placed, style.weight);
        }
        penX += (glyph.advance + style.tracking) * style.capHeight;
    }
}
