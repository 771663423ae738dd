// Host entries: dotted addresses are read directly, names go to the
// system's resolver. The fault switch "net.Resolve" makes every look-up
// fail, so that tests never depend on name service; "net.LookupName" makes
// the resolver know no name at all, leaving dotted addresses to work.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "platform/faults.h"
#include "platform/net/internal.h"
#include "platform/net/posix.h"

namespace {

// One entry per thread, valid until the thread's next look-up, as the
// platform keeps it.
struct HostEntryStorage {
    hostent entry;
    char name[256];
    char address[4];
    char* addresses[2];
    char* aliases[1];
};

hostent* FillEntry(const char* name, std::uint32_t address)
{
    thread_local HostEntryStorage storage;
    std::snprintf(storage.name, sizeof storage.name, "%s", name);
    std::memcpy(storage.address, &address, 4);
    storage.addresses[0] = storage.address;
    storage.addresses[1] = nullptr;
    storage.aliases[0] = nullptr;
    storage.entry.h_name = storage.name;
    storage.entry.h_aliases = storage.aliases;
    storage.entry.h_addrtype = AF_INET;
    storage.entry.h_length = 4;
    storage.entry.h_addr_list = storage.addresses;
    return &storage.entry;
}

bool ResolutionBlocked()
{
    if (!platform::faults::Active("net.Resolve"))
        return false;
    platform::net::SetLastError(WSAHOST_NOT_FOUND);
    return true;
}

bool LookUpName(const char* name, std::uint32_t* address)
{
    return !platform::faults::Active("net.LookupName") && platform::net::sys::LookupName(name, address);
}

// A name look-up running on its own thread; the thread holds it as long as
// it runs, so a caller that stops asking leaves nothing behind.
struct PendingLookup {
    std::atomic<int> outcome{0}; // 0 running, 1 found, 2 failed
    std::uint32_t address = 0;
};

std::map<std::string, std::shared_ptr<PendingLookup>>& PendingLookups()
{
    static std::map<std::string, std::shared_ptr<PendingLookup>> lookups;
    return lookups;
}

platform::net::Lookup StartLookup(const std::string& name)
{
    auto lookup = std::make_shared<PendingLookup>();
    std::thread([lookup, name] {
        std::uint32_t address = 0;
        const bool found = LookUpName(name.c_str(), &address);
        lookup->address = address;
        lookup->outcome.store(found ? 1 : 2, std::memory_order_release);
    }).detach();
    PendingLookups()[name] = std::move(lookup);
    return platform::net::Lookup::Pending;
}

} // namespace

namespace platform::net {

Lookup LookUpWithoutWaiting(const char* name, ULONG* address)
{
    if (!name || ResolutionBlocked())
        return Lookup::Failed;
    std::uint32_t dotted;
    if (sys::ParseDotted(name, &dotted)) {
        *address = dotted;
        return Lookup::Found;
    }
    auto& lookups = PendingLookups();
    const auto running = lookups.find(name);
    if (running == lookups.end())
        return StartLookup(name);
    const int outcome = running->second->outcome.load(std::memory_order_acquire);
    if (outcome == 0)
        return Lookup::Pending;
    *address = running->second->address;
    lookups.erase(running);
    if (outcome == 1)
        return Lookup::Found;
    SetLastError(WSAHOST_NOT_FOUND);
    return Lookup::Failed;
}

} // namespace platform::net

hostent* gethostbyname(const char* name)
{
    if (!name || ResolutionBlocked())
        return nullptr;
    // The resolver library's own storage running out, which reaches the
    // caller as an exception: how tests see a start-up that throws midway.
    if (platform::faults::Active("net.ResolveThrows"))
        throw std::bad_alloc();
    std::uint32_t address;
    if (platform::net::sys::ParseDotted(name, &address) || LookUpName(name, &address))
        return FillEntry(name, address);
    platform::net::SetLastError(WSAHOST_NOT_FOUND);
    return nullptr;
}

// No reverse look-up: the entry carries the address it was asked about,
// named by its dotted form. The "no address" value has no host.
hostent* gethostbyaddr(const char* address, int length, int type)
{
    if (!address || length != 4 || type != AF_INET || ResolutionBlocked())
        return nullptr;
    std::uint32_t value;
    std::memcpy(&value, address, 4);
    if (value == INADDR_NONE) {
        platform::net::SetLastError(WSANO_DATA);
        return nullptr;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(address);
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return FillEntry(dotted, value);
}
