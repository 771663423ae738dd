#include "platform/core/matrix.h"

namespace platform {

// Row i of the product is the sum of b's rows weighted by a's row i, added
// in order of k: each element gets the same sums as the textbook loop, and
// the compiler can keep a whole row in one vector register.
void MultiplyMatrices(const float* a, const float* b, float* out)
{
    float product[16];
    for (int i = 0; i < 4; ++i) {
        float row[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                row[j] += a[i * 4 + k] * b[k * 4 + j];
        for (int j = 0; j < 4; ++j)
            product[i * 4 + j] = row[j];
    }
    for (int i = 0; i < 16; ++i)
        out[i] = product[i];
}

} // namespace platform
