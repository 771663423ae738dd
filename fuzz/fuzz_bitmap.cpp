// The texture loader's decoders (BMP and PNG) on any bytes: a picture that
// decodes has exactly the pixels its size says, within the size limit.
#include <cstdlib>

#include "platform/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::image::Image image;
    if (!platform::image::DecodeImage(data, size, &image))
        return 0;
    if (image.width <= 0 || image.height <= 0 || image.width > platform::image::kMaxImageSide ||
        image.height > platform::image::kMaxImageSide ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        std::abort();
    return 0;
}
