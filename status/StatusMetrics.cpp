/*
 * Writes the snapshot as metrics text for a monitoring system to collect. For each metric, Family
 * gives the type and help text first, and the samples under the same name follow. Times are
 * converted from milliseconds to seconds, and the process's own figures are appended last. The
 * numbers come from the snapshot StatusRecorder fills, whose counters begin again at every Start.
 */
#include "platform/http/MetricsText.h"
#include "status/StatusServer.h"

std::string StatusMetrics(const StatusSnapshot& s, const platform::http::ProcessStats& process,
                          const std::string& version)
{
    platform::http::MetricsText m;
    m.Family("quorin_build_info", "gauge", "The running version; always 1.");
    // The value carries nothing; the version travels in the label.
    m.Sample("quorin_build_info", 1, {{"version", version}});
    m.Family("quorin_start_time_seconds", "gauge", "When the installation started, in seconds since the epoch.");
    m.Sample("quorin_start_time_seconds", static_cast<double>(s.startMs) / 1000.0);
    m.Family("quorin_visitors_total", "counter", "Visitors whose voice started a tree since the start.");
    m.Sample("quorin_visitors_total", static_cast<double>(s.visitorsTotal));
    m.Family("quorin_open", "gauge", "Whether the piece is open (1) or closed for its opening hours (0).");
    // Every state but Closed counts as open, Title and Resting included.
    m.Sample("quorin_open", s.state == PieceState::Closed ? 0 : 1);
    m.Family("quorin_state", "gauge", "What the piece is doing: 1 for the current state, 0 for the others.");
    // Writes a sample for every state, so no series vanishes when the state changes. While
    // listening, "listening" has 1 and all the others 0.
    for (int state = 0; state < kPieceStates; ++state)
        m.Sample("quorin_state", static_cast<int>(s.state) == state ? 1 : 0,
                 {{"state", PieceStateName(static_cast<PieceState>(state))}});
    m.Family("quorin_frames_total", "counter", "Frames drawn since the start.");
    m.Sample("quorin_frames_total", static_cast<double>(s.framesDrawn));
    m.Family("quorin_frames_paused_total", "counter", "Frames not drawn because the piece was paused.");
    // Each pass of the frame loop adds to either the drawn or the paused counter, so their sum is
    // the number of passes.
    m.Sample("quorin_frames_paused_total", static_cast<double>(s.framesPaused));
    m.Family("quorin_frames_late_total", "counter", "Frames that began more than 5 ms after their time.");
    m.Sample("quorin_frames_late_total", static_cast<double>(s.framesLate));
    m.Family("quorin_frame_lateness_seconds", "histogram", "How much later than its time each frame began.");
    // The buckets are already cumulative: NoteLateness raises every bucket whose bound is not
    // below the lateness. latenessMeasured also counts frames beyond the last bound, and stays
    // below framesDrawn because a frame after a pause is not measured.
    m.Histogram("quorin_frame_lateness_seconds", kLatenessBounds, s.latenessBuckets, kLatenessBuckets,
                s.latenessMeasured, s.latenessSum);
    m.Family("quorin_device_up", "gauge", "Whether the display, the microphone and the speakers are there.");
    // A device never noted reports 0, the same rule as "present" in the JSON.
    for (int role = 0; role < platform::kDeviceRoles; ++role)
        m.Sample("quorin_device_up", s.devices[role].noted && s.devices[role].present ? 1 : 0,
                 {{"device", DeviceRoleName(role)}});
    m.Family("quorin_image_link_up", "gauge", "Whether the link to the image server is registered.");
    m.Sample("quorin_image_link_up", s.linkUp ? 1 : 0);
    m.Family("quorin_pictures_received_total", "counter", "Pictures received from the image server.");
    m.Sample("quorin_pictures_received_total", static_cast<double>(s.picturesReceived));
    platform::http::AppendProcessMetrics(&m, process);
    return m.Text();
}
