// What a status page costs a client: /metrics, /status.json and /frame.png
// of a running status server on loopback, each request on a connection of
// its own, at 100 requests a second (the pause between them is not timed),
// and publishing the snapshot, which the frame loop does every frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/output/LiveFrame.h"
#include "status/StatusServer.h"
#include "tests/support/HttpClient.h"

namespace {

StatusSnapshot Busy()
{
    StatusSnapshot snapshot;
    snapshot.startMs = 1700000000000;
    snapshot.nowMs = snapshot.startMs + 3600 * 1000;
    snapshot.state = PieceState::Growing;
    snapshot.visitorsTotal = 40;
    snapshot.framesDrawn = 70000;
    return snapshot;
}

void AtOneHundredRequestsASecond(benchmark::State& state, const char* path)
{
    StatusServer server;
    std::string error;
    if (!server.Start(platform::http::Endpoint{"127.0.0.1", 0}, "bench", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    server.Publish(Busy());
    std::vector<std::uint32_t> frame(640 * 480, 0xFF204060u);
    platform::render::OfferLiveFrame(frame.data(), 640, 480, 640 * 4);
    std::vector<double> times;
    for (auto _ : state) {
        const auto begun = std::chrono::steady_clock::now();
        const auto answer = testsupport::HttpRequest(server.Port(), path);
        const auto took = std::chrono::steady_clock::now() - begun;
        if (answer.status != 200) {
            state.SkipWithError("no answer");
            break;
        }
        times.push_back(std::chrono::duration<double>(took).count());
        state.SetIterationTime(times.back());
        std::this_thread::sleep_until(begun + std::chrono::milliseconds(10));
    }
    // The slowest answers matter more than the mean.
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["p99_ms"] = 1000 * times[times.size() * 99 / 100];
        state.counters["max_ms"] = 1000 * times.back();
    }
}

void BM_StatusMetrics(benchmark::State& state)
{
    AtOneHundredRequestsASecond(state, "/metrics");
}
BENCHMARK(BM_StatusMetrics)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);

void BM_StatusJson(benchmark::State& state)
{
    AtOneHundredRequestsASecond(state, "/status.json");
}
BENCHMARK(BM_StatusJson)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_StatusFramePng(benchmark::State& state)
{
    AtOneHundredRequestsASecond(state, "/frame.png");
}
BENCHMARK(BM_StatusFramePng)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_StatusPublish(benchmark::State& state)
{
    platform::Published<StatusSnapshot> published;
    StatusSnapshot snapshot = Busy();
    for (auto _ : state) {
        ++snapshot.framesDrawn;
        published.Publish(snapshot);
    }
}
BENCHMARK(BM_StatusPublish);

} // namespace
