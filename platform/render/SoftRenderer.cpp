#include "platform/render/SoftRenderer.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/core/matrix.h"
#include "platform/render/stages.h"

namespace platform::render {

namespace {

// A batch is a couple of thousand draws: enough that the threads meet
// seldom (twice a batch, six times for the heaviest frame), few enough that
// the triangles set up are still in the caches when they are rasterised.
constexpr int kBatchTriangles = 32768;
constexpr std::size_t kBatchVertexBytes = 4 << 20;
// State indices travel as 16-bit numbers, in commands and in triangles, so the highest index a
// batch can use is 65534.
constexpr std::size_t kMaxStates = 0xFFFF;
constexpr std::uint32_t kPrefetchAhead = 4;

int VertexCount(Primitive primitive, int primitives)
{
    switch (primitive) {
    case Primitive::TriangleList:
        return primitives * 3;
    case Primitive::TriangleStrip:
    case Primitive::TriangleFan:
        return primitives + 2;
    }
    return 0;
}

// The fields of a vertex the pipeline reads, side by side: lighting is
// never on, so a normal is never read, and the tree's vertices are a third
// normal. The position comes first, then the diffuse colour, then u and v;
// a field the vertex lacks is at -1.
struct PackedFields {
    int positionSize, diffuse, texCoord, stride;
};
constexpr PackedFields PackFields(bool pretransformed, bool diffuse, bool texCoord)
{
    const int position = pretransformed ? 16 : 12;
    const int colorEnd = position + (diffuse ? 4 : 0);
    return {position, diffuse ? position : -1, texCoord ? colorEnd : -1, colorEnd + (texCoord ? 8 : 0)};
}

VertexLayout PackedLayout(const VertexLayout& layout)
{
    const PackedFields fields =
        PackFields(layout.pretransformed, layout.diffuseOffset >= 0, layout.texCoordOffset >= 0);
    VertexLayout packed = layout;
    packed.diffuseOffset = fields.diffuse;
    packed.texCoordOffset = fields.texCoord;
    packed.stride = fields.stride;
    return packed;
}

// One loop per layout, so that each field's copy is a move or two of a
// constant size at a constant place, with no test per vertex.
template <bool kPretransformed, bool kDiffuse, bool kTexCoord>
void PackVerticesWith(const std::uint8_t* from, int count, const VertexLayout& layout, std::uint8_t* to)
{
    constexpr PackedFields kTo = PackFields(kPretransformed, kDiffuse, kTexCoord);
    const std::size_t diffuseOffset = static_cast<std::size_t>(layout.diffuseOffset);
    const std::size_t texCoordOffset = static_cast<std::size_t>(layout.texCoordOffset);
    for (int i = 0; i < count; ++i, from += layout.stride, to += kTo.stride) {
        std::memcpy(to, from, kTo.positionSize);
        if (kDiffuse)
            std::memcpy(to + kTo.diffuse, from + diffuseOffset, 4);
        if (kTexCoord)
            std::memcpy(to + kTo.texCoord, from + texCoordOffset, 8);
    }
}

template <bool kPretransformed>
void PackPositioned(const std::uint8_t* from, int count, const VertexLayout& layout, std::uint8_t* to)
{
    const bool diffuse = layout.diffuseOffset >= 0;
    const bool texCoord = layout.texCoordOffset >= 0;
    if (diffuse && texCoord)
        PackVerticesWith<kPretransformed, true, true>(from, count, layout, to);
    else if (diffuse)
        PackVerticesWith<kPretransformed, true, false>(from, count, layout, to);
    else if (texCoord)
        PackVerticesWith<kPretransformed, false, true>(from, count, layout, to);
    else
        PackVerticesWith<kPretransformed, false, false>(from, count, layout, to);
}

// Into PackedLayout(layout).
void PackVertices(const std::uint8_t* from, int count, const VertexLayout& layout, std::uint8_t* to)
{
    if (layout.pretransformed)
        PackPositioned<true>(from, count, layout, to);
    else
        PackPositioned<false>(from, count, layout, to);
}

} // namespace

int ResolveThreads(int threads)
{
    if (threads > 0)
        return threads;
    int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, 8);
}

