/*
 * Makes what the graphics tests feed in and look at: a window and device, BMP and PNG files built
 * in memory, and the texels of a texture level read back. The little-endian writers PutU16 and
 * PutU32 fill given offsets of a string sized beforehand, so the caller has to see that the bytes
 * exist. Pixels are handed over as 0xAARRGGBB or as palette indices, rows from the top, and the
 * builders arrange them as the format wants.
 */
#include "tests/support/GraphicsSupport.h"
#include "tests/support/DeviceParameters.h"

#include <png.h>

#include <cstring>

#include "platform/d3d9.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace graphicstest {
namespace {

LRESULT DefaultProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The checksum PNG chunks carry, computed bit by bit. 0u - (crc & 1u) is a mask of all ones when
// the low bit is set and zero otherwise, so the constant is mixed in without a branch.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void PutU32BigEndian(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

} // namespace

HWND GraphicsTest::MakeWindow(int clientWidth, int clientHeight)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefaultProcedure;
    windowClass.lpszClassName = "GraphicsTest";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "GraphicsTest", "GraphicsTest", WS_CAPTION, 0, 0, clientWidth, clientHeight, nullptr,
                           nullptr, nullptr, nullptr);
}

IDirect3DDevice9* GraphicsTest::MakeDevice(int width, int height)
{
    HWND hwnd = MakeWindow(width, height);
    HMODULE module = LoadLibraryA("d3d9.dll");
    auto create = reinterpret_cast<Direct3DCreate9Function>(GetProcAddress(module, "Direct3DCreate9"));
    FreeLibrary(module);
    if (!create)
        return nullptr;
    IDirect3D9* direct3d = create(D3D_SDK_VERSION);
    if (!direct3d)
        return nullptr;
    D3DPRESENT_PARAMETERS params = testsupport::BackBufferParameters(width, height, hwnd);
    IDirect3DDevice9* device = nullptr;
    direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                           &device);
    // The device keeps its own reference to the Direct3D object, so this one can go. The caller
    // owns the device, which is null if CreateDevice failed.
    direct3d->Release();
    return device;
}

void PutU16(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string BmpHeaders(int width, int height, int bitCount, std::uint32_t paletteBytes, std::uint32_t imageBytes)
{
    // File header, info header, palette: with 256 palette entries of 4 bytes the pixels start at
    // 1078. Fields not written below stay 0, among them the compression field, where 0 means none.
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    std::string file(offset + imageBytes, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 2, static_cast<std::uint32_t>(file.size()));
    PutU32(file, 10, offset);
    PutU32(file, 14, 40);
    PutU32(file, 18, static_cast<std::uint32_t>(width));
    PutU32(file, 22, static_cast<std::uint32_t>(height));
    PutU16(file, 26, 1);
    PutU16(file, 28, static_cast<std::uint32_t>(bitCount));
    PutU32(file, 34, imageBytes);
    return file;
}

std::string Bmp8(int width, int height, int paletteSize, const std::vector<std::uint8_t>& indices)
{
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 8.
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    std::string file = BmpHeaders(width, height, 8, static_cast<std::uint32_t>(paletteSize) * 4,
                                  static_cast<std::uint32_t>(stride * height));
    PutU32(file, 46, static_cast<std::uint32_t>(paletteSize));
    // Entry i is the grey i, i, i, so a loaded texel tells which index it came from.
    for (int i = 0; i < paletteSize; ++i)
        PutU32(file, 54 + i * 4, static_cast<std::uint32_t>(i * 0x010101));
    const std::size_t start = 54 + paletteSize * 4;
    // A positive height means rows from the bottom up, so the last row of indices is written
    // first.
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            file[start + row * stride + x] = static_cast<char>(indices[(height - 1 - row) * width + x]);
    return file;
}

std::string Bmp32WithAlpha(int width, int height, const std::vector<std::uint32_t>& argb)
{
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(width) * height * 4;
    // A 56-byte header: the 40-byte one, then the red, green, blue and alpha masks.
    std::string file(14 + 56 + imageBytes, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 2, static_cast<std::uint32_t>(file.size()));
    PutU32(file, 10, 14 + 56);
    PutU32(file, 14, 56);
    PutU32(file, 18, static_cast<std::uint32_t>(width));
    // Negative height: rows run from the top, so argb goes in as it stands.
    PutU32(file, 22, static_cast<std::uint32_t>(-height));
    PutU16(file, 26, 1);
    PutU16(file, 28, 32);
    PutU32(file, 30, 3);
    PutU32(file, 54, 0x00FF0000);
    PutU32(file, 58, 0x0000FF00);
    PutU32(file, 62, 0x000000FF);
    PutU32(file, 66, 0xFF000000);
    for (std::size_t i = 0; i < argb.size(); ++i)
        PutU32(file, 70 + i * 4, argb[i]);
    return file;
}

std::string Png(int width, int height, const std::vector<std::uint32_t>& argb, bool alpha)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t value : argb) {
        pixels.push_back(static_cast<std::uint8_t>(value));
        pixels.push_back(static_cast<std::uint8_t>(value >> 8));
        pixels.push_back(static_cast<std::uint8_t>(value >> 16));
        if (alpha)
            pixels.push_back(static_cast<std::uint8_t>(value >> 24));
    }
    // Without a buffer the first call only works out the size; the second writes, and size then
    // holds the bytes used.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return {};
    std::string file(size, '\0');
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    file.resize(size);
    return file;
}

// Changes the stated size while the pixel data stays as it was. The checksum is renewed, or a
// reader could reject the header before using the size. It covers 17 bytes from offset 12, 4 of
// type and 13 of data, and so sits at 12 + 17 = 29. The png must have at least 33 bytes.
std::string PngWithHeaderSize(std::string png, std::uint32_t width, std::uint32_t height)
{
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., checksum over type and data.
    PutU32BigEndian(png, 16, width);
    PutU32BigEndian(png, 20, height);
    PutU32BigEndian(png, 29, Crc32(reinterpret_cast<const std::uint8_t*>(png.data()) + 12, 17));
    return png;
}

std::vector<std::uint32_t> ReadLevel(IDirect3DTexture9* texture, UINT level)
{
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(level, &desc)))
        return {};
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return {};
    std::vector<std::uint32_t> texels;
    for (UINT y = 0; y < desc.Height; ++y) {
        // The pitch may be larger than width * 4, so rows are found by it and only Width texels
        // are taken. Texels must be 32 bits wide.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                                 static_cast<std::size_t>(y) * locked.Pitch);
        texels.insert(texels.end(), row, row + desc.Width);
    }
    texture->UnlockRect(level);
    return texels;
}

} // namespace graphicstest
