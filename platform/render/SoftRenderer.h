// The software renderer: records draws as they come, and runs them through
// the pipeline's stages in batches, on all worker threads at once. Vertex
// processing, clipping and setup split the batch's draws between threads;
// rasterising splits the rows into blocks, each drawing the triangles that
// reach it in submission order, so the picture does not depend on the
// number of threads. A full batch is set up and then rasterised by the
// workers while the caller records the next one; the caller joins in only
// when that one is full too (or the frame's pixels are asked for). All
// buffers are kept from frame to frame. A frame that repeats the last one
// call for call (a clear, then the same draws of the same vertices with the
// same states, and no texture touched since) is not drawn again: its pixels
// are already there. Its batches are compared with the last frame's as they
// fill and held back while they match. A waiting installation draws such
// frames for as long as nobody comes, and a tree grown whole stands still
// for a second before it dissolves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/Pipeline.h"
#include "platform/render/Renderer.h"
#include "platform/render/WorkerPool.h"

namespace platform::render {

struct SetupInput;

enum class Primitive : std::uint8_t { TriangleList, TriangleStrip, TriangleFan };

class SoftRenderer final : public Renderer {
public:
    // `threads` counts the calling thread; 0 means one per processor, at most 8.
    explicit SoftRenderer(int threads);
    ~SoftRenderer() override;

    bool Resize(int width, int height) override;
    void Clear(DWORD flags, D3DCOLOR colour, float z) override;
    void Draw(const DrawState& state, D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
              UINT stride) override;
    const std::uint32_t* BackBuffer(int* pitchBytes) const override;
    void Finish() override;
    WorkerPool* Workers() override { return &pool_; }

    // The same, in the pipeline's own terms: `matrix` is world x view x
    // projection, 16 floats row by row.
    void SetViewport(const Viewport& viewport);
    void Submit(const RasterState& state, const float* matrix, Primitive primitive, int primitiveCount,
                const void* vertices, std::uint32_t fvf, int stride);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Finished buffers, as BackBuffer gives them.
    const std::uint32_t* Color() const;
    const std::uint16_t* Depth() const;

private:
    struct Command {
        std::uint32_t vertexOffset;
        std::int32_t vertexCount;
        std::int32_t primitiveCount;
        Primitive primitive;
        VertexLayout layout;
        std::uint16_t state;
        std::uint32_t matrix;
        // Member by member: the padding between them is never written.
        bool operator==(const Command&) const = default;
    };
    struct ClearCall {
        bool pending = false;
        DWORD flags = 0;
        D3DCOLOR colour = 0;
        float z = 0.0f;
        Viewport viewport;
    };
    // Draws in the order they came, with the states and matrices they name.
    struct Batch {
        std::vector<std::uint8_t> vertexData;
        std::vector<Command> commands;
        std::vector<RasterState> states;
        std::vector<float> matrices;
        int triangles = 0;

        void Reserve();
        void Clear();
    };
    // What the last frame asked for, to tell whether the next one repeats
    // it; its batches are the first `batches` of frame_.
    struct LastFrame {
        bool valid = false;
        ClearCall clear;
        Viewport viewport;
        int batches = 0;
    };
    // One thread's share of a batch's set-up work and what it produced, on
    // cache lines no other thread writes.
    struct alignas(64) SetupGroup {
        std::size_t firstCommand = 0;
        std::size_t endCommand = 0;
        std::vector<ClipVertex> vertices;
        std::vector<std::uint32_t> argb;
        std::vector<ScreenVertex> projected;
        std::vector<FixedPoint> snapped;
        std::vector<std::uint8_t> clipCodes;
        std::vector<std::uint64_t> candidates;  // a strip's triangles that may draw, a bit each
        std::vector<std::int16_t> cornerPixels; // a strip's corners' pixel centres
        std::vector<StripBounds> stripBounds;   // and its triangles' pixel bounds
        struct TexelCache {
            bool valid = false;
            std::uint16_t state = 0;
            bool flat = false;
            std::uint32_t argb = 0;
            bool textured = false;
        } texelCache;
        std::vector<Triangle> triangles;  // the first triangleCount are this batch's
        std::size_t triangleCount = 0;
        // Each triangle's first and last band of rows, kept beside it so that
        // binning need not read the triangles again.
        struct BandRange {
            std::uint16_t first, last;
        };
        std::vector<BandRange> triangleBands;
        // The triangles that reach into each band of rows, band after band,
        // in order; band b's are from bandStart[b] up to bandStart[b + 1].
        std::vector<std::uint32_t> bandStart;
        std::vector<std::uint32_t> bandTriangles;
    };