std::unique_ptr<Renderer> CreateRenderer(int threads)
{
    return std::make_unique<SoftRenderer>(threads);
}

// A batch holds at most kBatchTriangles draws (each draws at least one
// triangle), so its buffers never grow while frames run.
void SoftRenderer::Batch::Reserve()
{
    vertexData.reserve(kBatchVertexBytes);
    commands.reserve(kBatchTriangles);
    states.reserve(kBatchTriangles);
    matrices.reserve(static_cast<std::size_t>(kBatchTriangles) * 16);
}

void SoftRenderer::Batch::Clear()
{
    vertexData.clear();
    commands.clear();
    states.clear();
    matrices.clear();
    triangles = 0;
}

SoftRenderer::SoftRenderer(int threads) : pool_(ResolveThreads(threads)), drawAtOnce_(pool_.Threads() == 1)
{
    groups_.resize(drawAtOnce_ ? 1 : pool_.Threads() * 4);
    recording_.Reserve();
}

// The workers may still be setting up a batch that refers to this object.
SoftRenderer::~SoftRenderer()
{
    pool_.Wait();
}

bool SoftRenderer::Resize(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return false;
    Finish();
    width_ = width;
    height_ = height;
    viewport_ = Viewport{0, 0, width, height, 0.0f, 1.0f};
    for (SetupGroup& group : groups_)
        group.bandStart.assign(Bands() + 1, 0);
    color_.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
    depth_.assign(static_cast<std::size_t>(width) * height, 0xFFFF);
    return true;
}

void SoftRenderer::SetViewport(const Viewport& viewport)
{
    if (std::memcmp(&viewport, &viewport_, sizeof viewport) == 0)
        return;
    // The frame's batches do not say which viewport they were drawn in.
    if (frameBatches_ > 0 || !recording_.commands.empty())
        frameComparable_ = false;
    Execute();
    viewport_ = viewport;
}

const std::uint32_t* SoftRenderer::BackBuffer(int* pitchBytes) const
{
    if (pitchBytes)
        *pitchBytes = width_ * 4;
    return Color();
}

const std::uint32_t* SoftRenderer::Color() const
{
    // Finishing the recorded draws changes no visible state: it only
    // completes what was already asked for.
    const_cast<SoftRenderer*>(this)->FinishFrame();
    return color_.data();
}

const std::uint16_t* SoftRenderer::Depth() const
{
    const_cast<SoftRenderer*>(this)->FinishFrame();
    return depth_.data();
}

Target SoftRenderer::MakeTarget()
{
    return Target{color_.data(), depth_.data(), width_, height_};
}

int SoftRenderer::Bands() const
{
    return (height_ + kBandRows - 1) / kBandRows;
}

void SoftRenderer::Clear(DWORD flags, D3DCOLOR colour, float z)
{
    Execute();
    pendingClear_ = ClearCall{true, flags, colour, z, viewport_};
    frameClear_ = pendingClear_;
    frameComparable_ = true;
    frameBatches_ = 0;
    holding_ = last_.valid && SameClear(last_.clear, frameClear_);
}

bool SoftRenderer::SameClear(const ClearCall& a, const ClearCall& b)
{
    return a.flags == b.flags && a.colour == b.colour && std::memcmp(&a.z, &b.z, sizeof a.z) == 0 &&
           std::memcmp(&a.viewport, &b.viewport, sizeof a.viewport) == 0;
}

void SoftRenderer::ClearBand(const ClearCall& clear, int band)
{
    const int bands = Bands();
    ClearRows(MakeTarget(), clear.viewport, band * height_ / bands, (band + 1) * height_ / bands,
              (clear.flags & D3DCLEAR_TARGET) != 0, clear.colour, (clear.flags & D3DCLEAR_ZBUFFER) != 0, clear.z);
}

void SoftRenderer::RunClear(const ClearCall& clear)
{
    auto clearBand = [&](int band) { ClearBand(clear, band); };
    pool_.Run(Bands(), clearBand);
}

