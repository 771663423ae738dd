// One frame of the running installation, kept as the device saw it: the
// states the frames before it left, every call from its Clear to its
// Present, and the texels of every texture it binds. Replayed into a fresh
// device it draws the same picture, so the real frame can be measured on any
// renderer and with any thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d/RecordingDevice.h"
#include "platform/d3d9.h"

namespace rendertest {

struct RecordedTexture {
    std::uint64_t handle = 0;  // the texture's address in the recorded calls
    UINT width = 0;
    UINT height = 0;
    // Each level's texels, rows without gaps.
    std::vector<std::vector<std::uint32_t>> levels;
};

struct RecordedFrame {
    // First the calls that set the states the frame started from (the last
    // of each kind before it), then the frame's own.
    std::vector<platform::d3d::RecordedCall> calls;
    std::size_t inheritedCalls = 0;
    std::vector<RecordedTexture> textures;
    int draws = 0;
    long triangles = 0;

    // The place in `textures` of the texture recorded as `handle`; -1 for none.
    int TextureIndex(std::uint64_t handle) const;
};

// Runs `run`, in which devices are made and frames run, and keeps the calls
// made while `wanted` holds (one frame's), after the states left before it,
// with the textures they bind.
RecordedFrame RecordFrame(const std::function<bool()>& wanted, const std::function<void()>& run);

// Frame number `frame` of the program run by its own loop with the demo
// voice, on the headless runtime already started, in a current directory
// that holds the assets. Frame 320 is the heaviest: the tree grown whole,
// just before it dissolves. With `dumped`, the program dumps its frames as
// --dump does, and `dumped` receives its picture of that frame.
RecordedFrame RecordDemoVoiceFrame(long frame, std::vector<std::uint32_t>* dumped = nullptr);

// `frame` replayed into a software device of its own on `threads` renderer
// threads, as that device's dump wrote it; empty when it cannot be had.
std::vector<std::uint32_t> ReplayedPicture(const RecordedFrame& frame, int threads);

// The recorded frame's textures made on `device`, for replaying into it.
class FrameReplay {
public:
    FrameReplay(const RecordedFrame& frame, IDirect3DDevice9* device);
    ~FrameReplay();
    FrameReplay(const FrameReplay&) = delete;
    FrameReplay& operator=(const FrameReplay&) = delete;

    bool Ready() const { return ready; }
    // Makes the frame's calls again, clearing as recorded or to `clearColour` instead.
    void Draw() const;
    void Draw(D3DCOLOR clearColour) const;

private:
    enum class Method : std::uint8_t {
        Other, Clear, BeginScene, EndScene, Present, SetRenderState, SetTextureStageState, SetSamplerState,
        SetTransform, SetViewport, SetFVF, SetTexture, DrawPrimitiveUP
    };
    // A call told by its method once, not by its name at every replay.
    struct Step {
        Method method;
        const platform::d3d::RecordedCall* call;
        IDirect3DTexture9* texture;  // SetTexture's
    };
    IDirect3DTexture9* TextureFor(std::uint64_t handle) const;
    void Call(const Step& step, const D3DCOLOR* clearColour) const;

    const RecordedFrame& frame;
    IDirect3DDevice9* device;
    std::vector<IDirect3DTexture9*> textures;  // in the order of frame.textures
    std::vector<Step> steps;
    bool ready = false;
};

} // namespace rendertest
