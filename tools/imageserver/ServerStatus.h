// The image server's status on the network: a page, /status.json and
// /metrics, served on a thread of their own from the counts the serving
// loop publishes.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Published.h"
#include "platform/http.h"
#include "platform/http/ProcessStats.h"
#include "tools/imageserver/ServerStats.h"

class ServerStatus {
public:
    // False with `error` naming the address and the reason.
    bool Start(const platform::http::Endpoint& endpoint, std::string* error);
    void Stop();
    const std::string& Where() const { return server.Where(); }

    // From the serving loop: a copy, no wait.
    void Publish(const ServerStats& stats) { published.Publish(stats); }

    platform::http::Reply Answer(const std::string& path);

private:
    platform::Published<ServerStats> published;
    platform::http::Server server;
    platform::http::ProcessorShare share; // the server's thread alone
};

std::string ServerStatusJson(const ServerStats& stats, long long nowMs, const platform::http::ProcessStats& process,
                             double cpuPercent, const std::vector<std::string>& log);
std::string ServerStatusMetrics(const ServerStats& stats, const platform::http::ProcessStats& process);
const std::string& ServerStatusPage();
