// Anti-aliased pen strokes: tapered capsules rasterised into a coverage mask,
// and a small stroke alphabet laid out along a baseline.
#pragma once

#include <string>
#include <vector>

#include "Image.h"

struct Point {
    float x, y;
};

// A segment from a to b whose half-width runs from ra to rb; coverage is kept
// as the maximum of everything drawn, so joints do not darken.
void StrokeSegment(Mask& mask, Point a, Point b, float ra, float rb);
void StrokePolyline(Mask& mask, const std::vector<Point>& points, float radius);
void FillDisc(Mask& mask, Point centre, float radius);

struct TextStyle {
    float capHeight;  // pixels
    float weight;     // pen half-width, pixels
    float tracking;   // extra space between letters, in cap heights
};

// Width in pixels of `text` in the given style (letters A to Z and space).
float TextWidth(const std::string& text, const TextStyle& style);
// Draws `text` with its top-left corner at `origin`.
void StrokeText(Mask& mask, const std::string& text, Point origin, const TextStyle& style);
