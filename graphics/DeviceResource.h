// What the render device tells about device loss and reset.
#pragma once

class RenderDevice;

class DeviceResource {
public:
    virtual ~DeviceResource();
    // Before the device is reset.
    virtual bool OnLostDevice(RenderDevice* renderDevice) = 0;
    // After a successful reset.
    virtual bool OnResetDevice(RenderDevice* renderDevice) = 0;
};
