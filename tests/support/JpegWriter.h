// JPEG files made in memory, for the tests and benchmarks of the decoders.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// A baseline (or progressive) JPEG of `width` x `height` at `quality`
// (libjpeg's 0-100); `row(y, rgb)` fills row y, `width` pixels of three
// bytes.
std::vector<std::uint8_t> EncodeJpeg(int width, int height, int quality,
                                     const std::function<void(int y, std::uint8_t* rgb)>& row,
                                     bool progressive = false);

// The JPEG with its last scan repeated `times` more times before its end:
// how a small file makes a decoder go over the whole image again and again.
std::vector<std::uint8_t> RepeatLastScan(const std::vector<std::uint8_t>& jpeg, int times);

} // namespace testsupport
