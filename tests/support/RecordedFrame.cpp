/*
 * Records the device calls of one frame of a running program and plays them back into another
 * device. RecordFrame streams the calls through a filter: before the wanted frame only the latest
 * setter of each state is kept in InheritedStates, and on the frame's first call those are put in
 * front of its own calls. Textures are copied as they are bound, because the handles in the calls
 * are addresses that mean nothing to a second device. FrameReplay makes its own textures from the
 * copies, sorts the calls into steps and issues them in order. Pictures for comparison come from
 * the runtime's frame dump, switched on for the length of one run.
 */
#include "tests/support/RecordedFrame.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include <stdlib.h>

#include "app/App.h"
#include "platform/d3dx9.h"
#include "platform/output/FrameOutput.h"
#include "platform/runtime.h"
#include "tests/support/DeviceParameters.h"
#include "tests/support/GoldenImage.h"

namespace rendertest {

namespace {

using platform::d3d::RecordedCall;

// Reads every level of a texture the frame drew with.
RecordedTexture CopyTexture(std::uint64_t handle)
{
    // The copy stops at the first level that cannot be described or locked and keeps the levels
    // already read. If level 0 fails, width and height stay 0 and there are no levels.
    RecordedTexture copy;
    copy.handle = handle;
    // The handle was recorded as a base texture pointer, so it is turned back into that type first
    // and only then cast down to the 2D texture.
    auto* texture = static_cast<IDirect3DTexture9*>(reinterpret_cast<IDirect3DBaseTexture9*>(handle));
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT locked;
        if (FAILED(texture->GetLevelDesc(level, &desc)) || FAILED(texture->LockRect(level, &locked, nullptr, 0)))
            break;
        if (level == 0) {
            copy.width = desc.Width;
            copy.height = desc.Height;
        }
        std::vector<std::uint32_t> texels(static_cast<std::size_t>(desc.Width) * desc.Height);
        // Rows are copied one at a time because Pitch may be wider than Width * 4 bytes, while the
        // copy has no gaps. Texels are taken to be 32 bits wide.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&texels[static_cast<std::size_t>(y) * desc.Width],
                        static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                        desc.Width * 4u);
        texture->UnlockRect(level);
        copy.levels.push_back(std::move(texels));
    }
    return copy;
}

// Runs `draw` with every frame presented dumped into a folder of its own
// (removed after), and gives the dumped picture of the frame that `draw`
// names; empty when it cannot be had.
std::vector<std::uint32_t> PictureDumpedBy(const std::function<long()>& draw)
{
    std::error_code ignored;
    std::string folder = (std::filesystem::temp_directory_path(ignored) / "quorin-dump-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's in place, so from here `folder` holds the
    // path that was made.
    if (!mkdtemp(folder.data()))
        return {};
    platform::RuntimeOptions& options = platform::Options();
    const std::string previousDump = options.dumpDir;
    options.dumpDir = folder;
    const long index = draw();
    // Dumped frames are written off the frame path: wait for the files.
    platform::render::FinishFrameOutputs();
    // The dump folder is put back only after the outputs are finished, so files still being
    // written belong to this run.
    options.dumpDir = previousDump;
    char name[32];
    // The name must match the one the dump gives: frame 320 is read from "/frame-000320.png".
    std::snprintf(name, sizeof name, "/frame-%06ld.png", index);
    Image image;
    // The picture has to be read into memory before the folder is removed on the next line.
    const bool read = ReadPng(folder + name, image);
    std::filesystem::remove_all(folder, ignored);
    return read ? image.pixels : std::vector<std::uint32_t>{};
}

// The states a frame starts from are those the frames before it left: the
// view and projection, most render states, the samplers and the viewport
// are set once and never again. Kept here is the last call that set each,
// forgotten when a device starts afresh (created or reset to its defaults).
class InheritedStates {
public:
    void Note(const RecordedCall& call)
    {
        if (call.method == "CreateDevice" || call.method == "Reset") {
            // A failed create or reset leaves the remembered states standing; only a successful
            // one starts from defaults.
            if (SUCCEEDED(call.result))
                latest.clear();
            return;
        }
        // A failed setter changed nothing on the device, so it must not displace the last one that
        // worked.
        if (SUCCEEDED(call.result) && Setter(call.method))
            latest[Key(call)] = call;
    }
    // In a fixed order: each call sets a state of its own, so the order does not change what they leave.
    std::vector<const RecordedCall*> Calls() const
    {
        // The pointers lead into `latest`, so they are to be used before another Note changes or
        // clears it.
        std::vector<const RecordedCall*> calls;
        for (const auto& entry : latest)
            calls.push_back(&entry.second);
        return calls;
    }

private:
    // Which state a call sets: the method and the arguments before the value.
    using StateKey = std::tuple<std::string, std::uint64_t, std::uint64_t>;
    // Two calls with equal keys set the same state, and the later one replaces the earlier.
    // SetRenderState(7, 1) and then SetRenderState(7, 0) share the key {SetRenderState, 7, 0}, so
    // only the second is kept; SetSamplerState(0, 5, 2) has the key {SetSamplerState, 0, 5}.
    static StateKey Key(const RecordedCall& call)
    {
        const std::vector<std::uint64_t>& i = call.ints;
        if (call.method == "SetTextureStageState" || call.method == "SetSamplerState")
            return {call.method, i.size() > 0 ? i[0] : 0, i.size() > 1 ? i[1] : 0};
        // Here the first argument is already part of the value. Were it in the key, viewports with
        // different left edges would both be kept, and the order of replay would decide which
        // held.
        if (call.method == "SetViewport" || call.method == "SetFVF")
            return {call.method, 0, 0};
        return {call.method, i.empty() ? 0 : i[0], 0};
    }
    // A setter missing from this list would not be carried into the recorded frame, and its Key
    // must tell its states apart.
    static bool Setter(const std::string& method)
    {
        return method == "SetRenderState" || method == "SetTextureStageState" || method == "SetSamplerState" ||
               method == "SetTransform" || method == "SetViewport" || method == "SetFVF" || method == "SetTexture";
    }
    std::map<StateKey, RecordedCall> latest;
};

} // namespace