bool SoftRenderer::BatchFull(std::size_t vertexBytes, int triangles) const
{
    const Batch& b = recording_;
    if (b.commands.empty())
        return false;
    return b.triangles + triangles > kBatchTriangles || b.vertexData.size() + vertexBytes > kBatchVertexBytes ||
           b.states.size() >= kMaxStates;
}

std::uint16_t SoftRenderer::RecordState(const RasterState& state)
{
    std::vector<RasterState>& states = recording_.states;
    if (states.empty() || !(states.back() == state))
        states.push_back(state);
    return static_cast<std::uint16_t>(states.size() - 1);
}

std::uint32_t SoftRenderer::RecordMatrix(const float* matrix)
{
    std::vector<float>& matrices = recording_.matrices;
    std::size_t n = matrices.size();
    if (n == 0 || std::memcmp(&matrices[n - 16], matrix, 16 * sizeof(float)) != 0) {
        matrices.insert(matrices.end(), matrix, matrix + 16);
        n += 16;
    }
    return static_cast<std::uint32_t>(n - 16);
}

void SoftRenderer::Draw(const DrawState& state, D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                        UINT stride)
{
    Primitive primitive;
    switch (type) {
    case D3DPT_TRIANGLELIST:
        primitive = Primitive::TriangleList;
        break;
    case D3DPT_TRIANGLESTRIP:
        primitive = Primitive::TriangleStrip;
        break;
    case D3DPT_TRIANGLEFAN:
        primitive = Primitive::TriangleFan;
        break;
    default:
        return;
    }
    if (primitiveCount > 0x100000 || stride > 0x10000)
        return;
    SetViewport(CompileViewport(state.viewport));
    const float* matrix = WorldViewProjection(state);
    const int primitives = static_cast<int>(primitiveCount);
    VertexLayout layout;
    // Its states are compiled only for a draw that draws something.
    if (Draws(matrix, primitive, primitives, vertices, state.fvf, static_cast<int>(stride), layout))
        Record(CompileState(state), matrix, primitive, primitives, vertices, layout);
}

