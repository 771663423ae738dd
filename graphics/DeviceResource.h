// What the render device tells about device loss and reset.
#pragma once

class RenderDevice;

class DeviceResource {
public:
    DeviceResource();
    // Leaves the render device's list, so that no later reset calls into a
    // destroyed object.
    virtual ~DeviceResource();
    DeviceResource(const DeviceResource&) = delete;
    DeviceResource& operator=(const DeviceResource&) = delete;
    // Before the device is reset.
    virtual bool OnLostDevice(RenderDevice* renderDevice) = 0;
    // After a successful reset.
    virtual bool OnResetDevice(RenderDevice* renderDevice) = 0;

private:
    friend class RenderDevice;
    // The render device whose list holds this resource; null while none does.
    RenderDevice* listedBy;
};
