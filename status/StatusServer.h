// The installation's status on the network: the page, /status.json,
// /frame.png and /metrics, served on a thread of their own from the
// snapshot the frame loop publishes and the frame it lets go of a few times
// a second. Nothing a client sends reaches what is shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Published.h"
#include "platform/http.h"
#include "platform/http/ProcessStats.h"
#include "platform/output/LiveFrame.h"
#include "status/StatusSnapshot.h"

class StatusServer {
public:
    StatusServer();
    ~StatusServer();

    // False with `error` naming the address and the reason.
    bool Start(const platform::http::Endpoint& endpoint, const std::string& version, std::string* error);
    // Safe to repeat.
    void Stop();
    bool Started() const { return started; }

    // From the frame loop, once per frame: a copy, no allocation, no wait.
    void Publish(const StatusSnapshot& snapshot) { published.Publish(snapshot); }

    const std::string& Where() const { return server.Where(); }
    int Port() const { return server.Port(); }

    // Answers one request, as the server's thread does.
    platform::http::Reply Answer(const std::string& path);

private:
    platform::http::Reply FramePng();

    platform::Published<StatusSnapshot> published;
    platform::http::Server server;
    std::string version;
    bool started = false;
    // The server's thread alone uses these.
    platform::http::ProcessorShare share;
    platform::render::LiveFrame frame;
    std::vector<std::uint8_t> png;
    std::uint64_t pngSerial = 0;
};

// The bodies, from a snapshot and the process's figures.
struct ProcessView {
    platform::http::ProcessStats stats;
    double cpuPercent = 0;
};
std::string StatusJson(const StatusSnapshot& snapshot, const ProcessView& process, const std::string& version,
                       const std::vector<std::string>& log);
std::string StatusMetrics(const StatusSnapshot& snapshot, const platform::http::ProcessStats& process,
                          const std::string& version);
// "growing, replaying the voice (level 2 of 3)", ...
std::string StateText(const StatusSnapshot& snapshot);
const std::string& StatusPage();
