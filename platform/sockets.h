// Sockets: non-blocking IPv4 stream and datagram sockets whose events arrive
// as window messages on the application's thread.
//
// Never include this header together with the C library's socket headers:
// the names are the same, the types are not.
#pragma once

#include "platform/base.h"

using SOCKET = std::uint32_t;
constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
constexpr int SOCKET_ERROR = -1;

constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
};

struct in_addr {
    ULONG s_addr; // network byte order
};

struct sockaddr {
    std::uint16_t sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    std::int16_t sin_family;
    std::uint16_t sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16);

struct hostent {
    char* h_name;
    char** h_aliases;
    std::int16_t h_addrtype;
    std::int16_t h_length;
    char** h_addr_list;
};

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr ULONG INADDR_ANY = 0x00000000u;
constexpr ULONG INADDR_NONE = 0xFFFFFFFFu;
constexpr int SD_BOTH = 2;
constexpr int SOMAXCONN = 0x7FFFFFFF;

// Events of WSAAsyncSelect.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

constexpr WORD WSAGETSELECTEVENT(LPARAM lParam) { return LOWORD(static_cast<std::uintptr_t>(lParam)); }
constexpr WORD WSAGETSELECTERROR(LPARAM lParam) { return HIWORD(static_cast<std::uintptr_t>(lParam)); }

// Error codes.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSANO_DATA = 11004;

int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events);

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
int bind(SOCKET s, const sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
int connect(SOCKET s, const sockaddr* name, int nameLength);
int getsockname(SOCKET s, sockaddr* name, int* nameLength);
int send(SOCKET s, const char* buffer, int length, int flags);
int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
int recv(SOCKET s, char* buffer, int length, int flags);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);

std::uint16_t htons(std::uint16_t host);
std::uint16_t ntohs(std::uint16_t network);
ULONG inet_addr(const char* dotted);

// Host entries live in storage of the layer until the next call on the thread.
hostent* gethostbyname(const char* name);
hostent* gethostbyaddr(const char* address, int length, int type);

namespace platform::net {

// sendto with a chosen source address: a server bound to every address
// answers from the one its peer reached it at. `from` must be one of this
// host's addresses.
int SendToFrom(SOCKET s, const char* buffer, int length, const sockaddr_in& to, const in_addr& from);

// TCP keep-alive on a stream socket, so that a peer that vanished without a
// word is noticed: probes after `idleSeconds` of silence, `intervalSeconds`
// apart, the connection closed (FD_CLOSE) after `count` unanswered ones.
int SetKeepAlive(SOCKET s, int idleSeconds, int intervalSeconds, int count);
struct KeepAlive {
    bool on = false;
    int idleSeconds = 0;
    int intervalSeconds = 0;
    int count = 0;
};
// The keep-alive settings the operating system holds for the socket.
int GetKeepAlive(SOCKET s, KeepAlive* settings);

// Sleeps until a socket with chosen events has something to report, or
// `waitMs` has passed, or a signal arrives; the pump's next pass posts what
// came. For a program that has nothing to do between socket events.
void WaitForSocketEvents(int waitMs);

enum class Lookup { Pending, Found, Failed };
// Looks a host up without waiting, for callers on the frame loop: a dotted
// address answers at once; a name goes to the system's resolver on a thread
// of its own, and later calls with the same name answer Pending until it is
// done. Each answer other than Pending ends that look-up, so the next call
// asks the resolver afresh. `address` is in network byte order.
Lookup LookUpWithoutWaiting(const char* name, ULONG* address);

} // namespace platform::net
