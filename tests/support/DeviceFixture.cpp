/*
 * Gives rendering tests a 640 by 480 Direct3D device on the headless runtime and a way to look at
 * what it drew. A test calls ClearTo to open a scene, draws, then calls Present, which closes the
 * scene and reads the dumped PNG back as an image.
 */
#include "tests/support/DeviceFixture.h"
#include "tests/support/DeviceParameters.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/output/FrameOutput.h"
#include "platform/runtime.h"

namespace rendertest {

void DeviceFixture::SetUp()
{
    HeadlessRuntime::SetUp();
    // Frames are read back through the dump, which is what makes a headless device draw them.
    platform::Options().dumpDir = ScratchDirectory() + "/frames";
    direct3d = Direct3DCreate9(31);
    ASSERT_NE(direct3d, nullptr);
    D3DPRESENT_PARAMETERS params = testsupport::BackBufferParameters(640, 480);
    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
}

void DeviceFixture::TearDown()
{
    // TearDown also runs when SetUp failed halfway, so either pointer may still be null.
    if (device)
        device->Release();
    if (direct3d)
        direct3d->Release();
    device = nullptr;
    direct3d = nullptr;
    HeadlessRuntime::TearDown();
}

// The fixture keeps no reference to the texture; the caller has to release it.
IDirect3DTexture9* DeviceFixture::MakeTexture(int width, int height, const std::uint32_t* texels)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTexture(device, width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    if (!texture)
        return nullptr;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Copied row by row because the locked pitch may be wider than the packed source rows of width
    // * 4 bytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, texels + y * width, width * 4);
    texture->UnlockRect(0);
    return texture;
}

void DeviceFixture::ClearTo(D3DCOLOR colour)
{
    // A second ClearTo without a Present in between would otherwise begin a scene inside an open
    // one.
    if (inScene)
        device->EndScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    inScene = SUCCEEDED(device->BeginScene());
}

Image DeviceFixture::Present()
{
    Image image;
    if (inScene)
        device->EndScene();
    inScene = false;
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Dumped frames are written off the frame path: wait for the file.
    platform::render::FinishFrameOutputs();
    // The name is fixed, so each call reads this same file, whichever frame it presented.
    EXPECT_TRUE(ReadPng(ScratchDirectory() + "/frames/frame-000000.png", image));
    return image;
}

} // namespace rendertest
