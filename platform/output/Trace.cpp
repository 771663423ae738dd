#include "platform/output/Trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d/RecordingDevice.h"
#include "platform/runtime.h"

namespace platform::render {

namespace {

struct Tracer {
    d3d::CallLog log;
    std::string path;
    std::FILE* file = nullptr;
    long frame = -1;
    long calls = 0;
    DWORD fvf = 0;
};

// Never destroyed: a device can outlive the program's static objects, and
// its calls still reach the log.
Tracer& State()
{
    static Tracer* tracer = new Tracer;
    return *tracer;
}

float FloatAt(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

void WriteFloats(std::FILE* f, const char* keyword, const std::uint8_t* p, int count)
{
    std::fprintf(f, " %s", keyword);
    for (int i = 0; i < count; ++i)
        std::fprintf(f, " %.9g", FloatAt(p + 4 * i));
}

void WriteVertices(std::FILE* f, long call, const d3d::RecordedCall& draw, DWORD fvf)
{
    if (draw.ints.size() < 4)
        return;
    std::size_t stride = static_cast<std::size_t>(draw.ints[3]);
    bool rhw = (fvf & D3DFVF_XYZRHW) != 0;
    std::size_t needed = (rhw ? 16 : 12) + ((fvf & D3DFVF_NORMAL) ? 12 : 0) + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) +
                         ((fvf & D3DFVF_TEX1) ? 8 : 0);
    if (stride == 0 || stride < needed)
        return;
    for (std::size_t i = 0; (i + 1) * stride <= draw.data.size(); ++i) {
        const std::uint8_t* p = draw.data.data() + i * stride;
        std::fprintf(f, "%ld.%zu", call, i);
        WriteFloats(f, rhw ? "xyzrhw" : "xyz", p, rhw ? 4 : 3);
        p += rhw ? 16 : 12;
        if (fvf & D3DFVF_NORMAL) {
            WriteFloats(f, "normal", p, 3);
            p += 12;
        }
        if (fvf & D3DFVF_DIFFUSE) {
            std::uint32_t c;
            std::memcpy(&c, p, sizeof c);
            std::fprintf(f, " diffuse 0x%08" PRIX32, c);
            p += 4;
        }
        if (fvf & D3DFVF_TEX1)
            WriteFloats(f, "tex", p, 2);
        std::fputc('\n', f);
    }
}

// A trace that could not be written whole is said once, when it is closed:
// the stream's error stays set from the first write that failed.
void CloseFile(Tracer& t)
{
    if (!t.file)
        return;
    std::fprintf(t.file, "# end of frame %ld: %ld calls\n", t.frame, t.calls);
    const bool written = std::fflush(t.file) == 0 && !std::ferror(t.file);
    const int error = errno;
    const bool closed = std::fclose(t.file) == 0;
    t.file = nullptr;
    if (!written || !closed)
        NoteOutputFailure(t.path, std::strerror(written ? errno : error));
}

// Sees every call of every frame: the vertex format in force at frame N may
// have been set long before it.
void OnCall(const d3d::RecordedCall& call)
{
    Tracer& t = State();
    if (call.method == "SetFVF" && SUCCEEDED(call.result) && !call.ints.empty())
        t.fvf = static_cast<DWORD>(call.ints[0]);
    if (call.method == "Reset" && SUCCEEDED(call.result))
        t.fvf = 0;
    long frame = FrameIndex();
    if (frame > t.frame)
        CloseFile(t);
    if (frame != t.frame || !t.file)
        return;
    std::fprintf(t.file, "%ld %s\n", t.calls, call.text.c_str());
    if (call.method == "DrawPrimitiveUP" && SUCCEEDED(call.result))
        WriteVertices(t.file, t.calls, call, t.fvf);
    ++t.calls;
}

} // namespace

void StartTrace()
{
    const RuntimeOptions& options = Options();
    if (options.traceFrame < 0 || options.traceFile.empty())
        return;
    Tracer& t = State();
    StopTrace();
    t.path = options.traceFile;
    t.file = std::fopen(t.path.c_str(), "w");
    // The run goes on without its trace, and ends saying so.
    if (!t.file) {
        NoteOutputFailure(t.path, std::strerror(errno));
        return;
    }
    t.frame = options.traceFrame;
    t.calls = 0;
    t.fvf = 0;
    std::fprintf(t.file, "# quorin trace of frame %ld\n", t.frame);
    t.log.StreamTo(OnCall);
    d3d::StartRecording(&t.log);
}

void StopTrace()
{
    Tracer& t = State();
    if (d3d::RecordingLog() == &t.log)
        d3d::StopRecording();
    CloseFile(t);
}

} // namespace platform::render
