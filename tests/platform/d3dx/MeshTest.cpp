// X meshes through the library and XMesh: the shipped logo, texture paths
// joined with the model's folder, conversion to 32-byte vertices with smooth
// normals, and models that must fail Load cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "events/World.h"
#include "graphics/XMesh.h"
#include "platform/d3dx/MeshFaultPoints.h"
#include "platform/faults.h"
#include "visuals/Logo.h"
#include "tests/support/SceneApp.h"

namespace {

// Each test gets a running app with its own copy of the default assets, and the meshes are loaded
// on that app's device.
class MeshTest : public scenetest::SceneApp {
protected:
    void SetUp() override
    {
        SceneApp::SetUp();
        CopyDefaultAssets();
        ASSERT_TRUE(StartApp());
        // Read only after StartApp has succeeded, since a failed ASSERT_TRUE returns from SetUp
        // and leaves device null. The pointer is borrowed: the fixture neither adds a reference
        // nor releases one.
        device = app.renderDevice.device;
    }

    IDirect3DDevice9* device = nullptr;
};

// Three triangles over six vertices, with materials in the order 1, 0, 1 so that loading has to
// regroup them. No face uses vertex 5, and only the second material's texture is ever put on disk.
const char* const kTexturedQuads = R"(xof 0303txt 0032
Mesh {
  6; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;, 2;1;0;;
  3; 3;0,3,2;, 3;4,1,2;, 3;0,2,1;;
  MeshMaterialList {
    2; 3; 1,0,1;;
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "missing.bmp"; } }
    Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "ground.bmp"; } }
  }
  MeshTextureCoords { 6; 0;0;, 1;0;, 1;1;, 0;1;, 1;0;, 1;1;; }
}
)";

TEST_F(MeshTest, TheLogoLoadsWithItsTexturedFace)
{
    Logo& logo = *app.world->logo;
    EXPECT_STREQ(logo.fileName, "data\\logo.x");
    ASSERT_EQ(logo.materialCount, 2u);
    EXPECT_NE(logo.subsetTextures[0], nullptr) << "data\\logo.bmp, joined with the model's folder";
    EXPECT_EQ(logo.subsetTextures[1], nullptr);
    EXPECT_FLOAT_EQ(logo.materials[1].Diffuse.r, 0.72f);
    // 0x112 is position (0x002), normal (0x010) and one texture coordinate pair (0x100), so a
    // vertex is 12 + 12 + 8 = 32 bytes.
    EXPECT_EQ(logo.mesh->GetFVF(), 0x112u);
    EXPECT_EQ(logo.mesh->GetNumBytesPerVertex(), 32u);
}

TEST_F(MeshTest, SubsetsAreGroupedAndMissingTexturesLeaveThemBare)
{
    WriteFile("models/quads.x", kTexturedQuads);
    // copy_file makes no folders, so this has to follow the write of quads.x into models.
    std::filesystem::copy_file(std::string(QUORIN_SOURCE_DIR) + "/data/ground.bmp", "models/ground.bmp");
    XMesh mesh;
    ASSERT_TRUE(mesh.Load(device, "models\\quads.x"));
    ASSERT_EQ(mesh.materialCount, 2u);
    EXPECT_EQ(mesh.subsetTextures[0], nullptr) << "missing.bmp does not exist";
    EXPECT_NE(mesh.subsetTextures[1], nullptr) << "models\\ground.bmp";
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh.mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
    // The file lists the face materials as 1, 0, 1; after Load the faces are sorted by subset,
    // which gives 0, 1, 1.
    EXPECT_EQ(std::vector<DWORD>(attributes, attributes + 3), (std::vector<DWORD>{0, 1, 1}));
    mesh.mesh->UnlockAttributeBuffer();
    EXPECT_EQ(mesh.mesh->GetNumVertices(), 5u) << "the unused vertex is dropped";

    // Forgets the calls made while loading, so the counts below belong to DrawSubsets alone.
    log.Clear();
    EXPECT_EQ(mesh.DrawSubsets(device), 2u);
    EXPECT_EQ(log.Count("SetMaterial"), 2);
    // Three calls for three triangles: each triangle goes out in a call of its own, while the
    // material is set once for each subset.
    EXPECT_EQ(log.Count("DrawPrimitiveUP"), 3) << "one triangle in subset 0, two in subset 1";
}

