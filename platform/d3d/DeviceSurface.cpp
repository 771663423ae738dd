/*
 * Implements the surfaces a device lends out, with a description and at most one open device
 * context, but no pixels of their own. The device owns the object, so the count here covers
 * outside references only and starts at zero. The first reference attaches the surface to the
 * device as a child and the last one detaches it, which keeps the device alive in between.
 */
#include "platform/d3d/DeviceSurface.h"

#include "platform/d3d/FaultPoints.h"
#include "platform/d3d/SoftwareDevice.h"

namespace platform::d3d {

// Width and height stay zero until Resize is called. The owner is held without a reference, since
// counting it would make device and surface keep each other alive.
DeviceSurface::DeviceSurface(SoftwareDevice* device, D3DFORMAT format, DWORD usage) : owner(device)
{
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
}

DeviceSurface::~DeviceSurface()
{
    if (openDC)
        DeleteDC(openDC);
}

void DeviceSurface::Resize(UINT width, UINT height)
{
    desc.Width = width;
    desc.Height = height;
}

IDirect3DSurface9* DeviceSurface::Share()
{
    AddRef();
    return this;
}

ULONG DeviceSurface::AddRef()
{
    // Only the step from 0 to 1 attaches; further references just count, so attach and detach stay
    // paired.
    if (references++ == 0)
        owner->AttachChild();
    return references;
}

ULONG DeviceSurface::Release()
{
    // Keeps an extra Release from wrapping the unsigned count and detaching twice.
    if (references == 0)
        return 0;
    // Kept in a local because the member may no longer exist after DetachChild.
    ULONG left = --references;
    // The device may go with this call and take the surface with it.
    if (left == 0)
        owner->DetachChild();
    return left;
}

HRESULT DeviceSurface::GetDevice(IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    // This reference belongs to the caller, who must release the device.
    owner->AddRef();
    *device = owner;
    return D3D_OK;
}

HRESULT DeviceSurface::GetDesc(D3DSURFACE_DESC* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

HRESULT DeviceSurface::GetDC(HDC* dc)
{
    if (!dc)
        return D3DERR_INVALIDCALL;
    *dc = nullptr;
    // Comes before any change, so an injected failure leaves the context state as it was and the
    // caller's handle null.
    if (HRESULT injected = faults::InjectedFailure(faults::kSurfaceGetDC); FAILED(injected))
        return injected;
    // One context at a time, and only of a colour surface.
    if (openDC || desc.Format != D3DFMT_X8R8G8B8)
        return D3DERR_INVALIDCALL;
    openDC = platform::gdi::CreateSurfaceDC();
    *dc = openDC;
    return D3D_OK;
}

HRESULT DeviceSurface::ReleaseDC(HDC dc)
{
    // The null test matters when no context is open: openDC is null then, and a null argument
    // would otherwise match it.
    if (!dc || dc != openDC)
        return D3DERR_INVALIDCALL;
    DeleteDC(openDC);
    openDC = nullptr;
    return D3D_OK;
}

} // namespace platform::d3d
