// One circular cross-section of the tree's tube: a centre, a radius and eight
// points around it, linked to the ring before it in the chain.
#pragma once

#include <cstdint>

#include "graphics/Matrix4.h"
#include "graphics/Vector3.h"
#include "platform/d3d9.h"

class TreeRing {
public:
    static constexpr int kVertexCount = 8;

    TreeRing();
    virtual ~TreeRing();

    // Makes the ring the start of a chain: horizontal, facing up.
    void ResetBase(const Vector3& baseCenter, float baseRadius);
    // Makes the ring the successor of `predecessor`, carried along the bend
    // from it without twist, and turns `predecessor` to meet it. Always true.
    bool Attach(const Vector3& newCenter, float ringRadius, TreeRing* predecessor, std::int32_t code,
                std::int32_t amplitude);

    // The tube from the ring before this one to this one, with its shadow.
    void DrawSegment(IDirect3DDevice9* device, const Matrix4& nodeWorld, float gray) const;
    // The disc closing the tube at this ring.
    void DrawCap(IDirect3DDevice9* device, const Matrix4& nodeWorld) const;
    // The segment flattened onto the ground, just above it.
    void DrawShadow(IDirect3DDevice9* device, const Matrix4& nodeWorld) const;

    std::int32_t code;
    std::int32_t amplitude;
    TreeRing* prev;
    float radius;
    Vector3 center;
    Vector3 axis;
    Vector3 direction;
    Vector3 vertices[kVertexCount];
};
