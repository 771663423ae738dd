/*
 * Draws a binary tree of tapering strokes by recursion and collects the end points of its last
 * generation. Each branch starts at its parent's tip with the parent's tip radius, so the strokes
 * join without a step. A depth of 3 gives 15 strokes and 8 tips.
 */
#include "Emblem.h"

#include <cmath>

namespace {

constexpr float kDegrees = 0.017453289f;

struct Branch {
    Point foot;
    float heading;  // degrees from straight up, clockwise
    float length;
    float radius;
    int level;
};

// The spread alternates a little from level to level so the crown reads as
// grown rather than mirrored.
float Spread(int level, int side)
{
    // Level 0 turns by -24 and +30 degrees, level 1 by -24 and +20; the table repeats after nine
    // levels.
    static const float spreads[] = {27.0f, 22.0f, 30.0f, 24.0f, 28.0f, 21.0f, 26.0f, 23.0f, 25.0f};
    const float lean = (level % 2 == 0) ? 3.0f : -2.0f;
    return side * spreads[level % 9] + lean;
}

void Grow(Mask& wood, const Branch& b, int depth, std::vector<Point>& tips)
{
    // Pixel rows grow downward, so going up subtracts the cosine.
    const Point tip = {b.foot.x + b.length * std::sin(b.heading * kDegrees),
                       b.foot.y - b.length * std::cos(b.heading * kDegrees)};
    const float tipRadius = b.radius * 0.72f;
    StrokeSegment(wood, b.foot, tip, b.radius, tipRadius);
    // Only equality ends the recursion, so depth must be zero or more.
    if (b.level == depth) {
        tips.push_back(tip);
        return;
    }
    const float shrink = b.level == 0 ? 0.70f : 0.76f;
    for (int side : {-1, 1}) {
        const float asymmetry = (side == 1) ? 0.94f : 1.0f;
        Grow(wood, {tip, b.heading + Spread(b.level, side), b.length * shrink * asymmetry, tipRadius, b.level + 1},
             depth, tips);
    }
}

} // namespace

std::vector<Point> StrokeEmblem(Mask& wood, const EmblemStyle& style)
{
    std::vector<Point> tips;
    Grow(wood, {style.root, 0.0f, style.trunk, style.thickness, 0}, style.depth, tips);
    return tips;
}
