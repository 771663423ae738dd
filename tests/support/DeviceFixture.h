// A headless run with one software device of the system's 640 x 480 back
// buffer, for tests that draw through the device's own calls; frames are
// read back through the frame dump.
#pragma once

#include <cstdint>

#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/HeadlessRuntime.h"

namespace rendertest {

class DeviceFixture : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override;
    void TearDown() override;

    // A texture of one level filled from `texels` (width x height, rows without gaps).
    IDirect3DTexture9* MakeTexture(int width, int height, const std::uint32_t* texels);
    // Clears and begins the scene.
    void ClearTo(D3DCOLOR colour);
    // Ends the scene, presents the frame and reads it back as the frame dump wrote it.
    Image Present();

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    bool inScene = false;
};

} // namespace rendertest
