// Writers for the two picture formats the system reads.
#pragma once

#include <string>

#include "Image.h"

// An 8-bit RGBA PNG with no time stamp, so that the bytes depend on the pixels only.
bool WritePng(const std::string& path, const Image& image);
// An uncompressed 24-bit bottom-up BMP.
bool WriteBmp(const std::string& path, const Image& image);
