// X models on any bytes: the parser alone, then, for what it accepts, the
// whole road a model takes at start-up (the library's loader, the mesh's
// optimisation and conversion, the textures its materials name).
#include <cstdlib>

#include "fuzz/FuzzRuntime.h"
#include "graphics/XMesh.h"
#include "platform/d3d9.h"
#include "platform/d3dx/MeshXFile.h"
#include "tests/support/DeviceParameters.h"

namespace {

IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* device = [] {
        fuzzing::StartHeadless();
        IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS params = testsupport::BackBufferParameters(640, 480);
        IDirect3DDevice9* made = nullptr;
        if (!direct3d ||
            direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &made) != D3D_OK)
            std::abort();
        return made;
    }();
    return device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::xfile::Model model;
    std::string error;
    if (!platform::xfile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), model, error))
        return 0;
    for (const std::uint32_t index : model.indices)
        if (index >= model.vertices.size())
            std::abort();
    IDirect3DDevice9* device = Device();
    fuzzing::WriteScratchFile("model.x", data, size);
    XMesh mesh;
    if (mesh.Load(device, "model.x"))
        mesh.DrawSubsets(device);
    return 0;
}