    const float* WorldViewProjection(const DrawState& state);
    // Runs the pending clear and everything recorded or held back, and
    // returns when it is drawn. A run in the middle of a frame means the
    // frame cannot be compared with the last one.
    void Execute();
    // Waits for the batch in hand to be drawn and starts drawing the batch
    // at `place` in frame_, after the pending clear, as the next batch in
    // hand without waiting for it.
    void Launch(std::size_t place);
    void SplitIntoGroups();
    // Joins in drawing the batch in hand and returns when it is drawn.
    void DrawBatchInHand();
    void ClearBand(const ClearCall& clear, int band);
    void RunClear(const ClearCall& clear);
    void RunPendingClear();
    // The end of a frame: its pixels are asked for.
    void FinishFrame();
    static bool SameClear(const ClearCall& a, const ClearCall& b);
    static bool SameDraws(const Batch& a, const Batch& b);
    // The recorded draws are a batch of the frame: held back while the frame
    // repeats the last one so far, else drawn.
    void CloseBatch();
    // The frame turns out not to repeat the last one: the batches held back are drawn.
    void DrawHeldBatches();
    void LaunchRecorded();
    bool BatchFull(std::size_t vertexBytes, int triangles) const;
    // Whether a draw can put anything on the screen; decodes its vertex format into `layout`.
    bool Draws(const float* matrix, Primitive primitive, int primitiveCount, const void* vertices, std::uint32_t fvf,
               int stride, VertexLayout& layout) const;
    void Record(const RasterState& state, const float* matrix, Primitive primitive, int primitiveCount,
                const void* vertices, const VertexLayout& layout);
    std::uint16_t RecordState(const RasterState& state);
    std::uint32_t RecordMatrix(const float* matrix);
    void SetUpGroup(SetupGroup& group);
    void SetUpCommand(const Command& command, SetupGroup& group);
    // The set-up input every triangle of a command shares; `flat` and its
    // colour are filled in when all the command's vertices have one colour.
    SetupInput CommandInput(const Command& command, bool oneColor, SetupGroup& group) const;
    void SetFlatness(const Command& command, bool flat, std::uint32_t argb, SetupGroup& group,
                     SetupInput& input) const;
    void EmitTriangle(int i0, int i1, int i2, const Command& command, bool perTriangleColor, SetupInput& input,
                      SetupGroup& group, const StripBounds* known);
    void EmitClipped(int i0, int i1, int i2, const Command& command, SetupInput& input, SetupGroup& group);
    static void MakeRoom(SetupGroup& group, std::size_t needed, std::size_t grown);
    // Counts in the triangle just set up, whose rows run from minY to maxY;
    // on one thread it is drawn at once instead, while it is in the cache.
    void Keep(SetupGroup& group, int minY, int maxY);
    void BinTriangles(SetupGroup& group);
    void RasterBand(int band);
    Target MakeTarget();
    // Rasterising jobs: one per block of kBandRows rows.
    int Bands() const;

    int width_ = 0;
    int height_ = 0;
    Viewport viewport_;
    std::vector<std::uint32_t> color_;
    std::vector<std::uint16_t> depth_;
    WorkerPool pool_;
    // One thread sets each triangle up and draws it at once, over all its
    // rows: every pixel still meets the triangles in the order they came,
    // and nothing is binned.
    bool drawAtOnce_ = false;

    // On cache lines of its own: the caller fills it while the workers read
    // the batch in hand.
    alignas(64) Batch recording_;
    // This frame's batches so far, then the last frame's after them (those
    // of a frame that cannot be compared take turns in the first two places).
    alignas(64) std::vector<std::unique_ptr<Batch>> frame_;
    int frameBatches_ = 0;             // of frame_, this frame's (held back or drawn)
    const Batch* inHand_ = nullptr;    // being set up or rasterised
    std::size_t inHandPlace_ = 0;      // its place in frame_
    ClearCall pendingClear_;
    ClearCall frameClear_;             // the clear this frame began with
    bool frameComparable_ = false;     // a clear, and no run in the middle, so far this frame
    bool holding_ = false;             // this frame's batches so far are the last frame's, and none is drawn
    LastFrame last_;
    std::vector<SetupGroup> groups_;
    int groupsInUse_ = 0;

    // View x projection of the last draw, and world x view x projection for
    // the last world matrices it was drawn with.
    D3DMATRIX lastView_{};
    D3DMATRIX lastProjection_{};
    float viewProjection_[16] = {};
    static constexpr int kKeptWorlds = 2;
    struct KeptWorld {
        D3DMATRIX world{};
        float product[16] = {};
    };
    KeptWorld worlds_[kKeptWorlds];
    int worldsKept_ = 0;
    int nextWorld_ = 0;
    bool matricesValid_ = false;
};

// One worker per processor, at most 8, for `threads` 0.
int ResolveThreads(int threads);

} // namespace platform::render
