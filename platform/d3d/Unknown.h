// The reference-counted object base of the platform's component interfaces.
// Only the counting half is needed: nothing asks an object for another
// interface.
#pragma once

#include "platform/base.h"

class IUnknown {
public:
    virtual ULONG AddRef() = 0;
    // Drops one reference; the object is destroyed when the last one goes.
    // Answers the references left.
    virtual ULONG Release() = 0;

protected:
    // Objects are destroyed only through Release.
    virtual ~IUnknown() = default;
};
