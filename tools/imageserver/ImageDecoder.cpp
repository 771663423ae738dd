/*
 * Turns an image file into a small square RGB picture in two steps. DecodeImageFile picks a
 * decoder from the file's first bytes, and the decoder fills an RgbImage with rows packed without
 * padding, having passed the dimensions through Fits before sizing the buffer. ToPicture then
 * relies on that packing to find source pixels by plain arithmetic, cropping the centre square and
 * averaging it down.
 */
#include "tools/imageserver/ImageDecoder.h"

#include <SDL.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <memory>

namespace {

// Larger files or images are refused rather than decoded: a folder anyone
// can drop files into must not exhaust the server's memory.
constexpr long kMaxFileBytes = 64L * 1024 * 1024;
constexpr std::uint64_t kMaxPixels = 40ull * 1000 * 1000;

// The 64-bit product cannot overflow for dimensions of 32 bits each. 8000 x 5000 is exactly
// 40,000,000 pixels and passes; 8001 x 5000 is refused.
bool Fits(std::uint64_t width, std::uint64_t height, std::string* error)
{
    if (width == 0 || height == 0 || width * height > kMaxPixels) {
        *error = "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is empty or too large";
        return false;
    }
    return true;
}

bool DecodePng(const std::string& path, RgbImage* image, std::string* error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = png.message;
        return false;
    }
    if (!Fits(png.width, png.height, error)) {
        // Only the header has been read, so libpng still holds its reading state, which
        // png_image_finish_read would otherwise release.
        png_image_free(&png);
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it. It also
    // makes libpng convert grey, palette and 16-bit images to three bytes a pixel. With no
    // background given below, transparent pixels are blended onto what the buffer holds, which is
    // black for an image passed in empty.
    png.format = PNG_FORMAT_RGB;
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
        *error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// The manager must stay the first member: libjpeg knows only its address, and OnJpegError casts
// that back to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, and its default one ends the process. This one
// stores the text where the setjmp branch can read it, then jumps there.
void OnJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->escape, 1);
}

// Nothing with a destructor lives between setjmp and the decoder's calls:
// the rows go straight into the image's buffer, sized before decoding.
bool DecodeJpegFile(std::FILE* file, RgbImage* image, std::string* error)
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    // The jump target has to be set before the first libjpeg call that can fail. An error in a
    // later call resumes here with a nonzero value, releases the decoder and returns false.
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        *error = errors.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (!Fits(info.image_width, info.image_height, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // jpeg_read_header sets a default colour space, so the choice comes after it and before
    // jpeg_start_decompress. Grey files are expanded to three channels; a conversion libjpeg
    // lacks, such as CMYK to RGB, ends in OnJpegError.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image->width = static_cast<int>(info.output_width);
    image->height = static_cast<int>(info.output_height);
    image->pixels.resize(static_cast<std::size_t>(image->width) * image->height * 3);
    // Each call delivers one row and advances output_scanline, which thus serves as both the loop
    // counter and the row's place in the buffer.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image->pixels.data() + static_cast<std::size_t>(info.output_scanline) * image->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodeJpeg(const std::string& path, RgbImage* image, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    // An error jump lands inside DecodeJpegFile, which then returns normally, so the file is
    // closed on failure too.
    const bool decoded = DecodeJpegFile(file, image, error);
    std::fclose(file);
    return decoded;
}

bool DecodeBmp(const std::string& path, RgbImage* image, std::string* error)
{
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    if (!loaded) {
        *error = SDL_GetError();
        return false;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) {
        *error = SDL_GetError();
        return false;
    }
    if (!Fits(rgb->w, rgb->h, error)) {
        SDL_FreeSurface(rgb);
        return false;
    }
    image->width = rgb->w;
    image->height = rgb->h;
    image->pixels.resize(static_cast<std::size_t>(rgb->w) * rgb->h * 3);
    // SDL may pad its rows, so source rows advance by pitch and target rows by width times 3. At 5
    // pixels wide a row holds 15 bytes of colour but may take up 16.
    for (int y = 0; y < rgb->h; ++y)
        std::memcpy(image->pixels.data() + static_cast<std::size_t>(y) * rgb->w * 3,
                    static_cast<const std::uint8_t*>(rgb->pixels) + static_cast<std::size_t>(y) * rgb->pitch,
                    static_cast<std::size_t>(rgb->w) * 3);
    SDL_FreeSurface(rgb);
    return true;
}

bool ReadHead(const std::string& path, std::uint8_t head[8], std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    const std::size_t got = std::fread(head, 1, 8, file);
    std::fclose(file);
    if (size > kMaxFileBytes) {
        *error = "file larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB";
        return false;
    }
    if (got < 8) {
        *error = "file too short for an image";
        return false;
    }
    return true;
}

} // namespace

bool DecodeImageFile(const std::string& path, RgbImage* image, std::string* error)
{
    std::uint8_t head[8];
    if (!ReadHead(path, head, error))
        return false;
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The extension plays no part: a JPEG file named as a PNG still reaches the JPEG decoder.
    if (std::memcmp(head, kPng, 8) == 0)
        return DecodePng(path, image, error);
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return DecodeJpeg(path, image, error);
    if (head[0] == 'B' && head[1] == 'M')
        return DecodeBmp(path, image, error);
    *error = "not a PNG, JPEG or BMP file";
    return false;
}

// The image needs at least one pixel each way, since spans are never shorter than one. For 1920 x
// 1080, side is 1080, left is 420 and top is 0, so 420 columns are dropped on either side.
std::vector<std::uint8_t> ToPicture(const RgbImage& image)
{
    std::vector<std::uint8_t> picture(kPictureSide * kPictureSide * 3);
    const int side = std::min(image.width, image.height);
    const int left = (image.width - side) / 2;
    const int top = (image.height - side) / 2;
    // Source span [first, end) of picture index i along one axis.
    auto span = [side](int i, int* first, int* end) {
        *first = i * side / kPictureSide;
        *end = std::max(*first + 1, (i + 1) * side / kPictureSide);
    };
    // With a side of 1080, index 0 covers source pixels 0 to 7 and index 15 covers 126 to 134:
    // spans differ by a pixel but leave no gaps. With a side of 64, indices 0 and 1 both take
    // pixel 0, so small images are enlarged by repetition.
    for (int y = 0; y < kPictureSide; ++y) {
        int y0, y1;
        span(y, &y0, &y1);
        for (int x = 0; x < kPictureSide; ++x) {
            int x0, x1;
            span(x, &x0, &x1);
            std::uint32_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* row = image.pixels.data() + (static_cast<std::size_t>(top + sy) * image.width + left) * 3;
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += row[sx * 3 + c];
            }
            // Adding half the count rounds to the nearest value: a sum of 100 over 64 pixels gives
            // 132 / 64 = 2, where plain division would give 1.
            const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c)
                picture[(y * kPictureSide + x) * 3 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return picture;
}
