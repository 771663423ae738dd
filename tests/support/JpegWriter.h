// JPEG files made in memory, for the tests and benchmarks of the decoders.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// A baseline JPEG of `width` x `height` at `quality` (libjpeg's 0-100);
// `row(y, rgb)` fills row y, `width` pixels of three bytes.
std::vector<std::uint8_t> EncodeJpeg(int width, int height, int quality,
                                     const std::function<void(int y, std::uint8_t* rgb)>& row);

} // namespace testsupport
