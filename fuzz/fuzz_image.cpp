// The picture decoders on any bytes (BMP with its run-length forms, PNG,
// JPEG), as the texture loader and the image server use them: a picture
// that decodes has exactly the pixels its size says, within the size limit,
// and the server's reduction of it is one 128 x 128 picture.
#include <cstdlib>

#include "platform/image/Image.h"
#include "tools/imageserver/PictureReader.h"

namespace {

void CheckDecoded(const platform::image::Image& image)
{
    using platform::image::kMaxImageSide;
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::image::Image image;
    platform::image::Notes notes;
    if (platform::image::DecodeImage(data, size, &image, nullptr, &notes)) {
        CheckDecoded(image);
        if (ToPicture(image).size() != static_cast<std::size_t>(kPictureSide * kPictureSide * 3))
            std::abort();
    }
    // The server's own road for photographs: shrunk while decoding.
    platform::image::Image shrunk;
    if (platform::image::DecodeJpeg(data, size, &shrunk, &notes, kPictureSide))
        CheckDecoded(shrunk);
    return 0;
}
