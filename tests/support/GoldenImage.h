// Reference pictures for the renderer's scenes, stored as PNG files under
// tests/platform/render/golden/ and compared exactly. To rewrite them after an
// intended change of the picture, run the tests with QUORIN_UPDATE_GOLDEN=1
// set in the environment, look at the new files, and commit them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rendertest {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // X8R8G8B8, rows without gaps
};

bool ReadPng(const std::string& path, Image& image);

// Compares `image` with the stored picture `name`.png; with
// QUORIN_UPDATE_GOLDEN set, stores it instead. Returns an empty string on a
// match, else what differs.
std::string MatchGolden(const std::string& name, const Image& image);

} // namespace rendertest
