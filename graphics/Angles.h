// Degrees become radians everywhere by this single-precision factor.
#pragma once

constexpr float kRadiansPerDegree = 0.017453289f;
