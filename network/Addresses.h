// Host look-up and IPv4 endpoints for the two links.
#pragma once

#include <cstdint>

#include "platform/sockets.h"

// By name (or dotted address), else by the reverse entry of the dotted
// address; null when neither finds the host, with the name's look-up error.
hostent* ResolveHost(const char* host);
// The first address ResolveHost finds (network byte order) and its family;
// false when it finds none.
bool FirstAddressOf(const char* host, ULONG* address, std::int16_t* family);

// `address` in network byte order, `port` in host order; used as 16 bits.
sockaddr_in MakeAddress(ULONG address, int port);

// The port a port number is used as: its low 16 bits, so 99999 is 34463 and
// -1 is 65535.
int PortAsUsed(int port);

// The server role's address to listen on: the dotted address `host`, or
// every address when it is empty (or null).
ULONG ListeningAddress(const char* host);