// Two world matrices kept: a tree draws each ring's tube and its shadow
// with two matrices in turn, the same for every ring of a branch.
const float* SoftRenderer::WorldViewProjection(const DrawState& state)
{
    auto same = [](const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    bool viewProjectionValid = matricesValid_ && same(state.view, lastView_) && same(state.projection, lastProjection_);
    if (!viewProjectionValid) {
        MultiplyMatrices(&state.view.m[0][0], &state.projection.m[0][0], viewProjection_);
        lastView_ = state.view;
        lastProjection_ = state.projection;
        worldsKept_ = 0;
    }
    matricesValid_ = true;
    for (int k = 0; k < worldsKept_; ++k)
        if (same(state.world, worlds_[k].world))
            return worlds_[k].product;
    KeptWorld& slot = worlds_[nextWorld_];
    nextWorld_ = (nextWorld_ + 1) % kKeptWorlds;
    worldsKept_ = std::min(worldsKept_ + 1, kKeptWorlds);
    MultiplyMatrices(&state.world.m[0][0], viewProjection_, slot.product);
    slot.world = state.world;
    return slot.product;
}

void SoftRenderer::Submit(const RasterState& state, const float* matrix, Primitive primitive, int primitiveCount,
                          const void* vertices, std::uint32_t fvf, int stride)
{
    VertexLayout layout;
    if (Draws(matrix, primitive, primitiveCount, vertices, fvf, stride, layout))
        Record(state, matrix, primitive, primitiveCount, vertices, layout);
}

// A draw clipping would leave nothing of is not kept at all: most of a
// grown tree's, seen from within its branches, lie behind the eye or beyond
// the far plane.
bool SoftRenderer::Draws(const float* matrix, Primitive primitive, int primitiveCount, const void* vertices,
                         std::uint32_t fvf, int stride, VertexLayout& layout) const
{
    if (primitiveCount <= 0 || vertices == nullptr || !DecodeVertexFormat(fvf, stride, layout))
        return false;
    return !DrawClippedAway(static_cast<const std::uint8_t*>(vertices), VertexCount(primitive, primitiveCount), layout,
                            matrix);
}

void SoftRenderer::Record(const RasterState& state, const float* matrix, Primitive primitive, int primitiveCount,
                          const void* vertices, const VertexLayout& layout)
{
    const int vertexCount = VertexCount(primitive, primitiveCount);
    const VertexLayout packed = PackedLayout(layout);
    std::size_t bytes = static_cast<std::size_t>(vertexCount) * packed.stride;
    if (BatchFull(bytes, primitiveCount))
        CloseBatch();

    Command command;
    command.vertexOffset = static_cast<std::uint32_t>(recording_.vertexData.size());
    command.vertexCount = vertexCount;
    command.primitiveCount = primitiveCount;
    command.primitive = primitive;
    command.layout = packed;
    command.state = RecordState(state);
    command.matrix = RecordMatrix(matrix);
    const auto* source = static_cast<const std::uint8_t*>(vertices);
    std::vector<std::uint8_t>& data = recording_.vertexData;
    if (packed.stride == layout.stride) {
        data.insert(data.end(), source, source + bytes);
    } else {
        data.resize(data.size() + bytes);
        PackVertices(source, vertexCount, layout, data.data() + command.vertexOffset);
    }
    recording_.commands.push_back(command);
    recording_.triangles += primitiveCount;
}

void SoftRenderer::SetFlatness(const Command& command, bool flat, std::uint32_t argb, SetupGroup& group,
                               SetupInput& input) const
{
    input.flat = flat;
    input.flatArgb = argb;
    // Whether texels matter depends on the state and the flat colour only,
    // which the triangles of a draw nearly always share.
    SetupGroup::TexelCache& cache = group.texelCache;
    if (!cache.valid || cache.state != command.state || cache.flat != flat || cache.argb != argb) {
        const bool textured = TexelMatters(inHand_->states[command.state], flat, argb);
        cache = SetupGroup::TexelCache{true, command.state, flat, argb, textured};
    }
    input.textured = cache.textured;
}

SetupInput SoftRenderer::CommandInput(const Command& command, bool oneColor, SetupGroup& group) const
{
    SetupInput input;
    input.stateIndex = command.state;
    input.left = std::max(viewport_.x, 0);
    input.top = std::max(viewport_.y, 0);
    input.right = std::min(viewport_.x + viewport_.width, width_) - 1;
    input.bottom = std::min(viewport_.y + viewport_.height, height_) - 1;
    input.cull = inHand_->states[command.state].cull;
    input.winding = 0;
    SetFlatness(command, oneColor, group.argb[0], group, input);
    return input;
}

// Inline in the loops of SetUpCommand: it runs for every triangle, and
// most of them end in its first lines. `known`, where not null, holds the
// triangle's pixel bounds as a strip's candidates were told apart by.
QUORIN_HOT void SoftRenderer::EmitTriangle(int i0, int i1, int i2, const Command& command, bool perTriangleColor,
                                           SetupInput& input, SetupGroup& group, const StripBounds* known)
{
    if (perTriangleColor) {
        const std::uint32_t* argb = group.argb.data();
        SetFlatness(command, argb[i0] == argb[i1] && argb[i1] == argb[i2], argb[i0], group, input);
    }
    const std::uint8_t* codes = group.clipCodes.data();
    if (codes[i0] | codes[i1] | codes[i2]) {
        // Most such triangles of a tree lie wholly behind the eye or beyond the far plane.
        if (!ClippedAway(codes[i0], codes[i1], codes[i2]))
            EmitClipped(i0, i1, i2, command, input, group);
        return;
    }
    const ScreenVertex* p = group.projected.data();
    const FixedPoint* s = group.snapped.data();
    PixelBounds bounds;
    if (known)
        bounds = PixelBounds{known->minX, known->maxX, known->minY, known->maxY};
    else if (!FindPixelBounds(s[i0], s[i1], s[i2], input, bounds))
        return;
    if (SetupTriangle(p[i0], p[i1], p[i2], s[i0], s[i1], s[i2], bounds, input, group.triangles[group.triangleCount]))
        Keep(group, bounds.minY, bounds.maxY);
}

void SoftRenderer::MakeRoom(SetupGroup& group, std::size_t needed, std::size_t grown)
{
    if (group.triangles.size() >= needed)
        return;
    group.triangles.resize(grown);
    group.triangleBands.resize(grown);
}

QUORIN_HOT void SoftRenderer::Keep(SetupGroup& group, int minY, int maxY)
{
    if (drawAtOnce_) {
        const Triangle& t = group.triangles[group.triangleCount];
        RasterTriangle(t, inHand_->states[t.state], RowSet{0, height_ - 1}, MakeTarget());
        return;
    }
    group.triangleBands[group.triangleCount] = {static_cast<std::uint16_t>(minY / kBandRows),
                                                static_cast<std::uint16_t>(maxY / kBandRows)};
    ++group.triangleCount;
}

void SoftRenderer::EmitClipped(int i0, int i1, int i2, const Command& command, SetupInput& input, SetupGroup& group)
{
    const ClipVertex* v = group.vertices.data();
    ScreenVertex polygon[kMaxClippedVertices];
    FixedPoint snapped[kMaxClippedVertices];
    int count = ClipTriangle(v[i0], v[i1], v[i2], command.layout.pretransformed, viewport_, polygon, snapped);
    if (count == 0)
        return;
    int winding = Winding(polygon, count);
    if (Culled(input.cull, winding))
        return;
    // The command's own triangles were made room for; the extra pieces of
    // a clipped one may need more.
    std::size_t needed = group.triangleCount + static_cast<std::size_t>(count - 2) + command.primitiveCount;
    MakeRoom(group, needed, needed * 2);
    input.winding = winding;
    for (int i = 1; i + 1 < count; ++i) {
        PixelBounds bounds;
        if (FindPixelBounds(snapped[0], snapped[i], snapped[i + 1], input, bounds) &&
            SetupTriangle(polygon[0], polygon[i], polygon[i + 1], snapped[0], snapped[i], snapped[i + 1], bounds, input,
                          group.triangles[group.triangleCount]))
            Keep(group, bounds.minY, bounds.maxY);
    }
    input.winding = 0;
}

void SoftRenderer::SetUpCommand(const Command& command, SetupGroup& group)
{
    std::size_t n = static_cast<std::size_t>(command.vertexCount);
    if (group.vertices.size() < n) {
        group.vertices.resize(n);
        group.argb.resize(n);
        group.projected.resize(n);
        group.snapped.resize(n + kStripReadAhead);
        group.clipCodes.resize(n + kStripReadAhead);
        group.candidates.resize((n + 63) / 64);
        group.cornerPixels.resize(StripCornerPixels(static_cast<int>(n)));
        group.stripBounds.resize(StripBoundsRoom(static_cast<int>(n)));
    }
    std::size_t room = group.triangleCount + static_cast<std::size_t>(command.primitiveCount);
    MakeRoom(group, room, room * 2 + 256);
    const bool oneColor =
        ProcessVertices(inHand_->vertexData.data() + command.vertexOffset, command.vertexCount, command.layout,
                        &inHand_->matrices[command.matrix], group.vertices.data(), group.argb.data());
    ProjectVertices(group.vertices.data(), command.vertexCount, command.layout.pretransformed, viewport_,
                    group.projected.data(), group.snapped.data(), group.clipCodes.data());
    SetupInput input = CommandInput(command, oneColor, group);
    const bool perTriangleColor = !input.flat;
    const int triangles = command.primitiveCount;
    switch (command.primitive) {
    case Primitive::TriangleList:
        for (int i = 0; i < triangles; ++i)
            EmitTriangle(3 * i, 3 * i + 1, 3 * i + 2, command, perTriangleColor, input, group, nullptr);
        break;
    case Primitive::TriangleStrip:
        FindStripCandidates(group.snapped.data(), group.clipCodes.data(), triangles, input, group.cornerPixels.data(),
                            group.stripBounds.data(), group.candidates.data());
        for (int word = 0; word * 64 < triangles; ++word) {
            for (std::uint64_t bits = group.candidates[word]; bits != 0; bits &= bits - 1) {
                const int i = word * 64 + __builtin_ctzll(bits);
                // Every other triangle of a strip is turned round to keep one
                // winding, without a branch on which it is.
                const int odd = i & 1;
                EmitTriangle(i + odd, i + 1 - odd, i + 2, command, perTriangleColor, input, group,
                             &group.stripBounds[i]);
            }
        }
        break;
    case Primitive::TriangleFan:
        for (int i = 0; i < triangles; ++i)
            EmitTriangle(0, i + 1, i + 2, command, perTriangleColor, input, group, nullptr);
        break;
    }
}

void SoftRenderer::SetUpGroup(SetupGroup& group)
{
    group.triangleCount = 0;
    group.texelCache.valid = false;
    for (std::size_t i = group.firstCommand; i < group.endCommand; ++i)
        SetUpCommand(inHand_->commands[i], group);
    if (!drawAtOnce_)
        BinTriangles(group);
}

// Counts each band's triangles, then places them: bandStart[b] runs ahead
// as band b fills, ending at where band b + 1 starts, and moves back one band.
void SoftRenderer::BinTriangles(SetupGroup& group)
{
    std::vector<std::uint32_t>& start = group.bandStart;
    std::fill(start.begin(), start.end(), 0u);
    const SetupGroup::BandRange* bands = group.triangleBands.data();
    for (std::size_t i = 0; i < group.triangleCount; ++i)
        for (int band = bands[i].first; band <= bands[i].last; ++band)
            ++start[band + 1];
    for (std::size_t band = 1; band < start.size(); ++band)
        start[band] += start[band - 1];
    // Room for two bands a triangle, as many as the triangles have room for:
    // after the first frames this does not grow.
    if (group.bandTriangles.size() < start.back())
        group.bandTriangles.resize(std::max<std::size_t>(start.back(), 2 * group.triangles.size()));
    for (std::size_t i = 0; i < group.triangleCount; ++i)
        for (int band = bands[i].first; band <= bands[i].last; ++band)
            group.bandTriangles[start[band]++] = static_cast<std::uint32_t>(i);
    for (std::size_t band = start.size() - 1; band > 0; --band)
        start[band] = start[band - 1];
    start[0] = 0;
}

void SoftRenderer::RasterBand(int band)
{
    RowSet rows{band * kBandRows, std::min(height_, (band + 1) * kBandRows) - 1};
    Target target = MakeTarget();
    for (int g = 0; g < groupsInUse_; ++g) {
        const SetupGroup& group = groups_[g];
        const std::uint32_t end = group.bandStart[band + 1];
        for (std::uint32_t k = group.bandStart[band]; k < end; ++k) {
            // Another thread set the triangles up: fetch the next few while this one is drawn.
            if (k + kPrefetchAhead < end)
                __builtin_prefetch(&group.triangles[group.bandTriangles[k + kPrefetchAhead]]);
            const Triangle& t = group.triangles[group.bandTriangles[k]];
            RasterTriangle(t, inHand_->states[t.state], rows, target);
        }
    }
}

// Called from outside between draws, before texels change or a texture
// goes: what the next frame shows cannot be taken from this one then.
void SoftRenderer::Finish()
{
    Execute();
    last_.valid = false;
}

void SoftRenderer::FinishFrame()
{
    // Asked again with nothing new since: the frame stays what it was.
    if (!frameComparable_ && !holding_ && !pendingClear_.pending && recording_.commands.empty()) {
        DrawBatchInHand();
        return;
    }
    if (frameComparable_) {
        CloseBatch();
        if (holding_ && frameBatches_ == last_.batches &&
            std::memcmp(&last_.viewport, &viewport_, sizeof viewport_) == 0) {
            // A repeat of the last frame: its pixels are already there.
            pendingClear_.pending = false;
            holding_ = false;
            frameComparable_ = false;
            return;
        }
    }
    const bool keep = frameComparable_;
    frameComparable_ = false;
    Execute();
    last_ = keep ? LastFrame{true, frameClear_, viewport_, frameBatches_} : LastFrame{};
}

bool SoftRenderer::SameDraws(const Batch& a, const Batch& b)
{
    auto sameBytes = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
    };
    return a.triangles == b.triangles && a.commands == b.commands && a.states == b.states &&
           sameBytes(a.matrices, b.matrices) && sameBytes(a.vertexData, b.vertexData);
}

