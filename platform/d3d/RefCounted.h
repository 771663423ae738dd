// Reference counting for objects that go away with their last reference.
#pragma once

#include "platform/com.h"

namespace platform::d3d {

template <class Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++references; }

    ULONG Release() override
    {
        ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    RefCounted() = default;

private:
    ULONG references = 1;
};

} // namespace platform::d3d
