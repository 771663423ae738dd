// A ring's share of the tree's picture: the tube segment that ends at it, its
// shadow and, at a tip, its cap. Every primitive is built on the stack.
#include "tree/TreeRing.h"

#include "tree/Geometry.h"

namespace {

constexpr int kStripVertices = 2 * TreeRing::kVertexCount + 2;
constexpr int kFanVertices = TreeRing::kVertexCount + 2;

struct TreeVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};
static_assert(sizeof(TreeVertex) == 36, "the device reads 36-byte vertices");

D3DCOLOR Gray(float level)
{
    const unsigned g = static_cast<unsigned>(static_cast<int>(level * 255.0f)) & 0xFFu;
    return D3DCOLOR_ARGB(g, g, g, g);
}

// Sphere mapping: the normal as the world matrix turns it, taken as a point on
// the map's disc.
void SphereMap(TreeVertex& vertex, const Matrix4& w)
{
    vertex.u = (vertex.nx * w[0] + vertex.ny * w[4] + vertex.nz * w[8] + 1.0f) * 0.5f;
    vertex.v = (1.0f - (vertex.nx * w[1] + vertex.ny * w[5] + vertex.nz * w[9])) * 0.5f;
}

TreeVertex FromRingVertex(const Vector3& p, D3DCOLOR diffuse)
{
    return {p.x, p.y, p.z, p.nx, p.ny, p.nz, diffuse, 0.0f, 0.0f};
}

// The closed strip between a ring and the one before it.
void BuildStrip(const TreeRing& ring, D3DCOLOR diffuse, TreeVertex* strip)
{
    for (int k = 0; k < TreeRing::kVertexCount; ++k) {
        strip[2 * k] = FromRingVertex(ring.vertices[k], diffuse);
        strip[2 * k + 1] = FromRingVertex(ring.prev->vertices[k], diffuse);
    }
    strip[kStripVertices - 2] = strip[0];
    strip[kStripVertices - 1] = strip[1];
}

// Flattens onto y = 0 in world space, then lifts just above the ground.
Matrix4 ShadowMatrix(const Matrix4& nodeWorld)
{
    return tree::Product(tree::Product(nodeWorld, tree::Scaling(1.0f, 0.0f, 1.0f)), tree::Translation(0.0f, 0.1f, 0.0f));
}

} // namespace

void TreeRing::DrawSegment(IDirect3DDevice9* device, const Matrix4& nodeWorld, float gray) const
{
    if (!prev)
        return;
    TreeVertex strip[kStripVertices];
    BuildStrip(*this, Gray(gray), strip);
    for (TreeVertex& vertex : strip)
        SphereMap(vertex, nodeWorld);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, kStripVertices - 2, strip, sizeof(TreeVertex));
    DrawShadow(device, nodeWorld);
    device->SetTransform(D3DTS_WORLD, &nodeWorld);
}

void TreeRing::DrawCap(IDirect3DDevice9* device, const Matrix4& nodeWorld) const
{
    const D3DCOLOR white = D3DCOLOR_ARGB(255, 255, 255, 255);
    TreeVertex fan[kFanVertices];
    fan[0] = FromRingVertex(center, white);
    for (int k = 0; k < kVertexCount; ++k)
        fan[k + 1] = FromRingVertex(vertices[k], white);
    fan[kFanVertices - 1] = fan[1];
    for (TreeVertex& vertex : fan) {
        vertex.nx = direction.x;
        vertex.ny = direction.y;
        vertex.nz = direction.z;
        SphereMap(vertex, nodeWorld);
    }
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, kFanVertices - 2, fan, sizeof(TreeVertex));
}

void TreeRing::DrawShadow(IDirect3DDevice9* device, const Matrix4& nodeWorld) const
{
    if (!prev)
        return;
    const Matrix4 shadow = ShadowMatrix(nodeWorld);
    device->SetTransform(D3DTS_WORLD, &shadow);
    TreeVertex strip[kStripVertices];
    BuildStrip(*this, 0, strip);
    for (TreeVertex& vertex : strip) {
        vertex.nx = 0.0f;
        vertex.ny = -1.0f;
        vertex.nz = 0.0f;
    }
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, kStripVertices - 2, strip, sizeof(TreeVertex));
}
