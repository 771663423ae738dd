/*
 * Keeps a log of Direct3D calls and wraps a device so that its calls can be recorded there. A
 * RecordingDevice method describes the call to a CallBuilder, forwards it to the wrapped device,
 * and passes the device's answer to Finish together with the log. CallLog either stores a call or
 * hands it to a sink. The log set by StartRecording is only a pointer that RecordingLog gives
 * back; a device keeps the log it was constructed with. AsSoftwareDevice and DeviceState reach
 * behind the wrapper, so reading states through them adds no calls.
 */
#include "platform/d3d/RecordingDevice.h"

#include "platform/d3d/CallBuilder.h"
#include "platform/com.h"
#include "platform/d3d/SoftwareDevice.h"

namespace platform::d3d {

// A call goes to the sink or into `calls`, not both, so Texts, Find and Count see nothing of what
// was streamed.
void CallLog::Add(RecordedCall call)
{
    if (streamSink)
        streamSink(call);
    else
        calls.push_back(std::move(call));
}

// Calls stored before the switch stay in `calls`. An empty function turns streaming off again,
// because Add tests the sink before using it.
void CallLog::StreamTo(std::function<void(const RecordedCall&)> sink)
{
    streamSink = std::move(sink);
}

// Drops the stored calls only; a sink that was set stays in place.
void CallLog::Clear()
{
    calls.clear();
}

std::vector<std::string> CallLog::Texts() const
{
    std::vector<std::string> texts;
    texts.reserve(calls.size());
    for (const RecordedCall& call : calls)
        texts.push_back(call.text);
    return texts;
}

// The pointers lead into `calls` itself. A later Add may move the vector's elements and Clear
// destroys them, so use the result before the log changes.
std::vector<const RecordedCall*> CallLog::Find(const std::string& method) const
{
    std::vector<const RecordedCall*> found;
    for (const RecordedCall& call : calls)
        if (call.method == method)
            found.push_back(&call);
    return found;
}

int CallLog::Count(const std::string& method) const
{
    return static_cast<int>(Find(method).size());
}

namespace {

// Not owned. Whoever called StartRecording keeps the log alive.
CallLog* activeLog = nullptr;

// Holds one reference to the wrapped device from construction to destruction. The getters record
// their selecting arguments, such as a stage or state type, but not the value read back.
class RecordingDevice final : public RefCounted<IDirect3DDevice9> {
public:
    RecordingDevice(IDirect3DDevice9* device, CallLog* callLog) : inner(device), log(callLog) { inner->AddRef(); }

    IDirect3DDevice9* Inner() const { return inner; }

    HRESULT TestCooperativeLevel() override
    {
        // The inner call is an argument of Finish, so it has already returned when Finish runs.
        // The same holds for the other methods that forward in this way.
        return CallBuilder("TestCooperativeLevel").Finish(log, inner->TestCooperativeLevel());
    }

    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override
    {
        // The size is read before forwarding because SoftwareDevice::Reset writes the chosen
        // values back into `params`. A windowed request for 0 x 0 is therefore described as 0, 0
        // and not as the size taken from the window.
        CallBuilder call("Reset");
        if (params)
            call.Value(params->BackBufferWidth).Value(params->BackBufferHeight);
        else
            call.Pointer(nullptr);
        return call.Finish(log, inner->Reset(params));
    }

    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion) override
    {
        return CallBuilder("Present")
            .Pointer(sourceRect)
            .Pointer(destRect)
            .Pointer(destWindow)
            .Pointer(dirtyRegion)
            .Finish(log, inner->Present(sourceRect, destRect, destWindow, dirtyRegion));
    }

    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override
    {
        return CallBuilder("GetBackBuffer")
            .Value(swapChain)
            .Value(index)
            .Value(type)
            .Finish(log, inner->GetBackBuffer(swapChain, index, type, surface));
    }

    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override
    {
        return CallBuilder("GetDepthStencilSurface").Finish(log, inner->GetDepthStencilSurface(surface));
    }

    HRESULT BeginScene() override { return CallBuilder("BeginScene").Finish(log, inner->BeginScene()); }

    HRESULT EndScene() override { return CallBuilder("EndScene").Finish(log, inner->EndScene()); }

    HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override
    {
        return CallBuilder("Clear")
            .Value(rectCount)
            .Pointer(rects)
            .Value(flags)
            .Value(colour, ValueKind::Colour)
            .Float(z)
            .Value(stencil)
            .Finish(log, inner->Clear(rectCount, rects, flags, colour, z, stencil));
    }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) override
    {
        return CallBuilder("SetTransform")
            .Value(type, ValueKind::Transform)
            .Matrix(matrix)
            .Finish(log, inner->SetTransform(type, matrix));
    }

    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) override
    {
        return CallBuilder("GetTransform")
            .Value(type, ValueKind::Transform)
            .Finish(log, inner->GetTransform(type, matrix));
    }

    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override
    {
        return CallBuilder("SetViewport").Viewport(viewport).Finish(log, inner->SetViewport(viewport));
    }

    HRESULT GetViewport(D3DVIEWPORT9* viewport) override
    {
        return CallBuilder("GetViewport").Finish(log, inner->GetViewport(viewport));
    }

    HRESULT SetMaterial(const D3DMATERIAL9* material) override
    {
        return CallBuilder("SetMaterial").Material(material).Finish(log, inner->SetMaterial(material));
    }

    HRESULT GetMaterial(D3DMATERIAL9* material) override
    {
        return CallBuilder("GetMaterial").Finish(log, inner->GetMaterial(material));
    }

    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override
    {
        return CallBuilder("SetLight").Value(index).Light(light).Finish(log, inner->SetLight(index, light));
    }

    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override
    {
        return CallBuilder("GetLight").Value(index).Finish(log, inner->GetLight(index, light));
    }

    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        // The cast keeps a negative BOOL within 32 bits: -1 is recorded as 4294967295. The inner
        // device still gets the value as passed.
        return CallBuilder("LightEnable")
            .Value(index)
            .Value(static_cast<std::uint32_t>(enable))
            .Finish(log, inner->LightEnable(index, enable));
    }

    HRESULT GetLightEnable(DWORD index, BOOL* enable) override
    {
        return CallBuilder("GetLightEnable").Value(index).Finish(log, inner->GetLightEnable(index, enable));
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) override
    {
        return CallBuilder("SetRenderState")
            .Value(type, ValueKind::RenderState)
            .Value(value)
            .Finish(log, inner->SetRenderState(type, value));
    }

    HRESULT GetRenderState(D3DRENDERSTATETYPE type, DWORD* value) override
    {
        return CallBuilder("GetRenderState")
            .Value(type, ValueKind::RenderState)
            .Finish(log, inner->GetRenderState(type, value));
    }

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        return CallBuilder("SetTexture").Value(stage).Pointer(texture).Finish(log, inner->SetTexture(stage, texture));
    }

    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override
    {
        return CallBuilder("GetTexture").Value(stage).Finish(log, inner->GetTexture(stage, texture));
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        return CallBuilder("SetTextureStageState")
            .Value(stage)
            .Value(type, ValueKind::StageState)
            .Value(value)
            .Finish(log, inner->SetTextureStageState(stage, type, value));
    }

    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        return CallBuilder("GetTextureStageState")
            .Value(stage)
            .Value(type, ValueKind::StageState)
            .Finish(log, inner->GetTextureStageState(stage, type, value));
    }

    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        return CallBuilder("SetSamplerState")
            .Value(sampler)
            .Value(type, ValueKind::SamplerState)
            .Value(value)
            .Finish(log, inner->SetSamplerState(sampler, type, value));
    }

    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override
    {
        return CallBuilder("GetSamplerState")
            .Value(sampler)
            .Value(type, ValueKind::SamplerState)
            .Finish(log, inner->GetSamplerState(sampler, type, value));
    }

    HRESULT SetFVF(DWORD fvf) override
    {
        return CallBuilder("SetFVF").Value(fvf, ValueKind::Colour).Finish(log, inner->SetFVF(fvf));
    }

    HRESULT GetFVF(DWORD* fvf) override { return CallBuilder("GetFVF").Finish(log, inner->GetFVF(fvf)); }

    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override
    {
        // Forwarded first, unlike the other methods, because the result decides whether the
        // vertices may be copied. A strip or fan of n triangles has n + 2 vertices, so 2 triangles
        // at a stride of 24 give 4 * 24 = 96 bytes.
        HRESULT result = inner->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
        CallBuilder call("DrawPrimitiveUP");
        call.Value(type, ValueKind::Primitive).Value(primitiveCount).Pointer(vertices).Value(stride);
        // Only an accepted call has vertices known to be readable.
        if (SUCCEEDED(result))
            call.Bytes(vertices, (static_cast<std::size_t>(primitiveCount) + 2) * stride);
        return call.Finish(log, result);
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void* sharedHandle) override
    {
        // The inner device makes the texture and becomes its owner. SetTexture can therefore
        // forward the pointer unchanged and still pass the owner check there. The `texture` and
        // `sharedHandle` arguments are forwarded but not described in the log.
        return CallBuilder("CreateTexture")
            .Value(width)
            .Value(height)
            .Value(levels)
            .Value(usage)
            .Value(format, ValueKind::Format)
            .Value(pool, ValueKind::Pool)
            .Finish(log, inner->CreateTexture(width, height, levels, usage, format, pool, texture, sharedHandle));
    }

private:
    // Private, so that the object goes only through Release, which deletes it at zero. This gives
    // back the reference taken in the constructor.
    ~RecordingDevice() override { inner->Release(); }

    IDirect3DDevice9* inner;
    CallLog* log;
};

} // namespace

// Replaces any log set before, without remembering it. Devices that already exist are not
// affected.
void StartRecording(CallLog* log)
{
    activeLog = log;
}

// Devices made while recording keep their own log pointer and go on writing to it, so the log is
// still needed until they are gone.
void StopRecording()
{
    activeLog = nullptr;
}

CallLog* RecordingLog()
{
    return activeLog;
}

// The caller owns the one reference the new object starts with, and still owns its own reference
// to `inner`. To leave the recording device as sole holder, release `inner` afterwards.
IDirect3DDevice9* CreateRecordingDevice(IDirect3DDevice9* inner, CallLog* log)
{
    if (!inner)
        return nullptr;
    return new RecordingDevice(inner, log);
}

// Takes off one recording layer at most; a recording device wrapped in another one gives null. A
// null `device` also gives null, as dynamic_cast passes null through.
SoftwareDevice* AsSoftwareDevice(IDirect3DDevice9* device)
{
    if (auto* recording = dynamic_cast<RecordingDevice*>(device))
        device = recording->Inner();
    return dynamic_cast<SoftwareDevice*>(device);
}

// The pointer leads into the device's live state: it follows later Set calls and must not be used
// after the device is gone.
const render::DrawState* DeviceState(IDirect3DDevice9* device)
{
    SoftwareDevice* ours = AsSoftwareDevice(device);
    return ours ? &ours->State() : nullptr;
}

} // namespace platform::d3d