// RecordFrame copies a texture only when this gives -1, so a handle appears once in `textures` and
// the first match is the only one.
int RecordedFrame::TextureIndex(std::uint64_t handle) const
{
    for (std::size_t i = 0; i < textures.size(); ++i)
        if (textures[i].handle == handle)
            return static_cast<int>(i);
    return -1;
}

// Calls after the wanted frame are dropped, since `started` stays true once set. If `wanted` never
// holds, the result is empty, without even the inherited states.
RecordedFrame RecordFrame(const std::function<bool()>& wanted, const std::function<void()>& run)
{
    RecordedFrame recorded;
    InheritedStates inherited;
    bool started = false;
    platform::d3d::CallLog log;
    // The texels are read while the frame runs, when the textures bound are sure to exist.
    auto keep = [&](const RecordedCall& call) {
        recorded.calls.push_back(call);
        // The texels are those at the first binding in the recording; binding the same handle
        // again copies nothing. Handle 0 unbinds a stage and has no texels. Inherited bindings
        // pass through here too, so textures bound before the frame are also copied.
        if (call.method == "SetTexture" && call.ints.size() == 2 && call.ints[1] != 0 &&
            recorded.TextureIndex(call.ints[1]) < 0)
            recorded.textures.push_back(CopyTexture(call.ints[1]));
        if (call.method == "DrawPrimitiveUP" && SUCCEEDED(call.result)) {
            ++recorded.draws;
            // Argument 1 of DrawPrimitiveUP is its primitive count, so the sum equals triangles
            // for lists, strips and fans.
            recorded.triangles += static_cast<long>(call.ints[1]);
        }
    };
    log.StreamTo([&](const RecordedCall& call) {
        if (!wanted()) {
            if (!started)
                inherited.Note(call);
            return;
        }
        if (!started) {
            started = true;
            // The inherited states go in before the frame's first call. With 40 of them
            // inheritedCalls is 40, and calls[40] is the first call the frame made itself.
            for (const RecordedCall* state : inherited.Calls())
                keep(*state);
            recorded.inheritedCalls = recorded.calls.size();
        }
        keep(call);
    });
    platform::d3d::StartRecording(&log);
    run();
    platform::d3d::StopRecording();
    return recorded;
}

