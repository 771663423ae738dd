/*
 * Keeps the slots of connected installations from accept through registration to close. A TCP
 * connection takes a slot; a UDP datagram from the same host, naming that slot, then supplies the
 * port its pictures go to. `slots`, `states` and `stats.installations` share one index and have to
 * be reset together. Socket notifications drive the On... methods, while registration time-outs
 * and the end of an accept rest are handled by Tick, for which MillisecondsToNextWork gives the
 * waiting time.
 */
#include "tools/imageserver/ServerPeer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "platform/multimedia.h"

using imageserver::Due;
using imageserver::Event;
using imageserver::Until;

namespace {

// Datagrams read for one notification: a flood is read in batches, and a
// batch still leaves the loop its turn.
constexpr int kDatagramsPerRead = 64;

std::string Dotted(const in_addr& address)
{
    return imageserver::Dotted(address.s_addr);
}

std::string Endpoint(const sockaddr_in& address)
{
    return Dotted(address.sin_addr) + ":" + std::to_string(ntohs(address.sin_port));
}

} // namespace

ServerPeer::ServerPeer(imageserver::ServerLog& serverLog, ServerStats& serverStats, const ServerSettings& serverSettings)
    : log(serverLog), stats(serverStats), settings(serverSettings)
{
}

bool ServerPeer::IsRegistered(int i) const
{
    // The port doubles as the registration mark, set by Register. The socket is tested too because
    // CloseSlot leaves the old address in place.
    return slots[i].socket != 0 && slots[i].address.sin_port != 0;
}

int ServerPeer::RegisteredCount() const
{
    int count = 0;
    for (int i = 0; i < kSlotCount; ++i)
        count += IsRegistered(i) ? 1 : 0;
    return count;
}

int ServerPeer::FreeSlotIndex() const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i].socket == 0)
            return i;
    return -1;
}

int ServerPeer::LongestWaitingUnregistered() const
{
    // Start times are compared by their signed difference, which holds when the millisecond clock
    // wraps: 0xFFFFFF00 against 0x00000100 gives -512, so the first is older. The result is -1
    // when each connected slot is registered.
    int oldest = -1;
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i].socket != 0 && !IsRegistered(i) &&
            (oldest < 0 || static_cast<std::int32_t>(states[i].connectedAt - states[oldest].connectedAt) < 0))
            oldest = i;
    return oldest;
}

int ServerPeer::SlotIndexHolding(SOCKET socket) const
{
    // The test against 0 keeps a search for socket 0 from matching a free slot.
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i].socket != 0 && slots[i].socket == socket)
            return i;
    return -1;
}

void ServerPeer::CloseSlot(int i)
{
    shutdown(slots[i].socket, SD_BOTH);
    closesocket(slots[i].socket);
    slots[i].socket = 0;
    // Clears the byte count and start time, so that the slot's next connection does not inherit
    // them.
    states[i] = SlotState{};
    stats.installations[i] = InstallationStats{};
}

void ServerPeer::OnAccept(HWND, SOCKET, LPARAM)
{
    // While accepting rests, the notification is let go unanswered: it comes
    // again only after the next accept, which the rest's end makes.
    if (!acceptPaused)
        Accept();
}

// A real installation registers within milliseconds of its welcome, so the
// connection that has waited longest without registering is the one to go.
void ServerPeer::Accept()
{
    if (FreeSlotIndex() < 0) {
        const int oldest = LongestWaitingUnregistered();
        if (oldest < 0) {
            TurnAway();
            return;
        }
        // Logged before CloseSlot, which wipes the connectedAt used here.
        log.Info(Event::Closed,
                 "closed installation %d from %s: it had not registered after %.1f s and a new connection needs its slot",
                 oldest, Dotted(slots[oldest].address.sin_addr).c_str(),
                 (timeGetTime() - states[oldest].connectedAt) / 1000.0);
        CloseSlot(oldest);
    }
    // Taken before the base class accepts: a socket in this slot afterwards is the sign that a
    // connection came in.
    const int i = FreeSlotIndex();
    PeerBase::OnAccept(window, tcp.socket, 0);
    if (slots[i].socket == 0) {
        // WSAEWOULDBLOCK only means that no connection is waiting any more, so it calls for no
        // rest.
        if (const int error = WSAGetLastError(); error != WSAEWOULDBLOCK)
            PauseAccepting(error);
        return;
    }
    // The registration time-out and the choice of the longest waiting both count from this moment.
    states[i] = SlotState{timeGetTime(), 0, false};
    // A failure here costs only the detection of silent peers, so the connection is kept.
    if (platform::net::SetKeepAlive(slots[i].socket, settings.keepAliveIdleSeconds, settings.keepAliveIntervalSeconds,
                                    settings.keepAliveProbes) != 0)
        log.Error(Event::Connected, "cannot turn on keep-alive for installation %d: socket error %d", i,
                  WSAGetLastError());
    const std::string host = Dotted(slots[i].address.sin_addr);
    log.Info(Event::Connected, "installation %d connected from %s", i, host.c_str());
    stats.installations[i] = InstallationStats{true, false, {}, platform::log::NowMs(), 0};
    std::snprintf(stats.installations[i].address, sizeof stats.installations[i].address, "%s", host.c_str());
}

