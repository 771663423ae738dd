// Elementary functions that give the same bits on every processor and with
// every C library. The C library's single-precision acos and tan differ in
// their last bit between x86-64 and arm64 for some inputs, and the tree's
// shape and the camera would differ with them. These are worked out in
// double precision by additions, multiplications, divisions and square
// roots alone, which IEEE arithmetic rounds alike everywhere (the build keeps
// them from being fused), and rounded once to float: the nearest float to
// the true value but where that lies within about 1e-16 of halfway.
#pragma once

namespace platform::maths {

// The angle in radians, 0 to pi, whose cosine is x; NaN for x outside [-1, 1].
float Acos(float x);

// The tangent of x radians, for |x| below 1e6; NaN for infinities and NaN.
float Tan(float x);

} // namespace platform::maths
