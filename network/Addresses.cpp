#include "network/Addresses.h"

#include <cstring>

// When both fail, the error told is the name's: the reverse entry of a
// name that is no dotted address never exists, and its "no data" would hide
// that the name itself is unknown.
hostent* ResolveHost(const char* host)
{
    if (hostent* entry = gethostbyname(host))
        return entry;
    const int nameError = WSAGetLastError();
    const ULONG address = inet_addr(host);
    hostent* entry = gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
    if (!entry)
        WSASetLastError(nameError);
    return entry;
}

bool FirstAddressOf(const char* host, ULONG* address, std::int16_t* family)
{
    const hostent* entry = ResolveHost(host);
    if (!entry)
        return false;
    std::memcpy(address, entry->h_addr_list[0], 4);
    *family = entry->h_addrtype;
    return true;
}

sockaddr_in MakeAddress(ULONG address, int port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(static_cast<std::uint16_t>(PortAsUsed(port)));
    endpoint.sin_addr.s_addr = address;
    return endpoint;
}

int PortAsUsed(int port)
{
    return static_cast<std::uint16_t>(port);
}

ULONG ListeningAddress(const char* host)
{
    return host && *host ? inet_addr(host) : INADDR_ANY;
}
