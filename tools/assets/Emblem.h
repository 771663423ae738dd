// The piece's emblem: a small branching tree, drawn like the voice-grown one
// (a trunk, then scaled and tilted copies of it), in pen strokes.
#pragma once

#include <vector>

#include "Strokes.h"

struct EmblemStyle {
    Point root;        // foot of the trunk, pixels
    float trunk;       // trunk length, pixels
    float thickness;   // trunk half-width at the foot, pixels
    int depth;         // generations of branches
};

// Strokes the branches into `wood` and returns the tips of the last generation.
std::vector<Point> StrokeEmblem(Mask& wood, const EmblemStyle& style);
