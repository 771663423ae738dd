// The software renderer: records draws as they come, and runs them through
// the pipeline's stages in batches, on all worker threads at once. Vertex
// processing, clipping and setup split the batch's draws between threads;
// rasterising splits the screen into row bands, each band drawing every
// triangle in submission order, so the picture does not depend on the
// number of threads. All buffers are kept from frame to frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/Pipeline.h"
#include "platform/render/WorkerPool.h"

namespace platform::render {

enum class Primitive : std::uint8_t { TriangleList, TriangleStrip, TriangleFan };

class SoftRenderer {
public:
    SoftRenderer();
    ~SoftRenderer();

    bool Init(int width, int height, int threads);
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Threads() const { return pool_ ? pool_->Threads() : 1; }

    void SetViewport(const Viewport& viewport);
    void Clear(bool color, std::uint32_t argb, bool depth, float z);
    // `matrix` is world x view x projection, 16 floats row by row.
    void Draw(const RasterState& state, const float* matrix, Primitive primitive, int primitiveCount,
              const void* vertices, std::uint32_t fvf, int stride);
    // Finishes every recorded draw; the buffers are then up to date.
    void Flush();

    const std::uint32_t* Color() const { return color_.data(); }
    std::uint32_t* Color() { return color_.data(); }
    std::uint16_t* Depth() { return depth_.data(); }

private:
    struct Command {
        std::uint32_t vertexOffset;
        std::int32_t vertexCount;
        std::int32_t primitiveCount;
        Primitive primitive;
        VertexLayout layout;
        std::uint16_t state;
        std::uint32_t matrix;
    };
    // One thread's share of a batch's set-up work and what it produced.
    struct SetupGroup {
        std::size_t firstCommand = 0;
        std::size_t endCommand = 0;
        std::vector<ClipVertex> vertices;
        std::vector<Triangle> triangles;
        std::vector<std::uint32_t> rows;  // minY | maxY << 16 of each triangle, for band tests
    };

    bool BatchFull(std::size_t vertexBytes, int triangles) const;
    std::uint16_t RecordState(const RasterState& state);
    std::uint32_t RecordMatrix(const float* matrix);
    void SetUpGroup(SetupGroup& group);
    void SetUpCommand(const Command& command, SetupGroup& group);
    void EmitTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const Command& command,
                      SetupGroup& group);
    void RasterBand(int band);
    Target MakeTarget();
    int Bands() const;
    void BandRows(int band, int& begin, int& end) const;

    int width_ = 0;
    int height_ = 0;
    Viewport viewport_;
    std::vector<std::uint32_t> color_;
    std::vector<std::uint16_t> depth_;
    std::unique_ptr<WorkerPool> pool_;

    // The batch being recorded.
    std::vector<std::uint8_t> vertexData_;
    std::vector<Command> commands_;
    std::vector<RasterState> states_;
    std::vector<float> matrices_;
    int batchTriangles_ = 0;
    std::vector<SetupGroup> groups_;
    int groupsInUse_ = 0;
};

} // namespace platform::render