RecordedFrame RecordDemoVoiceFrame(long frame, std::vector<std::uint32_t>* dumped)
{
    platform::Options().voiceFile = QUORIN_SOURCE_DIR "/examples/voice.wav";
    // Frames are numbered from 0, so reaching frame 320 takes 321 of them.
    platform::Options().frames = frame + 1;
    // The App lives inside the lambda, so it is destroyed while the calls are still being
    // recorded. If Init fails, the loop is not run.
    auto run = [] {
        App app;
        if (app.Init(nullptr, SW_SHOW))
            app.Run();
    };
    RecordedFrame recorded;
    auto record = [&] { recorded = RecordFrame([frame] { return platform::FrameIndex() == frame; }, run); };
    if (!dumped) {
        record();
        return recorded;
    }
    *dumped = PictureDumpedBy([&] {
        // The recording runs inside the dump, so the calls and the picture come from the same run
        // of the program.
        record();
        return frame;
    });
    return recorded;
}

std::vector<std::uint32_t> ReplayedPicture(const RecordedFrame& frame, int threads)
{
    platform::RuntimeOptions& options = platform::Options();
    const int previousThreads = options.threads;
    // The thread count is in force before the device is made and is put back only after the device
    // is released.
    options.threads = threads;
    std::vector<std::uint32_t> picture;
    IDirect3D9* direct3d = Direct3DCreate9(31);
    D3DPRESENT_PARAMETERS params = testsupport::BackBufferParameters(640, 480);
    IDirect3DDevice9* device = nullptr;
    if (direct3d && SUCCEEDED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                                     &params, &device))) {
        // The replay is destroyed when this lambda returns, which releases its textures while the
        // device still exists. If it is not ready nothing is drawn.
        picture = PictureDumpedBy([&] {
            FrameReplay replay(frame, device);
            if (replay.Ready())
                replay.Draw();
            // The picture is looked up under the runtime's index at this point, not under the
            // number of the recorded frame.
            return platform::FrameIndex();
        });
        device->Release();
    }
    if (direct3d)
        direct3d->Release();
    options.threads = previousThreads;
    return picture;
}

// Both the recorded frame and the device are only borrowed: they must outlive this object, and the
// frame's calls must not be moved or changed, since the steps point at them.
FrameReplay::FrameReplay(const RecordedFrame& recorded, IDirect3DDevice9* target) : frame(recorded), device(target)
{
    ready = true;
    for (const RecordedTexture& t : frame.textures) {
        IDirect3DTexture9* texture = nullptr;
        const UINT levels = static_cast<UINT>(t.levels.size());
        if (FAILED(
                D3DXCreateTexture(device, t.width, t.height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) {
            ready = false;
            // The empty place keeps `textures` in step with frame.textures, as TextureFor uses one
            // index for both.
            textures.push_back(nullptr);
            continue;
        }
        for (UINT level = 0; level < levels; ++level) {
            D3DSURFACE_DESC desc;
            D3DLOCKED_RECT locked;
            texture->GetLevelDesc(level, &desc);
            if (FAILED(texture->LockRect(level, &locked, nullptr, 0))) {
                ready = false;
                continue;
            }
            // The recorded rows are packed at the level's width and the locked ones lie Pitch
            // bytes apart, so each row is placed on its own.
            for (UINT y = 0; y < desc.Height; ++y)
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                            &t.levels[level][static_cast<std::size_t>(y) * desc.Width], desc.Width * 4u);
            texture->UnlockRect(level);
        }
        textures.push_back(texture);
    }
    for (const RecordedCall& call : frame.calls) {
        const std::string& m = call.method;
        const std::size_t ints = call.ints.size(), floats = call.floats.size();
        // Call indexes the arguments without checking, so a method is accepted only with the
        // counts it will read. What does not match stays Other and is passed over, as is a draw
        // that failed when recorded.
        Method method = Method::Other;
        if (m == "Clear" && ints == 5 && floats == 1)
            method = Method::Clear;
        else if (m == "BeginScene")
            method = Method::BeginScene;
        else if (m == "EndScene")
            method = Method::EndScene;
        else if (m == "Present")
            method = Method::Present;
        else if (m == "SetRenderState" && ints == 2)
            method = Method::SetRenderState;
        else if (m == "SetTextureStageState" && ints == 3)
            method = Method::SetTextureStageState;
        else if (m == "SetSamplerState" && ints == 3)
            method = Method::SetSamplerState;
        else if (m == "SetTransform" && ints == 1 && floats == 16)
            method = Method::SetTransform;
        else if (m == "SetViewport" && ints == 4 && floats == 2)
            method = Method::SetViewport;
        else if (m == "SetFVF" && ints == 1)
            method = Method::SetFVF;
        else if (m == "SetTexture" && ints == 2)
            method = Method::SetTexture;
        else if (m == "DrawPrimitiveUP" && ints == 4 && SUCCEEDED(call.result))
            method = Method::DrawPrimitiveUP;
        const bool texture = method == Method::SetTexture && call.ints[1] != 0;
        steps.push_back(Step{method, &call, texture ? TextureFor(call.ints[1]) : nullptr});
    }
}

// Stage 0 is unbound first so that the device no longer refers to a texture being released. The
// device must still be alive here.
FrameReplay::~FrameReplay()
{
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture9* t : textures)
        if (t)
            t->Release();
}

