// Builds one RecordedCall argument by argument, its text alongside.
#pragma once

#include <string>

#include "platform/d3d/CallText.h"
#include "platform/d3d/RecordingDevice.h"

namespace platform::d3d {

class CallBuilder {
public:
    explicit CallBuilder(const char* method);

    CallBuilder& Value(std::uint64_t value, ValueKind kind = ValueKind::Number);
    CallBuilder& Pointer(const void* pointer);
    CallBuilder& Float(float value);
    CallBuilder& Matrix(const D3DMATRIX* matrix);
    CallBuilder& Viewport(const D3DVIEWPORT9* viewport);
    CallBuilder& Material(const D3DMATERIAL9* material);
    CallBuilder& Light(const D3DLIGHT9* light);
    CallBuilder& Bytes(const void* data, std::size_t size);

    // Adds the call with its result to `log`; answers the result.
    HRESULT Finish(CallLog* log, HRESULT result);

private:
    void Separate();
    void Floats(const float* values, int count);
    void Colour(const D3DCOLORVALUE& colour);

    RecordedCall call;
    bool first = true;
};

} // namespace platform::d3d
