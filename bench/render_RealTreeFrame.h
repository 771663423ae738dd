// The real heaviest frame, shared by the software renderer's benchmark and
// its peers'.
#pragma once

#include <memory>

#include "platform/d3d9.h"
#include "tests/render/RecordedFrame.h"

namespace treebench {

// Recorded once per program, from the bench app's first visit.
const rendertest::RecordedFrame& HeaviestFrame();

// A software device of its own, on `threads` renderer threads, with the frame's textures.
class SoftwareReplay {
public:
    explicit SoftwareReplay(int threads);
    ~SoftwareReplay();
    bool Ready() const;
    // The frame again; the clear colour changes with `frame`'s parity.
    void Draw(long frame);

private:
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::unique_ptr<rendertest::FrameReplay> replay;
};

} // namespace treebench