void SoftRenderer::CloseBatch()
{
    if (recording_.commands.empty())
        return;
    if (holding_ && frameBatches_ < last_.batches && SameDraws(recording_, *frame_[frameBatches_])) {
        ++frameBatches_;
        recording_.Clear();
        return;
    }
    DrawHeldBatches();
    LaunchRecorded();
}

void SoftRenderer::DrawHeldBatches()
{
    if (!holding_)
        return;
    holding_ = false;
    for (int k = 0; k < frameBatches_; ++k)
        Launch(static_cast<std::size_t>(k));
}

// The recorded batch takes the place of the last frame's at its position,
// whose buffers record the next one: nothing is copied, and from then on
// the last frame is not whole. A frame that cannot be compared with the next keeps
// none of its batches: they take turns in two places, so that draws finished
// one by one (a texture changed after each) need no more.
void SoftRenderer::LaunchRecorded()
{
    const std::size_t place = frameComparable_ ? static_cast<std::size_t>(frameBatches_) : (inHandPlace_ == 0 ? 1 : 0);
    while (frame_.size() <= place) {
        frame_.push_back(std::make_unique<Batch>());
        frame_.back()->Reserve();
    }
    Batch& slot = *frame_[place];
    last_.valid = false;
    std::swap(slot, recording_);
    recording_.Clear();
    ++frameBatches_;
    Launch(place);
}

