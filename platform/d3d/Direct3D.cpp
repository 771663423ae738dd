/*
 * Makes the Direct3D object and, through it, devices. CreateDevice passes the default adapter on
 * to CreateSoftwareDevice, which checks the arguments, asks the fault points and only then builds
 * the device. While a recording is active the new device is wrapped, so the caller gets the
 * wrapper; the choice is made once, at creation. The CreateDevice call itself is recorded whether
 * it succeeds or not.
 */
#include "platform/d3d/Direct3D.h"

#include <new>

#include "platform/d3d/CallBuilder.h"
#include "platform/d3d/FaultPoints.h"
#include "platform/d3d/SoftwareDevice.h"
#include "platform/faults.h"

namespace platform::d3d {
namespace {

constexpr DWORD kVertexProcessingFlags =
    D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;

// Exactly one of the three modes must be set: none, or software together with hardware, is
// refused. Other behaviour bits are masked out and do not matter.
bool IsOneVertexProcessingMode(DWORD behaviourFlags)
{
    DWORD mode = behaviourFlags & kVertexProcessingFlags;
    return mode == D3DCREATE_SOFTWARE_VERTEXPROCESSING || mode == D3DCREATE_HARDWARE_VERTEXPROCESSING ||
           mode == D3DCREATE_MIXED_VERTEXPROCESSING;
}

// The code a test armed for this combination, or S_OK.
HRESULT RefusedCombination(D3DDEVTYPE type, DWORD behaviourFlags)
{
    // Goes from the widest point to the narrowest, such as CreateDevice, CreateDevice:HAL and
    // CreateDevice:HAL:HARDWARE, and the first one armed decides the code.
    for (const std::string& point :
         {faults::kCreateDevice, faults::CreateDeviceFault(type), faults::CreateDeviceFault(type, behaviourFlags)})
        if (HRESULT refused = faults::InjectedFailure(point, D3DERR_NOTAVAILABLE); FAILED(refused))
            return refused;
    return S_OK;
}

} // namespace

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (adapter == D3DADAPTER_DEFAULT)
        result = CreateSoftwareDevice(type, focusWindow, behaviourFlags, params, device);
    // The flags use the Colour kind to be printed in hexadecimal, 0x00000040 for hardware
    // processing. The log is null when nothing is being recorded, so Finish has to accept null.
    return CallBuilder("CreateDevice")
        .Value(adapter)
        .Value(type, ValueKind::DeviceType)
        .Pointer(focusWindow)
        .Value(behaviourFlags, ValueKind::Colour)
        .Finish(RecordingLog(), result);
}

HRESULT Direct3D::CreateSoftwareDevice(D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
{
    if (!device || !params)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if ((type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF && type != D3DDEVTYPE_SW) ||
        !IsOneVertexProcessingMode(behaviourFlags))
        return D3DERR_INVALIDCALL;
    // After the argument checks, so an invalid call answers D3DERR_INVALIDCALL even with a fault
    // armed.
    if (HRESULT refused = RefusedCombination(type, behaviourFlags); FAILED(refused))
        return refused;
    IDirect3DDevice9* made = nullptr;
    HRESULT result = SoftwareDevice::Create(this, focusWindow, params, &made);
    if (FAILED(result))
        return result;
    if (CallLog* log = RecordingLog()) {
        IDirect3DDevice9* recording = CreateRecordingDevice(made, log);
        // The wrapper has taken its own reference, so this gives up the one from Create and leaves
        // the wrapper in charge. Releasing before wrapping could destroy the device.
        made->Release();
        made = recording;
    }
    *device = made;
    return D3D_OK;
}

} // namespace platform::d3d

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    // A null answer is the only sign of failure here, the same for a wrong version, an armed fault
    // or lack of memory.
    if (sdkVersion != D3D_SDK_VERSION || platform::faults::Active(platform::d3d::faults::kDirect3DCreate9))
        return nullptr;
    return new (std::nothrow) platform::d3d::Direct3D;
}
