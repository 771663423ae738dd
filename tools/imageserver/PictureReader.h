// The server's rules on top of the platform's image decoders: files of the
// folder read with a size limit, and decoded pictures turned into the
// 128 x 128 RGB pictures the installations take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Image.h"

constexpr int kPictureSide = 128;

// False, with `notes->error` set, when the file cannot be read or decoded;
// `notes->warnings` holds what the format's library warned about.
bool DecodeImageFile(const std::string& path, platform::image::Image* image, platform::image::Notes* notes);

// Scaled so that the shorter side fills 128 pixels, the longer side cropped
// around the centre; each picture pixel averages the source pixels under it.
std::vector<std::uint8_t> ToPicture(const platform::image::Image& image);
