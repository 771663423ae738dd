// The interface through which the software device draws: it owns the colour
// and depth buffers and turns draw calls, with a copy of every state that
// affects them, into pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d9.h"

namespace platform::render {

class WorkerPool;

// One mip level: 32-bit A8R8G8B8 texels, rows `pitch` bytes apart.
struct TextureLevel {
    int width;
    int height;
    int pitch;
    const std::uint32_t* texels;
};

constexpr int kMaxTextureLevels = 14; // 8192 pixels a side and the levels below

struct TextureView {
    int levelCount;
    TextureLevel levels[kMaxTextureLevels];
};

// The device's state arrays are indexed by the platform's state values.
constexpr int kRenderStateCount = 256;
constexpr int kTextureStageCount = 8;
constexpr int kTextureStageStateCount = 33;
constexpr int kSamplerCount = 8;
constexpr int kSamplerStateCount = 14;
constexpr int kLightCount = 8;

// Every state of the device, as it is at a draw call. States the device does
// not know stay 0.
struct DrawState {
    DWORD renderStates[kRenderStateCount];
    DWORD stageStates[kTextureStageCount][kTextureStageStateCount];
    DWORD samplerStates[kSamplerCount][kSamplerStateCount];
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DVIEWPORT9 viewport;
    D3DMATERIAL9 material;
    D3DLIGHT9 lights[kLightCount];
    BOOL lightEnabled[kLightCount];
    DWORD fvf;
    // Stage 0's texture; null when none is bound (reads as opaque white).
    const TextureView* texture;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Makes the X8R8G8B8 colour buffer and the 16-bit depth buffer of this
    // size; their content is undefined until the next Clear.
    virtual bool Resize(int width, int height) = 0;
    // `flags` of D3DCLEAR_TARGET and D3DCLEAR_ZBUFFER; `z` from 0 to 1.
    virtual void Clear(DWORD flags, D3DCOLOR colour, float z) = 0;
    // The device has checked the arguments: a known FVF, a strip or fan, at
    // least one primitive, vertices of `stride` bytes each (primitiveCount + 2 of them).
    virtual void Draw(const DrawState& state, D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                      UINT stride) = 0;
    // The colour buffer, finished once the draw calls before it are.
    virtual const std::uint32_t* BackBuffer(int* pitchBytes) const = 0;
    // Draws may run later, in batches: until this returns (or BackBuffer is
    // called) the renderer may still read the vertices' copies and the
    // texels of every texture drawn with. The device calls it before a
    // texture's texels change (LockRect) or are freed.
    virtual void Finish() = 0;
    // The threads that draw, for work that runs between frames; null when
    // the renderer has none of its own.
    virtual WorkerPool* Workers() { return nullptr; }
};

// `threads` workers (0: one per processor, at most 8); drawing gives the
// same pixels whatever their number.
std::unique_ptr<Renderer> CreateRenderer(int threads);

} // namespace platform::render
