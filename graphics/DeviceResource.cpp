/*
 * Starts each resource unlisted; destruction removes it from its lister.
 */
#include "graphics/DeviceResource.h"

#include "graphics/RenderDevice.h"

DeviceResource::DeviceResource() : listedBy(nullptr) {}

DeviceResource::~DeviceResource()
{
    if (listedBy)
        listedBy->RemoveResource(this);
}
