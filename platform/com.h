// COM: apartment start-up and the reference-counted object base.
#pragma once

#include "platform/base.h"

HRESULT CoInitialize(void* reserved);
void CoUninitialize();

namespace platform {

// True between a CoInitialize and its matching CoUninitialize.
bool ComInitialized();

} // namespace platform

// Class and interface identifiers, and the object base that every interface
// of the layer derives from.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// Only the counting half is needed: nothing asks an object for another
// interface.
struct IUnknown {
    virtual ULONG AddRef() = 0;
    // Drops one reference; the object is destroyed when the last one goes.
    // Answers the references left.
    virtual ULONG Release() = 0;

protected:
    // Objects are destroyed only through Release.
    virtual ~IUnknown() = default;
};

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;

constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId, void** object);

namespace platform {

// The reference counting of the layer's objects: one reference at birth,
// destroyed with the last.
template <class Interface>
class RefCounted : public Interface {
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
    RefCounted() = default;

private:
    ULONG references = 1;
};

} // namespace platform
