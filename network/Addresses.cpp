#include "network/Addresses.h"

#include <cstring>

hostent* ResolveHost(const char* host)
{
    if (hostent* entry = gethostbyname(host))
        return entry;
    const ULONG address = inet_addr(host);
    return gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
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
