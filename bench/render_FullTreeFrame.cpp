// The heaviest frame the system draws, through the device's calls as the
// drawing code makes them: Clear; the floating images' sprites; the ground;
// the full tree (85 copies of a 66-ring trunk, each ring a tube strip and
// its shadow with the world matrix set around the shadow); the dissolving
// tree's most particles; the fade quad and the title sprite; Present.
// The argument is the renderer's thread count. Heap allocations made while
// frames run are counted and reported per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/AllocationCounter.h"
#include "platform/d3d/SoftwareDevice.h"
#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "platform/runtime.h"


namespace {

constexpr int kRings = 66;
constexpr int kBranches = 4;
// Levels 0 to 3 are drawn, so four branches a node give 1 + 4 + 16 + 64 = 85 trunks. One more
// level would add 256, and the drawing cost grows with it.
constexpr int kDepthLimit = 4;
constexpr float kBranchScale = 0.7f;
constexpr float kBranchAngle = 45.0f;
constexpr float kDegrees = 0.017453289f;
constexpr int kParticles = 2700;
constexpr int kFloatingImages = 8;

struct Vec3 {
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back as it is, with no division by zero. Trunk relies on that: it tests the
// normalized axis for zero length afterwards.
Vec3 Normalize(Vec3 v) {
    float l = std::sqrt(Dot(v, v));
    return l > 0 ? v * (1.0f / l) : v;
}
// Rodrigues' rotation of v about the unit axis n.
Vec3 Rotate(Vec3 v, Vec3 n, float a) {
    // The axis must have unit length, or the cross and dot terms scale the result.
    return v * std::cos(a) + Cross(n, v) * std::sin(a) + n * (Dot(n, v) * (1 - std::cos(a)));
}

// One cross-section of the trunk in the trunk's own space: eight corners around a centre, with
// `direction` the unit heading of the step that reached it. Two neighbouring rings make one tube
// segment.
struct Ring {
    Vec3 center;
    Vec3 direction;
    Vec3 position[8];
    Vec3 normal[8];
};

// A trunk as a voice draws it: steps of 0.4 to 0.8, bent 1.5 to 3 degrees
// toward sides that change with the voice's band.
std::vector<Ring> Trunk() {
    // Sized once and not grown afterwards, so the references `p` and `n` into it stay valid
    // through the loop.
    std::vector<Ring> rings(kRings);
    Ring& base = rings[0];
    base.center = {0, 0, 0};
    base.direction = {0, 1, 0};
    for (int k = 0; k < 8; ++k) {
        float a = k * 45.0f * kDegrees;
        // Corner k lies at 45k degrees on a circle of radius 0.6 in the plane y = 0. The later
        // rings are carried over from this one, so corner k stays in line along the trunk and the
        // strips do not twist.
        base.position[k] = {0.6f * std::cos(a), 0, -0.6f * std::sin(a)};
    }
    for (int i = 1; i < kRings; ++i) {
        const Ring& p = rings[i - 1];
        Ring& n = rings[i];
        // The multipliers spread the values without a random source, so the tree is the same in
        // each run. Ring 1 has 7 % 10 = 7 and 3 % 5 = 3, which gives a length of 0.68 and a bend
        // of 2.4 degrees.
        float length = 0.4f + 0.4f * static_cast<float>((i * 7) % 10) / 10.0f;
        float bend = (1.5f + 1.5f * static_cast<float>((i * 3) % 5) / 5.0f) * kDegrees;
        // The bending side holds for a group of rings and then moves on by 45 degrees: rings 1 to
        // 5 use 0, rings 6 to 11 use 45, and after 315 it starts again at 0.
        float roll = static_cast<float>(45 * ((i / 6) % 8)) * kDegrees;
        Vec3 radial = Normalize(p.position[0] - p.center);
        // The radius to corner 0, rolled about the trunk's heading, is the hinge for the bend. It
        // stands across the heading, so turning the step about it changes the direction but not
        // the length.
        Vec3 side = Rotate(radial, p.direction, roll);
        Vec3 step = Rotate(p.direction * length, side, -bend);
        n.center = p.center + step;
        n.direction = Normalize(step);
        Vec3 axis = Normalize(Cross(n.direction, p.direction));
        // Rounding can lift the dot product of two unit vectors just above 1, where acos gives
        // NaN; fmin stops that. The axis is new heading x old heading, so the corners turn by
        // -turn to go from old to new.
        float turn = std::acos(std::fmin(1.0f, Dot(p.direction, n.direction)));
        for (int k = 0; k < 8; ++k) {
            // The offset is brought back to radius 0.6 at each ring, so rounding does not build up
            // over 65 steps. If the two headings are parallel the axis is zero and the offset is
            // taken over unrotated.
            Vec3 r = Normalize(p.position[k] - p.center) * 0.6f;
            n.position[k] = n.center + (Dot(axis, axis) > 0 ? Rotate(r, axis, -turn) : r);
        }
    }
    // The normals run from the corner to the centre, into the tube. SphereMapped uses them for its
    // lookup, so turning them round would mirror the reflection.
    for (Ring& r : rings)
        for (int k = 0; k < 8; ++k) r.normal[k] = Normalize(r.center - r.position[k]);
    return rings;
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// Vectors are rows here, as in Direct3D, so the product applies `a` first and then `b`. The result
// starts at zero because the loop adds into it.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// The child placement L(i) = S(s) x Rz(tilt) x Ry(turn) x T(attachment ring's centre).
D3DMATRIX ChildPlacement(int child, const std::vector<Ring>& rings) {
    // The order matters: scale and tilt happen at the child's own root, and the move to the trunk
    // comes last. Turning after the move would swing the branch around the parent's origin
    // instead.
    D3DMATRIX s = Identity();
    s._11 = s._22 = s._33 = kBranchScale;
    D3DMATRIX rz = Identity();
    float t = kBranchAngle * kDegrees;
    // With row vectors this leans the child's y axis 45 degrees toward -x. The turn about y then
    // spreads the four children: child 0 stays toward -x, child 1 at 90 degrees leans toward +z.
    rz._11 = std::cos(t);
    rz._12 = std::sin(t);
    rz._21 = -std::sin(t);
    rz._22 = std::cos(t);
    D3DMATRIX ry = Identity();
    float f = static_cast<float>(child) * (360.0f / kBranches) * kDegrees;
    ry._11 = std::cos(f);
    ry._13 = -std::sin(f);
    ry._31 = std::sin(f);
    ry._33 = std::cos(f);
    D3DMATRIX tr = Identity();
    // Children evenly spaced along the trunk.
    const Vec3& c = rings[(child + 1) * (kRings / (kBranches + 1))].center;
    // 66 / 5 is 13 in whole numbers, so children 0 to 3 sit at rings 13, 26, 39 and 52, short of
    // the last index, 65. The fourth row holds the translation for row vectors.
    tr._41 = c.x;
    tr._42 = c.y;
    tr._43 = c.z;
    return Multiply(Multiply(Multiply(s, rz), ry), tr);
}

// Appends a node before its children, depth first. A child's local placement is multiplied on the
// left of its parent's world matrix, so scales add up along a branch: 0.7, 0.49, then 0.343 at
// depth 3.
void Placements(const D3DMATRIX& m, int depth, const std::vector<Ring>& rings, std::vector<std::pair<D3DMATRIX, int>>& out) {
    if (depth >= kDepthLimit) return;
    out.push_back({m, depth});
    for (int i = 0; i < kBranches; ++i) Placements(Multiply(ChildPlacement(i, rings), m), depth + 1, rings, out);
}

// Field order and size must match the vertex format DrawTree sets (position, normal, diffuse, one
// texture pair), because the device reads these bytes by that format with sizeof as the stride.
struct TubeVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
};

// Already in screen pixels: the rhw field makes the device skip the world, view and projection
// transforms. DrawParticles and DrawFade set the format that matches it.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// Has no normal, which suits the ground since it is drawn with lighting off.
struct GroundVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

// Sphere-map coordinates worked out on the CPU from the world-space normal: x from -1 to 1 becomes
// u from 0 to 1, and y is flipped, so a normal straight up gives v = 0. The normal keeps the world
// matrix's scale, so at depth 3 (0.343) the lookups stay between about 0.33 and 0.67. Position and
// normal are passed on untransformed, for the device to place.
TubeVertex SphereMapped(const Vec3& p, const Vec3& n, const D3DMATRIX& w) {
    float u = (n.x * w._11 + n.y * w._21 + n.z * w._31 + 1) * 0.5f;
    float v = (1 - (n.x * w._12 + n.y * w._22 + n.z * w._32)) * 0.5f;
    return {p.x, p.y, p.z, n.x, n.y, n.z, 0xFFFFFFFFu, u, v};
}

// Owns the runtime, the device and what is drawn with it for one benchmark run. Construction may
// stop halfway, so Ready must be true before Draw is called.
class Frame {
public:
    explicit Frame(int threads) {
        platform::ResetRuntime();
        // The options are set between the reset and the start, so the runtime starts with this
        // run's thread count.
        platform::Options().headless = true;
        platform::Options().threads = threads;
        // To look at the frame being measured: BENCH_DUMP=DIR writes it there.
        if (const char* dir = std::getenv("BENCH_DUMP")) platform::Options().dumpDir = dir;
        platform::StartRuntime();
        direct3d = Direct3DCreate9(31);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_COPY;
        params.Windowed = FALSE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        // Present does not wait for a display refresh, which would otherwise hide the drawing
        // time.
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        // On failure the sprite and texture pointers keep their null initial values; Ready then
        // reports false and the destructor skips them.
        if (!direct3d || FAILED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                                       &params, &device)))
            return;
        // The frame is what is measured, though nothing reads it.
        platform::d3d::AsSoftwareDevice(device)->KeepDrawing();
        ApplySceneDefaults();
        // Zero levels asks for the full mipmap chain, nine levels from 256 down to 1. The pictures
        // below ask for 1 and get the top level alone.
        ground = MakeTexture(256, 0, 0xFF6A8040u);
        sphereMap = MakeTexture(256, 0, 0xFFC0C8D0u);
        light = MakeTexture(32, 0, 0xFFFFF0C0u);
        title = MakeTexture(256, 0, 0xC0FFFFFFu);
        for (IDirect3DTexture9*& t : pictures) t = MakeTexture(128, 1, 0xFF8090A0u);
        D3DXCreateSprite(device, &sprite);
        rings = Trunk();
        // The rings must exist first, as the children are attached at ring centres.
        Placements(Identity(), 0, rings, nodes);
    }

