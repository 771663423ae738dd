/*
 * Builds a flat textured square once in Init and draws it from system memory as a two-triangle fan
 * under the caller's world matrix. Ground is itself a Texture, so the image loaded in Init is the
 * one Draw binds.
 */
#include "visuals/Ground.h"

namespace {

constexpr DWORD kGroundFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFFu;
constexpr float kHalfEdge = 30.0f;

} // namespace

Ground::Ground() : groundVertices{} {}

Ground::~Ground() = default;

bool Ground::Init(IDirect3DDevice9* device)
{
    LoadFromFile(device, "data\\ground.bmp");
    groundVertices[0] = {-kHalfEdge, 0.0f, -kHalfEdge, kOpaqueWhite, 0.0f, 1.0f};
    groundVertices[1] = {kHalfEdge, 0.0f, -kHalfEdge, kOpaqueWhite, 1.0f, 1.0f};
    groundVertices[2] = {kHalfEdge, 0.0f, kHalfEdge, kOpaqueWhite, 1.0f, 0.0f};
    groundVertices[3] = {-kHalfEdge, 0.0f, kHalfEdge, kOpaqueWhite, 0.0f, 0.0f};
    return true;
}

void Ground::Draw(IDirect3DDevice9* device, const Matrix4& world)
{
    device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&world));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetFVF(kGroundFvf);
    // The vertices carry no normals to light; with lighting off their own white is used as it
    // stands.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, texture);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, groundVertices, sizeof(GroundVertex));
    device->SetTexture(0, nullptr);
}
