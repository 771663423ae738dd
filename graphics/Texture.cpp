#include "graphics/Texture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3dx9.h"

namespace {

std::uint32_t Opaque(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// Five bits widened to eight, so that 31 becomes 255.
std::uint32_t Widened(std::uint32_t five)
{
    return (five << 3) | (five >> 2);
}

// One canvas pixel as an opaque texel: three bytes R, G, B, or, on a 16-bit
// canvas, a little-endian word with five bits each of red, green and blue.
std::uint32_t TexelOf(const std::uint8_t* pixel, int bytesPerPixel)
{
    if (bytesPerPixel == 3)
        return Opaque(pixel[0], pixel[1], pixel[2]);
    const std::uint32_t word = pixel[0] | (static_cast<std::uint32_t>(pixel[1]) << 8);
    return Opaque(Widened((word >> 10) & 0x1F), Widened((word >> 5) & 0x1F), Widened(word & 0x1F));
}

} // namespace

Texture::Texture() : texture(nullptr), fileName{}, canvas(nullptr), textureWidth(0), textureHeight(0) {}

Texture::~Texture()
{
    ReleaseTexture();
    delete canvas;
    canvas = nullptr;
}

void Texture::ReleaseTexture()
{
    if (texture)
        texture->Release();
    texture = nullptr;
}

bool Texture::LoadFromFile(IDirect3DDevice9* device, const char* name)
{
    // A name that does not fit the platform's path length names no file.
    if (!name || std::strlen(name) >= sizeof fileName)
        return false;
    std::strcpy(fileName, name);
    // A second load would otherwise lose the texture held from the first.
    ReleaseTexture();
    const DWORD filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;
    return SUCCEEDED(D3DXCreateTextureFromFileExA(device, fileName, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, filter, filter, 0, nullptr,
                                                  nullptr, &texture));
}

bool Texture::CreateDynamic(HDC dc, IDirect3DDevice9* device, int width, int height)
{
    textureWidth = width;
    textureHeight = height;
    ReleaseTexture();
    if (FAILED(D3DXCreateTexture(device, static_cast<UINT>(width), static_cast<UINT>(height), 1, 0, D3DFMT_A8R8G8B8,
                                 D3DPOOL_MANAGED, &texture))) {
        texture = nullptr;
        return false;
    }
    delete canvas;
    canvas = new (std::nothrow) DibCanvas;
    if (!canvas || !canvas->Create(dc, width, height, 24)) {
        delete canvas;
        canvas = nullptr;
        ReleaseTexture();
        return false;
    }
    Upload(device, 0, 0, width, height);
    return true;
}

bool Texture::Upload(IDirect3DDevice9*, int x, int y, int w, int h)
{
    if (!texture || !canvas)
        return false;
    // The end comes from the values passed in, before the start is clamped;
    // it is held to the texture and canvas so that no rectangle reaches
    // outside either.
    const int endX = std::min({x + w, textureWidth, canvas->width});
    const int endY = std::min({y + h, textureHeight, canvas->height});
    x = std::clamp(x, 0, textureWidth);
    y = std::clamp(y, 0, textureHeight);
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_DONOTWAIT)))
        return false;
    const int bytesPerPixel = canvas->header.biBitCount / 8;
    for (int r = y; r < endY; ++r) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                     static_cast<std::size_t>(r) * locked.Pitch);
        const std::uint8_t* canvasRow = canvas->pixels + static_cast<std::size_t>(r) * canvas->width * bytesPerPixel;
        for (int col = x; col < endX; ++col)
            row[col] = TexelOf(canvasRow + static_cast<std::size_t>(col) * bytesPerPixel, bytesPerPixel);
    }
    texture->UnlockRect(0);
    return true;
}
