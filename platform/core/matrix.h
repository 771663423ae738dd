// The one product of 4 x 4 matrices (rows of four floats, row vectors on the
// left) that the device, the mesh loader and the system all use, so that a
// transform comes out the same to the bit wherever it is worked out.
#pragma once

namespace platform {

// out = a * b; `out` may be `a` or `b`.
void MultiplyMatrices(const float* a, const float* b, float* out);

} // namespace platform
