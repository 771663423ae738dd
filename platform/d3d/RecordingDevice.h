// The recording device: an IDirect3DDevice9 that writes every call, with its
// arguments and result, into a CallLog and forwards it to a real device, so
// that states read back as they were set and drawing still happens.
//
// Use in tests:
//
//   platform::d3d::CallLog log;
//   platform::d3d::StartRecording(&log);   // devices created from now on record
//   ... RenderDevice::Init, a frame ...
//   platform::d3d::StopRecording();
//   EXPECT_EQ(log.Count("CreateDevice"), 4);
//   auto draws = log.Find("DrawPrimitiveUP");
//   EXPECT_EQ(draws[0]->ints[0], D3DPT_TRIANGLESTRIP);
//   EXPECT_EQ(log.Texts()[0], "CreateDevice(0, D3DDEVTYPE_HAL, ...)");
//
// While recording, IDirect3D9 objects log their CreateDevice attempts (the
// refused ones too) into the same log, and every device they create is a
// recording device. The states a device holds (DeviceState) can be read
// without adding calls to the log. A log must outlive the devices that
// record into it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "platform/render/Renderer.h"

namespace platform::d3d {

struct RecordedCall {
    // The method's name as the interface spells it: "SetRenderState".
    std::string method;
    // Integer, enumeration, flag and handle arguments in order; pointers as
    // their address (null: 0). Structures passed by pointer add nothing here.
    std::vector<std::uint64_t> ints;
    // Floating-point arguments in order, structures passed by pointer expanded
    // member by member: a matrix as its 16 elements, a viewport's MinZ and
    // MaxZ (its X, Y, Width, Height go to ints), a material's 17 floats, a
    // light's colours, vectors and scalars (its type goes to ints).
    std::vector<float> floats;
    // DrawPrimitiveUP: a copy of the vertices (primitive count + 2 of them).
    std::vector<std::uint8_t> data;
    HRESULT result = S_OK;
    // One line: the method and its arguments with the platform's names,
    // e.g. "SetRenderState(D3DRS_LIGHTING, 1)", and " -> D3DERR_..." when it failed.
    std::string text;
};

class CallLog {
public:
    void Add(RecordedCall call);
    void Clear();
    // From now on every call goes to `sink` instead of being kept: a trace
    // that runs for a whole session must not grow.
    void StreamTo(std::function<void(const RecordedCall&)> sink);

    const std::vector<RecordedCall>& Calls() const { return calls; }
    // The text of every call, in order.
    std::vector<std::string> Texts() const;
    // The calls of one method, in order.
    std::vector<const RecordedCall*> Find(const std::string& method) const;
    int Count(const std::string& method) const;

private:
    std::vector<RecordedCall> calls;
    std::function<void(const RecordedCall&)> streamSink;
};

// Devices created while a log is set record into it. Not nested.
void StartRecording(CallLog* log);
void StopRecording();
CallLog* RecordingLog();

// A recording device over `inner`; takes its own reference to `inner`.
IDirect3DDevice9* CreateRecordingDevice(IDirect3DDevice9* inner, CallLog* log);

// The states of one of the layer's devices (or of the device a recording
// device forwards to); null for any other object.
const render::DrawState* DeviceState(IDirect3DDevice9* device);

} // namespace platform::d3d
