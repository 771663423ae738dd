// The picture decoders on any bytes (BMP with its run-length forms, PNG,
// JPEG) as the image server meets them: a file of the folder, read by its
// file reader and decoded within the picture budget. Run with a malloc limit
// at that budget (tools/fuzz.sh does) and inputs long enough to hold a scan
// bomb. A picture that decodes has exactly the pixels its size says, and
// the server's reduction of it is one 128 x 128 picture.
#include <cstdlib>

#include "fuzz/FuzzRuntime.h"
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
    static const std::string path = fuzzing::WriteScratchFile("picture", nullptr, 0);
    fuzzing::WriteScratchFile("picture", data, size);
    static const platform::image::Budget budget = PictureBudget();
    platform::image::Image image;
    platform::image::Notes notes;
    if (DecodeImageFile(path, &image, &notes, &budget)) {
        CheckDecoded(image);
        if (ToPicture(image).size() != static_cast<std::size_t>(kPictureSide * kPictureSide * 3))
            std::abort();
    } else if (notes.error.empty()) {
        std::abort();
    }
    return 0;
}