void SoftRenderer::Execute()
{
    if (!recording_.commands.empty() || (holding_ && frameBatches_ > 0))
        frameComparable_ = false;
    DrawHeldBatches();
    if (!recording_.commands.empty())
        LaunchRecorded();
    RunPendingClear();
    DrawBatchInHand();
}

// Once anything is drawn, the buffers hold more than the last frame.
void SoftRenderer::RunPendingClear()
{
    if (!pendingClear_.pending)
        return;
    pendingClear_.pending = false;
    last_.valid = false;
    RunClear(pendingClear_);
}

// Splits the batch in hand between the set-up groups by triangle count.
void SoftRenderer::SplitIntoGroups()
{
    int groups = static_cast<int>(std::min(groups_.size(), inHand_->commands.size()));
    std::size_t command = 0;
    int done = 0;
    for (int g = 0; g < groups; ++g) {
        SetupGroup& group = groups_[g];
        group.firstCommand = command;
        int target = static_cast<int>(static_cast<long long>(inHand_->triangles) * (g + 1) / groups);
        while (command < inHand_->commands.size() && (done < target || command == group.firstCommand)) {
            done += inHand_->commands[command].primitiveCount;
            ++command;
        }
        if (g == groups - 1)
            command = inHand_->commands.size();
        group.endCommand = command;
    }
    groupsInUse_ = groups;
}