TEST_F(MeshTest, ConversionGivesThirtyTwoByteVerticesWithSmoothNormals)
{
    // A tetrahedron-like cap: four faces share the apex, so its normal is
    // their average and points straight up.
    WriteFile("cap.x", "xof 0303txt 0032\nMesh { 5; 0;1;0;, -1;0;-1;, 1;0;-1;, 1;0;1;, -1;0;1;;\n"
                       " 4; 3;0,2,1;, 3;0,3,2;, 3;0,4,3;, 3;0,1,4;; }");
    XMesh mesh;
    ASSERT_TRUE(mesh.Load(device, "cap.x"));
    // The file has neither normals nor texture coordinates, so the mesh starts with positions
    // alone and ConvertFvf has to compute the normals.
    EXPECT_EQ(mesh.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ));
    ASSERT_TRUE(mesh.ConvertFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    ASSERT_EQ(mesh.mesh->GetNumBytesPerVertex(), 32u);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(mesh.mesh->GetVertexBuffer(&buffer), D3D_OK);
    float* v = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, reinterpret_cast<void**>(&v), 0), D3D_OK);
    for (DWORD i = 0; i < mesh.mesh->GetNumVertices(); ++i) {
        // A vertex is eight floats: position at 0, normal at 3, texture coordinates at 6. The
        // normal of vertex 2 therefore starts at float 19.
        const float* n = v + i * 8 + 3;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-5f) << i;
        if (v[i * 8 + 1] == 1.0f) {
            // By cross product the four face normals are (0,2,-2), (2,2,0), (0,2,2) and (-2,2,0).
            // Their sum is (0,8,0), so x and z cancel and the unit normal is (0,1,0).
            EXPECT_NEAR(n[1], 1.0f, 1e-5f) << "the apex's normal is the faces' average";
        } else {
            EXPECT_GT(n[1], 0.0f) << "clockwise faces seen from above face up";
        }
    }
    buffer->Unlock();
    buffer->Release();
}

TEST_F(MeshTest, AVertexBufferKeepsItsMeshAlive)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    {
        XMesh mesh;
        ASSERT_TRUE(mesh.Load(device, "data\\logo.x"));
        ASSERT_EQ(mesh.mesh->GetVertexBuffer(&buffer), D3D_OK);
        // The extra reference is given straight back, so the test leaves this scope holding just
        // the one from GetVertexBuffer, with the XMesh gone.
        buffer->AddRef();
        buffer->Release();
    }
    float* v = nullptr;
    // Twelve bytes are the three position floats of the first vertex, which have to be readable
    // although the XMesh has been destroyed.
    ASSERT_EQ(buffer->Lock(0, 12, reinterpret_cast<void**>(&v), 0), D3D_OK);
    EXPECT_TRUE(std::isfinite(v[0] + v[1] + v[2]));
    // A range of 1 GiB runs far past the end of the buffer and must be refused, not clipped.
    EXPECT_EQ(buffer->Lock(0, 1u << 30, reinterpret_cast<void**>(&v), 0), D3DERR_INVALIDCALL);
    // A count of zero shows that the test held the last reference and that nothing else was
    // keeping the buffer.
    EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(MeshTest, ModelsThatCannotBeUsedFailLoadCleanly)
{
    std::string big = "xof 0303txt 0032\nMesh { 70000;";
    for (int i = 0; i < 70000; ++i)
        big += "0;0;0;,";
    // Turns the comma after the last vertex into the semicolon that ends the list. The text is
    // then well formed, and what stands out is its 70000 vertices, more than the 65536 a 16-bit
    // index can name.
    big.back() = ';';
    big += " 1; 3;0,1,2;; }";
    WriteFile("big.x", big);
    WriteFile("garbled.x", "xof 0303bin 0032 not tokens at all");
    WriteFile("empty.x", "");
    // absent.x is never written, so it covers the file that cannot be opened.
    for (const char* name : {"big.x", "garbled.x", "empty.x", "absent.x"}) {
        XMesh mesh;
        EXPECT_FALSE(mesh.Load(device, name)) << name;
        EXPECT_EQ(mesh.mesh, nullptr) << name;
        EXPECT_EQ(mesh.materialCount, 0u) << name;
    }
}

// A model that loaded but could not be optimised leaves the mesh empty, so
// drawing it draws nothing instead of reading materials that were never made.
TEST_F(MeshTest, AFailedOptimisationFailsLoadAndLeavesTheMeshEmpty)
{
    XMesh mesh;
    {
        // The fault lasts only for this block, so the Load at the end of the test runs without it.
        platform::faults::Scoped fault(platform::d3dx::faults::kOptimizeInplace, E_OUTOFMEMORY);
        EXPECT_FALSE(mesh.Load(device, "data\\logo.x"));
    }
    EXPECT_EQ(mesh.mesh, nullptr);
    EXPECT_EQ(mesh.materialCount, 0u);
    EXPECT_EQ(mesh.materials, nullptr);
    log.Clear();
    EXPECT_EQ(mesh.DrawSubsets(device), 0u);
    EXPECT_EQ(log.Calls().size(), 0u);
    EXPECT_FALSE(mesh.ConvertFvf(0x112));
    EXPECT_TRUE(mesh.Load(device, "data\\logo.x")) << "a later load starts afresh";
    EXPECT_EQ(mesh.materialCount, 2u);
}

TEST_F(MeshTest, AFailedConversionKeepsTheOldMesh)
{
    XMesh mesh;
    ASSERT_TRUE(mesh.Load(device, "data\\logo.x"));
    ID3DXMesh* before = mesh.mesh;
    // Armed after Load, so the failure can only strike the conversion. The old mesh must stay in
    // place because callers go on drawing it.
    platform::faults::Scoped fault(platform::d3dx::faults::kCloneMeshFVF, E_OUTOFMEMORY);
    EXPECT_FALSE(mesh.ConvertFvf(0x112));
    EXPECT_EQ(mesh.mesh, before);
}

} // namespace
