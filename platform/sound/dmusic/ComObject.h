// The DirectMusic subset's objects: counted references, as every object of
// the layer, and a count of those alive (tests check that releasing frees).
#pragma once

#include "platform/com.h"

namespace platform::sound {

int& LiveDirectMusicObjects();

template <typename Interface>
class ComObject : public RefCounted<Interface> {
protected:
    ComObject() { ++LiveDirectMusicObjects(); }
    virtual ~ComObject() { --LiveDirectMusicObjects(); }
};

} // namespace platform::sound
