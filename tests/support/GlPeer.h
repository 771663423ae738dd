// The software renderer's peer: a recorded frame drawn through OpenGL 3.3
// core by Mesa's llvmpipe, on an EGL context without a surface, into a
// framebuffer object the size of the back buffer. The textures go up once;
// each draw then sets the states that changed (depth, blend, cull, texture
// stage, sampler), its matrix and its vertices, as a program written for
// OpenGL would. Pictures come back in the back buffer's layout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/RecordedFrame.h"

namespace rendertest {

class GlPeer {
public:
    GlPeer();
    ~GlPeer();
    GlPeer(const GlPeer&) = delete;
    GlPeer& operator=(const GlPeer&) = delete;

    // llvmpipe with `threads` rasterising threads (LP_NUM_THREADS), drawing
    // `frame`, which must outlive the peer. False, with Failure() saying
    // why, when there is no such context.
    bool Init(int threads, const RecordedFrame& frame, int width = 640, int height = 480);
    const std::string& Failure() const { return failure; }
    // The renderer OpenGL names ("llvmpipe (LLVM 15.0.6, 256 bits)").
    std::string RendererName() const;

    // The frame's draws, cleared to `clearColour`, finished (glFinish).
    void Draw(std::uint32_t clearColour);
    // The picture drawn, X8R8G8B8 rows from the top.
    std::vector<std::uint32_t> Pixels() const;

private:
    struct Context;
    std::unique_ptr<Context> gl;
    std::string failure;
};

} // namespace rendertest
