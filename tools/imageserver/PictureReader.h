// The server's rules on top of the platform's image decoders: files of the
// folder read without blocking and with a size limit, decoded within a
// budget, and turned into the 128 x 128 RGB pictures the installations take.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Image.h"

constexpr int kPictureSide = 128;

// What one picture may cost to decode. Within the memory budget fit photos
// of 16 megapixels as PNG, and progressive JPEG photos of 40; real files have
// about ten scans; the time is that of a slow processor on a large photo.
constexpr std::size_t kDecodeMemoryBytes = 128u * 1024 * 1024;
constexpr int kDecodeScans = 100;
constexpr std::uint32_t kDecodeMilliseconds = 2000;

// The budget above; `cancel`, when given, stops the decode once it is set.
platform::image::Budget PictureBudget(const std::atomic<bool>* cancel = nullptr);

// False, with `notes->error` set, when the file cannot be read or decoded
// (a FIFO, a device or a folder in its place is not read at all), and
// `*passing` set when what stopped the read passes (descriptors or memory
// short); `notes->warnings` holds what the format's library warned about.
bool DecodeImageFile(const std::string& path, platform::image::Image* image, platform::image::Notes* notes,
                     const platform::image::Budget* budget = nullptr, bool* passing = nullptr);

// Scaled so that the shorter side fills 128 pixels, the longer side cropped
// around the centre; each picture pixel averages the source pixels under it.
std::vector<std::uint8_t> ToPicture(const platform::image::Image& image);
