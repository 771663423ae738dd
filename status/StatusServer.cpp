/*
 * Answers the status requests from data the frame loop leaves behind. Start prepares the log tail,
 * the processor share and the live frame before the server can call Answer; Stop takes the server
 * down before the live frame. Answer picks a body by path, reading the published snapshot afresh
 * for each JSON or metrics request, while FramePng keeps the last encoded picture.
 */
#include "status/StatusServer.h"

#include "platform/http/MetricsText.h"
#include "platform/log.h"
#include "platform/output/PngFile.h"

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;

} // namespace

StatusServer::StatusServer() = default;

StatusServer::~StatusServer()
{
    // The server's callback holds this object's address, so the server is stopped before the
    // members go.
    Stop();
}

bool StatusServer::Start(const platform::http::Endpoint& endpoint, const std::string& programVersion,
                         std::string* error)
{
    Stop();
    // Set before the server starts, because its thread reads the version while answering.
    version = programVersion;
    platform::log::KeepTail();
    // The first page already has a processor share to show.
    share.Percent(platform::http::ReadProcessStats(), std::chrono::steady_clock::now());
    platform::render::StartLiveFrame(kFrameWidth, kFrameHeight);
    started = server.Start(
        endpoint, [this](const std::string& path) { return Answer(path); }, error);
    // Undoes the live frame, as Stop does nothing while started is false.
    if (!started)
        platform::render::StopLiveFrame();
    return started;
}

void StatusServer::Stop()
{
    if (!started)
        return;
    server.Stop();
    platform::render::StopLiveFrame();
    started = false;
}

platform::http::Reply StatusServer::Answer(const std::string& path)
{
    using platform::http::Reply;
    if (path == "/")
        return Reply{200, "text/html; charset=utf-8", StatusPage()};
    if (path == "/status.json") {
        ProcessView process;
        process.stats = platform::http::ReadProcessStats();
        // Uses the figures just read, so the share and the memory in one reply describe the same
        // moment. /metrics leaves share untouched.
        process.cpuPercent = share.Percent(process.stats, std::chrono::steady_clock::now());
        return Reply{200, "application/json", StatusJson(published.Read(), process, version, platform::log::Tail())};
    }
    if (path == "/metrics")
        return Reply{200, platform::http::kMetricsContentType,
                     StatusMetrics(published.Read(), platform::http::ReadProcessStats(), version)};
    if (path == "/frame.png")
        return FramePng();
    return platform::http::NotFound();
}

// A frame is encoded once, however many clients ask for it.
platform::http::Reply StatusServer::FramePng()
{
    // Fails until a frame is there to take, hence 503: the client may simply ask again.
    if (!platform::render::TakeLiveFrame(&frame))
        return platform::http::Reply{503, "text/plain; charset=utf-8", "no frame drawn yet\n"};
    std::string error;
    if (frame.serial != pngSerial) {
        // The row length is in bytes: 640 pixels of four bytes make 2560.
        if (!platform::render::EncodePng(frame.pixels.data(), frame.width, frame.height,
                                         frame.width * static_cast<int>(sizeof(std::uint32_t)),
                                         platform::render::kFramePng, &png, &error))
            return platform::http::Reply{500, "text/plain; charset=utf-8", "cannot encode the frame\n"};
        // Set only after success, so a failed encoding is tried again at the next request.
        pngSerial = frame.serial;
    }
    return platform::http::Reply{200, "image/png", std::string(png.begin(), png.end())};
}