// Null both for a handle that was not recorded and for a texture that could not be made;
// SetTexture then unbinds the stage.
IDirect3DTexture9* FrameReplay::TextureFor(std::uint64_t handle) const
{
    const int index = frame.TextureIndex(handle);
    return index < 0 ? nullptr : textures[static_cast<std::size_t>(index)];
}

void FrameReplay::Draw() const
{
    for (const Step& step : steps)
        Call(step, nullptr);
}

void FrameReplay::Draw(D3DCOLOR clearColour) const
{
    for (const Step& step : steps)
        Call(step, &clearColour);
}

// The calls a frame of the installation makes; queries change nothing and
// lighting is off whenever anything is drawn.
void FrameReplay::Call(const Step& step, const D3DCOLOR* clearColour) const
{
    const RecordedCall& call = *step.call;
    const std::vector<std::uint64_t>& i = call.ints;
    auto dword = [&](std::size_t k) { return static_cast<DWORD>(i[k]); };
    switch (step.method) {
    case Method::Clear:
        // The recorded rectangle count and pointer are not used: the clear is made without
        // rectangles. Arguments 2, 3 and 4 are the flags, colour and stencil, and the float is the
        // depth.
        device->Clear(0, nullptr, dword(2), clearColour ? *clearColour : dword(3), call.floats[0], dword(4));
        break;
    case Method::BeginScene:
        device->BeginScene();
        break;
    case Method::EndScene:
        device->EndScene();
        break;
    case Method::Present:
        device->Present(nullptr, nullptr, nullptr, nullptr);
        break;
    case Method::SetRenderState:
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(i[0]), dword(1));
        break;
    case Method::SetTextureStageState:
        device->SetTextureStageState(dword(0), static_cast<D3DTEXTURESTAGESTATETYPE>(i[1]), dword(2));
        break;
    case Method::SetSamplerState:
        device->SetSamplerState(dword(0), static_cast<D3DSAMPLERSTATETYPE>(i[1]), dword(2));
        break;
    case Method::SetTransform: {
        D3DMATRIX matrix;
        // Copies 64 bytes, which the constructor's check for 16 floats guarantees are there.
        std::memcpy(&matrix, call.floats.data(), sizeof matrix);
        device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(i[0]), &matrix);
        break;
    }
    case Method::SetViewport: {
        D3DVIEWPORT9 viewport{dword(0), dword(1), dword(2), dword(3), call.floats[0], call.floats[1]};
        device->SetViewport(&viewport);
        break;
    }
    case Method::SetFVF:
        device->SetFVF(dword(0));
        break;
    case Method::SetTexture:
        // The step's own texture is bound, since the recorded handle is an address from the device
        // that was recorded.
        device->SetTexture(dword(0), step.texture);
        break;
    case Method::DrawPrimitiveUP:
        // Argument 2 was the caller's vertex pointer, valid only during that call, so the bytes
        // kept in `data` stand in for it. Argument 3 is the stride.
        device->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(i[0]), static_cast<UINT>(i[1]), call.data.data(),
                                static_cast<UINT>(i[3]));
        break;
    case Method::Other:
        break;
    }
}

} // namespace rendertest
