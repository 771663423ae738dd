// The listening role of the peer link, with the rules that keep the eight
// slots for real installations whatever the other end does:
// - a connection that does not register in time is closed, and when every
//   slot is taken a new connection replaces the one that has waited longest
//   without registering; only eight registered installations turn a ninth
//   away;
// - a slot's datagram endpoint is set once per connection, by the first
//   registration from the connection's own host; every other registration
//   is ignored and counted;
// - an installation sends nothing on its stream, so a connection that sends
//   more than a registration's bytes is closed; what it sends is read in
//   bulk, never a few bytes per notification;
// - a failing accept (descriptors exhausted) is tried again a while later,
//   not on every pass of the loop.
#pragma once

#include <cstdint>

#include "network/PeerBase.h"
#include "tools/imageserver/ServerLog.h"
#include "tools/imageserver/ServerSettings.h"
#include "tools/imageserver/ServerStats.h"

class ServerPeer : public PeerBase {
public:
    // How long accepting rests after it failed.
    static constexpr DWORD kAcceptRetryMs = 1000;

    struct SlotState {
        DWORD connectedAt = 0;
        std::uint32_t streamBytes = 0;
        bool sendFailing = false;
    };

    // Who holds each slot, and the connections turned away or timed out, go
    // to `stats`.
    ServerPeer(imageserver::ServerLog& log, ServerStats& stats, const ServerSettings& settings);

    void OnAccept(HWND window, SOCKET socket, LPARAM lParam) override;
    void OnClose(HWND window, SOCKET socket, LPARAM lParam) override;
    void OnTcpRead(HWND window, SOCKET socket, LPARAM lParam) override;
    void OnUdpRead(HWND window, SOCKET socket, LPARAM lParam) override;

    // Closes connections whose time to register is over and takes up
    // accepting again when its rest is over.
    void Tick(DWORD now);
    // Milliseconds until Tick has something to do; -1 for nothing.
    int MillisecondsToNextWork(DWORD now) const;

    bool IsRegistered(int slot) const;
    int RegisteredCount() const;
    SlotState& State(int slot) { return states[slot]; }
    const SlotState& State(int slot) const { return states[slot]; }
    // Registrations ignored since the start.
    std::uint64_t IgnoredRegistrations() const { return ignoredRegistrations; }

private:
    int FreeSlotIndex() const;
    int LongestWaitingUnregistered() const;
    int SlotIndexHolding(SOCKET socket) const;
    void Accept();
    void TurnAway();
    void PauseAccepting(int error);
    void CloseSlot(int slot);
    void Welcome(int slot, SOCKET accepted, const sockaddr_in& from);
    void Register(const BYTE* message, const sockaddr_in& source);
    void IgnoreRegistration(int slot, const sockaddr_in& source, const char* why);

    imageserver::ServerLog& log;
    ServerStats& stats;
    ServerSettings settings;
    SlotState states[kSlotCount];
    bool acceptPaused = false;
    DWORD acceptResumesAt = 0;
    std::uint64_t ignoredRegistrations = 0;
};
