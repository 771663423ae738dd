// The reference counting that every object of the DirectMusic subset
// shares, and a count of those alive (tests check that releasing frees).
#pragma once

#include "platform/com.h"

namespace platform::sound {

int& LiveDirectMusicObjects();

template <typename Interface>
class ComObject : public Interface {
public:
    ULONG AddRef() override { return ++references; }
    ULONG Release() override
    {
        const ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() { ++LiveDirectMusicObjects(); }
    virtual ~ComObject() { --LiveDirectMusicObjects(); }

private:
    ULONG references = 1;
};

} // namespace platform::sound
