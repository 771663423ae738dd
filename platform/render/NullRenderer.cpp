// A stand-in renderer: keeps the buffers and clears them, draws nothing.
#include <algorithm>
#include <vector>

#include "platform/render/Renderer.h"

namespace platform::render {

namespace {

// BackBuffer shows only the zeros left by Resize or the last colour fill from Clear, as Draw
// touches neither buffer.
class NullRenderer final : public Renderer {
public:
    bool Resize(int newWidth, int newHeight) override
    {
        // Refused before anything changes, so the old size and buffers stay usable.
        if (newWidth <= 0 || newHeight <= 0)
            return false;
        width = newWidth;
        height = newHeight;
        colour.assign(static_cast<std::size_t>(width) * height, 0);
        // 0xFFFF is the value Clear stores for a depth of 1.0.
        depth.assign(static_cast<std::size_t>(width) * height, 0xFFFF);
        return true;
    }

    void Clear(DWORD flags, D3DCOLOR fill, float z) override
    {
        if (flags & D3DCLEAR_TARGET)
            std::fill(colour.begin(), colour.end(), fill);
        // Clamping keeps the product within 16 bits; the fraction is cut off, so 0.5 becomes
        // 32767.
        if (flags & D3DCLEAR_ZBUFFER)
            std::fill(depth.begin(), depth.end(), static_cast<std::uint16_t>(std::clamp(z, 0.0f, 1.0f) * 65535.0f));
    }

    void Draw(const DrawState&, D3DPRIMITIVETYPE, UINT, const void*, UINT) override {}

    // The pointer holds until the next successful Resize, which may move the buffer; `pitchBytes`
    // may be null.
    const std::uint32_t* BackBuffer(int* pitchBytes) const override
    {
        if (pitchBytes)
            *pitchBytes = width * 4;
        return colour.data();
    }

private:
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> colour;
    std::vector<std::uint16_t> depth;
};

} // namespace

std::unique_ptr<Renderer> CreateRenderer(int)
{
    return std::make_unique<NullRenderer>();
}

} // namespace platform::render