// A pending clear runs beside the batch's setup, which touches no pixel,
// and before its rasterising: the workers do both without the caller. On
// one thread the clear comes first, and each triangle is drawn as it is set up.
void SoftRenderer::Launch(std::size_t place)
{
    DrawBatchInHand();
    const bool clearing = pendingClear_.pending;
    if (clearing) {
        pendingClear_.pending = false;
        last_.valid = false;
    }
    inHandPlace_ = place;
    inHand_ = frame_[place].get();
    SplitIntoGroups();
    if (drawAtOnce_) {
        if (clearing)
            RunClear(pendingClear_);
        SetUpGroup(groups_[0]);
        return;
    }
    auto setUp = [](void* self, int job) {
        auto* renderer = static_cast<SoftRenderer*>(self);
        if (job < renderer->groupsInUse_)
            renderer->SetUpGroup(renderer->groups_[job]);
        else
            renderer->ClearBand(renderer->pendingClear_, job - renderer->groupsInUse_);
    };
    auto raster = [](void* self, int band) { static_cast<SoftRenderer*>(self)->RasterBand(band); };
    pool_.Start(groupsInUse_ + (clearing ? Bands() : 0), setUp, Bands(), raster, this);
}

void SoftRenderer::DrawBatchInHand()
{
    pool_.Wait();
}

} // namespace platform::render
