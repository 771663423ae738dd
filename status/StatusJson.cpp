/*
 * Turns one snapshot, the process's figures and the log lines into the JSON text that the status
 * page's script reads. StatusJson appends everything in a fixed order to a single JsonText,
 * calling Devices for the device array and StateText for the readable state. Key names and nesting
 * are a contract with that script, so a renamed key has to change there too. Nothing is kept
 * between calls.
 */
#include <string>

#include "platform/http/JsonText.h"
#include "status/StatusServer.h"

namespace {

// Writes one object per role, in role order, even for a device that was never noted, so the array
// has the same length in every reply.
void Devices(platform::http::JsonText& json, const StatusSnapshot& s)
{
    json.Key("devices").BeginArray();
    for (int role = 0; role < platform::kDeviceRoles; ++role) {
        const platform::DeviceState& device = s.devices[role];
        json.BeginObject().Key("role").String(DeviceRoleName(role));
        json.Key("name").String(device.name).Key("mode").String(device.mode);
        // A device not yet noted counts as missing whatever its present field says, and its time
        // is passed as 0.
        json.Key("present").Bool(device.noted && device.present);
        json.Key("since").Time(device.noted ? device.sinceMs : 0);
        json.EndObject();
    }
    json.EndArray();
}

} // namespace

std::string StateText(const StatusSnapshot& s)
{
    switch (s.state) {
    case PieceState::Title:
        return "title";
    case PieceState::Waiting:
        return "waiting for a visitor";
    case PieceState::Listening:
        return "listening";
    case PieceState::Growing:
        // The level appears only while a replay runs: level 0 gives plain "growing".
        return s.replayLevel > 0 ? "growing, replaying the voice (level " + std::to_string(s.replayLevel) + " of 3)"
                                 : "growing";
    case PieceState::Showing:
        return "showing the tree";
    case PieceState::Dissolving:
        return "dissolving";
    case PieceState::Resting:
        return "resting";
    case PieceState::Finishing:
        return "finishing";
    case PieceState::Closed:
        return "closed";
    }
    // Reached only by a value that matches none of the cases.
    return "unknown";
}

std::string StatusJson(const StatusSnapshot& s, const ProcessView& process, const std::string& version,
                       const std::vector<std::string>& log)
{
    platform::http::JsonText json;
    json.BeginObject();
    json.Key("title").String("Quorin").Key("version").String(version);
    json.Key("now").Time(s.nowMs);
    json.Key("started").Time(s.startMs);
    // Both times come from the snapshot, not from a clock read here, so the uptime stands still
    // when the frame loop stops publishing. Dividing by 1000.0 keeps the fraction: 1500 ms gives
    // 1.5.
    json.Key("uptime_seconds").Number(static_cast<double>(s.nowMs - s.startMs) / 1000.0);

    // "state" is the fixed word that scripts compare, such as "closed"; "state_text" is for people
    // and may be reworded freely.
    json.Key("state").String(PieceStateName(s.state)).Key("state_text").String(StateText(s));
    json.Key("replay_level").Number(s.replayLevel);
    json.Key("state_since").Time(s.stateSinceMs);
    json.Key("state_seconds").Number(static_cast<double>(s.nowMs - s.stateSinceMs) / 1000.0);
    json.Key("opens_at").Time(s.opensAtMs);
    json.Key("closes_at").Time(s.closesAtMs);

    json.Key("visitors").BeginObject();
    // A double holds whole numbers exactly up to 2^53, far beyond what these counters reach.
    json.Key("total").Number(static_cast<double>(s.visitorsTotal)).Key("today").Number(s.visitorsToday);
    json.Key("last_at").Time(s.lastVisitorMs);
    json.Key("last_tree_nodes").Number(s.lastTreeNodes);
    json.Key("per_hour").BeginArray();
    // Oldest hour first and the current hour last, as FillHours lays them out; the chart relies on
    // that order.
    for (const std::int32_t count : s.visitorsPerHour)
        json.Number(count);
    json.EndArray().EndObject();

    json.Key("frames").BeginObject();
    json.Key("drawn").Number(static_cast<double>(s.framesDrawn));
    json.Key("paused").Number(static_cast<double>(s.framesPaused));
    json.Key("late").Number(static_cast<double>(s.framesLate));
    json.Key("late_last_minute").Number(s.framesLateLastMinute);
    json.Key("worst_lateness_last_minute_seconds").Number(s.worstLatenessLastMinute);
    json.EndObject();

    json.Key("process").BeginObject();
    json.Key("cpu_percent").Number(process.cpuPercent);
    json.Key("resident_memory_bytes").Number(process.stats.residentBytes);
    json.Key("renderer_threads").Number(s.rendererThreads);
    json.EndObject();

    Devices(json, s);

    json.Key("image_link").BeginObject();
    json.Key("configured").Bool(s.linkConfigured).Key("connected").Bool(s.linkUp);
    // The key is written once and exactly one value must follow on either branch. A slot is given
    // only while the link is up and the number is not negative; slot 0 is a real slot.
    json.Key("slot");
    if (s.linkUp && s.linkSlot >= 0)
        json.Number(s.linkSlot);
    else
        json.Null();
    json.Key("pictures_received").Number(static_cast<double>(s.picturesReceived));
    json.Key("last_picture_at").Time(s.lastPictureMs);
    json.EndObject();

    json.Key("log").BeginArray();
    for (const std::string& line : log)
        json.String(line);
    json.EndArray();
    json.EndObject();
    return json.Text();
}