void ServerPeer::TurnAway()
{
    sockaddr_in from{};
    int fromLength = sizeof from;
    // Accepted only to be closed: this takes the connection off the backlog, and without an accept
    // no further notification would come.
    const SOCKET accepted = accept(tcp.socket, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (accepted == INVALID_SOCKET) {
        if (const int error = WSAGetLastError(); error != WSAEWOULDBLOCK)
            PauseAccepting(error);
        return;
    }
    closesocket(accepted);
    ++stats.connectionsRefused;
    log.Info(Event::TurnedAway, "turned away a connection from %s: all %d slots are taken by registered installations",
             Dotted(from.sin_addr).c_str(), kSlotCount);
}

// Accepting again at once would fail again at once, on every pass; the
// connection waits in the backlog meanwhile.
void ServerPeer::PauseAccepting(int error)
{
    // OnAccept does nothing while this is set; Tick clears it once acceptResumesAt is reached.
    acceptPaused = true;
    acceptResumesAt = timeGetTime() + kAcceptRetryMs;
    log.Error(Event::AcceptFailed, "cannot accept a connection: socket error %d%s; trying again in %.1f s", error,
              error == WSAEMFILE ? " (too many open files)" : "", kAcceptRetryMs / 1000.0);
}

void ServerPeer::OnClose(HWND window, SOCKET socket, LPARAM lParam)
{
    const int i = SlotIndexHolding(socket);
    if (i < 0)
        return;
    const std::string host = Dotted(slots[i].address.sin_addr);
    // Unanswered keep-alive probes, set up in Accept, end a connection with this error.
    if (WSAGETSELECTERROR(lParam) == WSAETIMEDOUT)
        log.Info(Event::Left, "installation %d left (%s): it stopped answering", i, host.c_str());
    else
        log.Info(Event::Left, "installation %d left (%s)", i, host.c_str());
    // The slot's address was read for the log above, before the base class handles the close.
    states[i] = SlotState{};
    stats.installations[i] = InstallationStats{};
    PeerBase::OnClose(window, socket, lParam);
}

// An installation never sends on its stream; whatever comes is read in one
// go and dropped, and a connection that sends more than a registration's
// bytes is not an installation.
void ServerPeer::OnTcpRead(HWND, SOCKET socket, LPARAM)
{
    char discarded[4096];
    const int received = recv(socket, discarded, sizeof discarded, 0);
    const int i = SlotIndexHolding(socket);
    // An end of stream or an error is not handled here; OnClose does the clean-up.
    if (received <= 0 || i < 0)
        return;
    // The sum runs over the connection's whole life, so sending in small pieces does not evade the
    // limit. Exactly kPeerMessageLength bytes are still allowed, and as going over closes the
    // slot, the counter cannot overflow.
    states[i].streamBytes += static_cast<std::uint32_t>(received);
    if (states[i].streamBytes <= static_cast<std::uint32_t>(kPeerMessageLength))
        return;
    log.Info(Event::Closed, "closed installation %d from %s: it sent more than %d bytes on its connection", i,
             Dotted(slots[i].address.sin_addr).c_str(), kPeerMessageLength);
    CloseSlot(i);
}

void ServerPeer::OnUdpRead(HWND, SOCKET, LPARAM)
{
    for (int n = 0; n < kDatagramsPerRead; ++n) {
        // One byte more than a registration tells a longer datagram; one
        // longer still fails to fit and is dropped by the socket layer.
        BYTE message[kPeerMessageLength + 1];
        sockaddr_in source{};
        int sourceLength = sizeof source;
        const int received = recvfrom(udp.socket, reinterpret_cast<char*>(message), sizeof message, 0,
                                      reinterpret_cast<sockaddr*>(&source), &sourceLength);
        // An oversized datagram costs one of the batch's reads, not the rest of the batch. Any
        // other error, such as an empty queue, ends it.
        if (received == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE)
            continue;
        if (received == SOCKET_ERROR)
            return;
        if (received == kPeerMessageLength && std::memcmp(message, kRegistrationMarker, 2) == 0)
            Register(message, source);
    }
}

void ServerPeer::Register(const BYTE* message, const sockaddr_in& source)
{
    // Low byte first and signed: 05 00 is slot 5, FF FF is -1 and fails the range test below.
    // OnUdpRead has already checked the length and the marker.
    const int i = static_cast<std::int16_t>(message[2] | (message[3] << 8));
    if (i < 0 || i >= kSlotCount || slots[i].socket == 0) {
        IgnoreRegistration(i, source, "no installation holds that slot");
        return;
    }
    PeerSlot& slot = slots[i];
    // The datagram has to come from the host that holds the TCP connection, so another host cannot
    // claim the slot by its number.
    if (slot.address.sin_addr.s_addr != source.sin_addr.s_addr) {
        IgnoreRegistration(i, source, "its connection comes from another host");
        return;
    }
    // A repeat of a registration already in force is accepted without a line or a count.
    if (slot.address.sin_port == source.sin_port)
        return;
    // The first port wins; a second sender on the same host cannot redirect the pictures.
    if (slot.address.sin_port != 0) {
        IgnoreRegistration(i, source, ("its pictures already go to " + Endpoint(slot.address)).c_str());
        return;
    }
    // From here IsRegistered holds, so the slot can neither time out in Tick nor be given up for a
    // new connection in Accept.
    slot.address.sin_port = source.sin_port;
    const std::string endpoint = Endpoint(slot.address);
    log.Info(Event::Registered, "installation %d registered, pictures go to %s", i, endpoint.c_str());
    stats.installations[i].registered = true;
    std::snprintf(stats.installations[i].address, sizeof stats.installations[i].address, "%s", endpoint.c_str());
}

void ServerPeer::IgnoreRegistration(int i, const sockaddr_in& source, const char* why)
{
    ++ignoredRegistrations;
    log.Info(Event::IgnoredRegistration, "ignored a registration for installation %d from %s: %s", i,
             Endpoint(source).c_str(), why);
}

void ServerPeer::Tick(DWORD now)
{
    for (int i = 0; i < kSlotCount; ++i) {
        if (slots[i].socket == 0 || IsRegistered(i) ||
            !Due(now, states[i].connectedAt + settings.registrationTimeoutMs))
            continue;
        log.Info(Event::TimedOut, "installation %d from %s did not register within %.1f s; connection closed", i,
                 Dotted(slots[i].address.sin_addr).c_str(), settings.registrationTimeoutMs / 1000.0);
        CloseSlot(i);
        // The total lies outside the per-slot entry, so CloseSlot's reset does not touch it.
        ++stats.connectionsTimedOut;
    }
    // Runs after the loop, so slots freed by time-outs are there for the new connection. The flag
    // is cleared before Accept because another failure inside sets it again.
    if (acceptPaused && Due(now, acceptResumesAt)) {
        acceptPaused = false;
        Accept();
    }
}

int ServerPeer::MillisecondsToNextWork(DWORD now) const
{
    // -1 stands for nothing to wait for. `sooner` replaces it with the first candidate and then
    // keeps the smallest: 300 and then 120 give 120.
    int wait = -1;
    auto sooner = [&wait](int candidate) { wait = wait < 0 || candidate < wait ? candidate : wait; };
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i].socket != 0 && !IsRegistered(i))
            sooner(Until(now, states[i].connectedAt + settings.registrationTimeoutMs));
    if (acceptPaused)
        sooner(Until(now, acceptResumesAt));
    return wait;
}
