/*
 * Answers the status server's requests from the statistics the serving loop last published. Start
 * primes the processor share and begins listening; after that each request goes through Answer,
 * which chooses the page, the JSON or the metrics by path. The two report builders work only from
 * the values passed to them, and both derive the registered count from the slots, so it cannot
 * disagree with the installations listed.
 */
#include "tools/imageserver/ServerStatus.h"

#include "platform/http/JsonText.h"
#include "platform/http/MetricsText.h"
#include "platform/log.h"

namespace {

int Installations(const ServerStats& stats)
{
    int registered = 0;
    for (const InstallationStats& installation : stats.installations)
        registered += installation.registered ? 1 : 0;
    return registered;
}

} // namespace

bool ServerStatus::Start(const platform::http::Endpoint& endpoint, std::string* error)
{
    // The tail is asked for before listening begins, because a request for the JSON reads it.
    platform::log::KeepTail();
    // The first page already has a processor share to show.
    share.Percent(platform::http::ReadProcessStats(), std::chrono::steady_clock::now());
    // The handler captures this object, so it must stay alive and in place while the server runs.
    // The share is used on the caller's thread only before this call and in Answer afterwards.
    return server.Start(
        endpoint, [this](const std::string& path) { return Answer(path); }, error);
}

void ServerStatus::Stop()
{
    server.Stop();
}

platform::http::Reply ServerStatus::Answer(const std::string& path)
{
    using platform::http::Reply;
    if (path == "/")
        return Reply{200, "text/html; charset=utf-8", ServerStatusPage()};
    // Read after the page is ruled out, since the page's text carries no figures.
    const platform::http::ProcessStats process = platform::http::ReadProcessStats();
    if (path == "/status.json") {
        // Only the JSON draws on the share; the metrics get the raw process reading instead.
        const double cpu = share.Percent(process, std::chrono::steady_clock::now());
        return Reply{200, "application/json",
                     ServerStatusJson(published.Read(), platform::log::NowMs(), process, cpu, platform::log::Tail())};
    }
    if (path == "/metrics")
        return Reply{200, platform::http::kMetricsContentType, ServerStatusMetrics(published.Read(), process)};
    return platform::http::NotFound();
}

// The page's script reads these keys by name, so renaming one here means changing it there too.
std::string ServerStatusJson(const ServerStats& stats, long long nowMs, const platform::http::ProcessStats& process,
                             double cpuPercent, const std::vector<std::string>& log)
{
    platform::http::JsonText json;
    json.BeginObject().Key("title").String("Quorin image server");
    // The page measures ages such as connected_since against this value, so they do not depend on
    // the browser's clock.
    json.Key("now").Time(nowMs);
    json.Key("started").Time(stats.startMs);
    json.Key("uptime_seconds").Number(static_cast<double>(nowMs - stats.startMs) / 1000.0);
    json.Key("installations").BeginArray();
    // Empty slots are skipped, so an entry's place in the array is not its slot: with slots 0 and
    // 3 connected, the second entry carries slot 3.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const InstallationStats& installation = stats.installations[slot];
        if (!installation.connected)
            continue;
        json.BeginObject().Key("slot").Number(slot).Key("address").String(installation.address);
        json.Key("registered").Bool(installation.registered);
        json.Key("connected_since").Time(installation.connectedSinceMs);
        json.Key("pictures_sent").Number(static_cast<double>(installation.picturesSent)).EndObject();
    }
    json.EndArray();
    // May be less than the length of the array above, which also lists connections still waiting
    // to register.
    json.Key("registered").Number(Installations(stats));
    json.Key("pictures_sent").Number(static_cast<double>(stats.picturesSent));
    // Counted back from the time of the request, not of the last publication, so the figure sinks
    // to 0 after a minute without sends even if nothing new is published.
    json.Key("sends_last_minute").Number(stats.SendsLastMinute(nowMs));
    json.Key("sends_failed").Number(static_cast<double>(stats.sendsFailed));
    json.Key("connections_refused").Number(static_cast<double>(stats.connectionsRefused));
    json.Key("connections_timed_out").Number(static_cast<double>(stats.connectionsTimedOut));
    json.Key("errors").Number(static_cast<double>(stats.errors));
    json.Key("folder").Bool(stats.fromFolder);
    json.Key("folder_pictures").Number(static_cast<double>(stats.folderPictures));
    json.Key("last_scan").Time(stats.lastScanMs);
    json.Key("process").BeginObject();
    json.Key("cpu_percent").Number(cpuPercent).Key("resident_memory_bytes").Number(process.residentBytes);
    json.EndObject();
    json.Key("log").BeginArray();
    for (const std::string& line : log)
        json.String(line);
    json.EndArray().EndObject();
    return json.Text();
}

// Each family is declared just before its sample, as the Prometheus text format wants. No sample
// is made per slot or address, so the set of series stays the same as installations come and go.
std::string ServerStatusMetrics(const ServerStats& stats, const platform::http::ProcessStats& process)
{
    platform::http::MetricsText m;
    m.Family("quorin_imageserver_installations", "gauge", "Installations registered for pictures.");
    m.Sample("quorin_imageserver_installations", Installations(stats));
    m.Family("quorin_imageserver_pictures_sent_total", "counter", "Pictures sent to installations.");
    m.Sample("quorin_imageserver_pictures_sent_total", static_cast<double>(stats.picturesSent));
    m.Family("quorin_imageserver_sends_failed_total", "counter", "Pictures that could not be sent.");
    m.Sample("quorin_imageserver_sends_failed_total", static_cast<double>(stats.sendsFailed));
    m.Family("quorin_imageserver_connections_refused_total", "counter",
             "Connections turned away because every slot was taken.");
    m.Sample("quorin_imageserver_connections_refused_total", static_cast<double>(stats.connectionsRefused));
    m.Family("quorin_imageserver_connections_timed_out_total", "counter",
             "Connections closed because they did not register in time.");
    m.Sample("quorin_imageserver_connections_timed_out_total", static_cast<double>(stats.connectionsTimedOut));
    m.Family("quorin_imageserver_errors_total", "counter", "Errors written to the log.");
    m.Sample("quorin_imageserver_errors_total", static_cast<double>(stats.errors));
    m.Family("quorin_imageserver_folder_pictures", "gauge", "Image files in the folder at the last look.");
    m.Sample("quorin_imageserver_folder_pictures", static_cast<double>(stats.folderPictures));
    m.Family("quorin_imageserver_last_scan_time_seconds", "gauge", "When the folder was last looked at.");
    // Prometheus times are in seconds: 1500 ms becomes 1.5. It reads 0 while no scan has been
    // recorded.
    m.Sample("quorin_imageserver_last_scan_time_seconds", static_cast<double>(stats.lastScanMs) / 1000.0);
    platform::http::AppendProcessMetrics(&m, process);
    return m.Text();
}