    // Releases in the reverse order of creation: what the device made, then the device, then the
    // Direct3D object, and the runtime last. The null tests cover a constructor that returned
    // early.
    ~Frame() {
        for (IDirect3DTexture9* t : pictures)
            if (t) t->Release();
        for (IDirect3DTexture9* t : {ground, sphereMap, light, title})
            if (t) t->Release();
        if (sprite) sprite->Release();
        if (device) device->Release();
        if (direct3d) direct3d->Release();
        platform::ResetRuntime();
    }

    bool Ready() const { return device && sprite && ground && sphereMap && light && title; }
    int Nodes() const { return static_cast<int>(nodes.size()); }

    // The steps share device state, so their order is part of the picture. DrawFloatingImages
    // turns blending off again for the ground and tree, and DrawGround leaves lighting off, which
    // DrawTree depends on for its vertex colours.
    void Draw() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        DrawFloatingImages();
        DrawGround();
        DrawTree();
        DrawParticles();
        DrawFade(127);
        DrawTitle();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

private:
    // Runs once, from the constructor. The view and projection set here serve the ground and the
    // tree in later frames; the drawing methods themselves set just the world matrix.
    void ApplySceneDefaults() {
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        D3DXVECTOR3 eye(0, 20, -60), at(0, 15, 0), up(0, 1, 0);
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The field of view is 45 degrees in radians, and the aspect ratio is that of the 640 x
        // 480 back buffer.
        D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 640.0f / 480.0f, 1.0f, 1000.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // A texture with every level filled: a soft pattern around `base`.
    IDirect3DTexture9* MakeTexture(UINT size, UINT levels, D3DCOLOR base) {
        // Returns null if creation fails, which Ready checks for the ground, sphere map, light and
        // title.
        IDirect3DTexture9* t = nullptr;
        if (FAILED(D3DXCreateTexture(device, size, size, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t))) return nullptr;
        for (UINT level = 0; level < t->GetLevelCount(); ++level) {
            D3DSURFACE_DESC desc;
            D3DLOCKED_RECT locked;
            t->GetLevelDesc(level, &desc);
            if (FAILED(t->LockRect(level, &locked, nullptr, 0))) continue;
            for (UINT y = 0; y < desc.Height; ++y) {
                // Pitch counts bytes and may exceed the row's pixels, so the row is found through
                // a byte pointer before it is read as 32-bit pixels.
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
                // Bit 3 of x ^ y makes a checkerboard of 8 x 8 squares: 0xFF6A8040 alternates with
                // 0xFF4AA060, alpha untouched. Levels of 8 pixels or less come out in the plain
                // base colour.
                for (UINT x = 0; x < desc.Width; ++x) row[x] = base ^ (((x ^ y) & 8) ? 0x00202020u : 0u);
            }
            t->UnlockRect(level);
        }
        return t;
    }

    void DrawFloatingImages() {
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        RECT source{0, 0, 128, 120};
        for (int i = 0; i < kFloatingImages; ++i) {
            // Image 0 starts at y = -120 and, being 120 high, lies just above the screen; image 7
            // starts at 412 and is cut by the lower edge. The x values wrap at 480, so image 4
            // lands at 628 - 480 = 148.
            D3DXVECTOR2 at{static_cast<float>((i * 157) % 480), static_cast<float>(-120 + 76 * i)};
            sprite->Begin();
            sprite->Draw(pictures[i], &source, nullptr, nullptr, 0, &at, 0x7FFFE8ACu);
            sprite->End();
        }
        // Back to opaque drawing with depth writes. Without this the ground and tree would be
        // blended and cost a different amount.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }

    void DrawGround() {
        static const GroundVertex quad[4] = {{-30, 0, -30, 0xFFFFFFFFu, 0, 1}, {30, 0, -30, 0xFFFFFFFFu, 1, 1},
                                             {30, 0, 30, 0xFFFFFFFFu, 1, 0}, {-30, 0, 30, 0xFFFFFFFFu, 0, 0}};
        D3DMATRIX identity = Identity();
        device->SetTransform(D3DTS_WORLD, &identity);
        // Seen from above, the quad's corners run counterclockwise, so clockwise faces are culled;
        // the CCW setting from ApplySceneDefaults would drop the ground.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        // Stays off through DrawTree: the white tube vertices then show the sphere map as it is,
        // and the shadow's colour 0 turns the texture black.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTexture(0, ground);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(GroundVertex));
        device->SetTexture(0, nullptr);
    }

    void DrawTree() {
        device->SetTexture(0, sphereMap);
        D3DMATERIAL9 material{};
        material.Diffuse = material.Ambient = material.Specular = {1, 1, 1, 1};
        material.Power = 10;
        device->SetMaterial(&material);
        device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        // The tubes are open and the flattened shadows can face either way, so neither winding may
        // be dropped.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        for (const auto& [world, depth] : nodes) {
            device->SetTransform(D3DTS_WORLD, &world);
            // Starts at 1 because a segment joins a ring to the one before: 65 segments a node,
            // two draws each, or 11,050 strips for 85 nodes.
            for (int i = 1; i < kRings; ++i) DrawSegment(rings[i], rings[i - 1], world);
            // Caps close the trunk and its four direct children, five fans in all.
            if (depth < 2) DrawCap(rings[kRings - 1], world);
        }
        device->SetTexture(0, nullptr);
    }

    void DrawSegment(const Ring& ring, const Ring& prev, const D3DMATRIX& world) {
        TubeVertex strip[18];
        // Nine pairs for eight corners: k = 8 wraps to corner 0 and closes the tube. The 18
        // vertices make 16 triangles, with this ring on the even places and the previous one on
        // the odd.
        for (int k = 0; k <= 8; ++k) {
            strip[2 * k] = SphereMapped(ring.position[k % 8], ring.normal[k % 8], world);
            strip[2 * k + 1] = SphereMapped(prev.position[k % 8], prev.normal[k % 8], world);
        }
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 16, strip, sizeof(TubeVertex));
        D3DMATRIX flatten = Identity();
        flatten._22 = 0;
        D3DMATRIX lift = Identity();
        lift._42 = 0.1f;
        // World first, then height to zero, then up by 0.1: a point at world height 7.5 ends at
        // 0.1. The lift keeps the shadow from sharing the ground's plane at y = 0, where the depth
        // test would decide by rounding.
        D3DMATRIX shadowWorld = Multiply(Multiply(world, flatten), lift);
        device->SetTransform(D3DTS_WORLD, &shadowWorld);
        // The strip is reused, since the shadow has the same object-space positions and differs in
        // matrix, normal, colour and texture coordinates.
        for (TubeVertex& v : strip) {
            v.nx = 0;
            v.ny = -1;
            v.nz = 0;
            v.colour = 0;
            v.u = v.v = 0;
        }
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 16, strip, sizeof(TubeVertex));
        // The node's matrix goes back because DrawTree sets it once per node, and the next
        // segment's tube and DrawCap still need it.
        device->SetTransform(D3DTS_WORLD, &world);
    }

    void DrawCap(const Ring& ring, const D3DMATRIX& world) {
        // The centre, eight corners and corner 0 again make eight triangles. They share the ring's
        // heading as normal, so the whole cap takes one sphere-map colour.
        TubeVertex fan[10];
        fan[0] = SphereMapped(ring.center, ring.direction, world);
        for (int k = 0; k <= 8; ++k) fan[k + 1] = SphereMapped(ring.position[k % 8], ring.direction, world);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 8, fan, sizeof(TubeVertex));
    }

    void DrawParticles() {
        // Particles ignore depth and do not write it, and their light is simply added to the
        // picture, so they need no sorting.
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->SetTexture(0, light);
        for (int i = 0; i < kParticles; ++i) {
            // Scattered over the tree's part of the screen, at all ages.
            float x = 120.0f + static_cast<float>((i * 7919) % 400);
            // The largest product, 2699 * 104729, is about 283 million and fits an int; a much
            // higher particle count would overflow it.
            float y = 40.0f + static_cast<float>((i * 104729) % 380);
            // An age from 1/23 to 1 sets both size and brightness: i = 0 gives a half-width of
            // about 0.17 pixels and level 11, i = 22 gives 4 pixels and level 255.
            float f = static_cast<float>(1 + i % 23) / 23.0f;
            float g = 4.0f * f;
            std::uint32_t k = static_cast<std::uint32_t>(f * 255);
            // Copies the level into the four colour bytes, 11 becoming 0x0B0B0B0B. This works
            // because k stays at or below 255, so no byte carries into the next.
            D3DCOLOR c = k * 0x01010101u;
            ScreenVertex quad[4] = {{x - g, y - g, 0, 1, c, 0, 0}, {x + g, y - g, 0, 1, c, 0, 1},
                                    {x + g, y + g, 0, 1, c, 1, 1}, {x - g, y + g, 0, 1, c, 1, 0}};
            // One call per particle, so the 2700 calls' own overhead is part of what is measured.
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex));
        }
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }

    void DrawFade(std::uint32_t alpha) {
        // Only the low eight bits of alpha survive the shift, so the range is 0 to 255. Draw
        // passes 127, which lays about half white over the picture.
        D3DCOLOR c = alpha << 24 | 0x00FFFFFFu;
        ScreenVertex quad[4] = {{0, 0, 0, 1, c, 0, 0}, {0, 480, 0, 1, c, 0, 1}, {640, 480, 0, 1, c, 1, 1},
                                {640, 0, 0, 1, c, 1, 0}};
        device->SetTexture(0, nullptr);
        // This quad goes down the left edge first, counterclockwise on screen and opposite to the
        // particles, so the cull mode has to be switched for it to show.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex));
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }

    void DrawTitle() {
        // A 256-pixel title at (192, 112) is centred: (640 - 256) / 2 and (480 - 256) / 2. Being
        // drawn after the fade, it is not whitened by it.
        D3DXVECTOR2 scale{1, 1}, at{192, 112};
        sprite->Begin();
        sprite->Draw(title, nullptr, &scale, nullptr, 0, &at, 0xFFFFFFFFu);
        sprite->End();
    }

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXSprite* sprite = nullptr;
    IDirect3DTexture9* ground = nullptr;
    IDirect3DTexture9* sphereMap = nullptr;
    IDirect3DTexture9* light = nullptr;
    IDirect3DTexture9* title = nullptr;
    IDirect3DTexture9* pictures[kFloatingImages] = {};
    // One trunk shared by the nodes, which differ only in world matrix and depth.
    std::vector<Ring> rings;
    std::vector<std::pair<D3DMATRIX, int>> nodes;
};

void FullTreeFrame(benchmark::State& state) {
    // Built outside the timed loop, so the setup does not count toward the frame time.
    Frame frame(static_cast<int>(state.range(0)));
    if (!frame.Ready()) {
        state.SkipWithError("the device could not be made");
        return;
    }
    // The first frames size the renderer's buffers; the rest must not allocate.
    for (int i = 0; i < 3; ++i) frame.Draw();
    // Read after the warm-up frames, so their allocations stay out of the average.
    long before = bench::HeapAllocations();
    long frames = 0;
    for (auto _ : state) {
        frame.Draw();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(frames ? static_cast<double>(bench::HeapAllocations() - before) / frames : 0.0);
    state.counters["nodes"] = frame.Nodes();
}

// Wall-clock time is used because the drawing is spread over renderer threads, whose work the main
// thread's CPU time would miss.
BENCHMARK(FullTreeFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
