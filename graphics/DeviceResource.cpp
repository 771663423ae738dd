#include "graphics/DeviceResource.h"

DeviceResource::~DeviceResource() = default;
