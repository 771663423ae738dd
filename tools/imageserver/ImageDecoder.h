// Pictures from image files (PNG, JPEG, BMP, told apart by their first
// bytes), turned into the 128 x 128 RGB pictures the installations take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // rows top down, 3 bytes a pixel
};

// False, with `error` set, when the file cannot be read or decoded.
bool DecodeImageFile(const std::string& path, RgbImage* image, std::string* error);

// Scaled so that the shorter side fills 128 pixels, the longer side cropped
// around the centre; each picture pixel averages the source pixels under it.
std::vector<std::uint8_t> ToPicture(const RgbImage& image);

constexpr int kPictureSide = 128;
