/*
 * Builds the HTML page that shows the server's status in a browser. The body lays out empty cells
 * with ids, and the script fills them from each status object that follow hands it, using the
 * fields ServerStatusJson writes. No figure is part of the text, so one copy serves every request.
 */
#include "platform/http/PageParts.h"
#include "tools/imageserver/ServerStatus.h"

namespace {

// These ids are the names the script passes to set and $, so the two must change together; only
// stale is left alone by the script below.
const char kBody[] = R"HTML(<h1>Quorin image server</h1>
<div>up <span id="uptime"></span> <span id="stale"></span></div>
<h2>Installations (<span id="registered"></span> registered)</h2>
<table id="installations"><tr><th>slot</th><th>address</th><th>registered</th><th>connected</th><th>pictures sent</th></tr></table>
<h2>Pictures</h2>
<table>
<tr><td>sent</td><td id="sent"></td></tr>
<tr><td>sends in the last minute</td><td id="per-minute"></td></tr>
<tr><td>in the folder</td><td id="folder"></td></tr>
<tr><td>folder last looked at</td><td id="scan"></td></tr>
</table>
<h2>Trouble</h2>
<table>
<tr><td>connections turned away</td><td id="refused"></td></tr>
<tr><td>connections timed out</td><td id="timed-out"></td></tr>
<tr><td>sends failed</td><td id="failed"></td></tr>
<tr><td>errors logged</td><td id="errors"></td></tr>
<tr><td>processor</td><td id="cpu"></td></tr>
<tr><td>memory</td><td id="memory"></td></tr>
</table>
<h2>Log</h2>
<div id="log"></div>)HTML";

// Each update deletes all rows but the headings and adds them anew, since slots come and go.
// Memory is divided by 1048576, so 52428800 bytes show as 50.0 MiB.
const char kScript[] = R"JS(
follow((s) => {
  set("uptime", duration(s.uptime_seconds));
  set("registered", s.registered);
  const table = $("installations");
  while (table.rows.length > 1) table.deleteRow(1);
  for (const i of s.installations)
    row(table, [i.slot, i.address, i.registered ? "yes" : "no", when(i.connected_since, s.now), i.pictures_sent]);
  set("sent", s.pictures_sent);
  set("per-minute", s.sends_last_minute);
  set("folder", s.folder ? s.folder_pictures : "no folder: pictures of its own");
  set("scan", when(s.last_scan, s.now));
  set("refused", s.connections_refused);
  set("timed-out", s.connections_timed_out);
  set("failed", s.sends_failed);
  set("errors", s.errors);
  set("cpu", s.process.cpu_percent.toFixed(1) + " % of a processor");
  set("memory", (s.process.resident_memory_bytes / 1048576).toFixed(1) + " MiB");
  set("log", s.log.join("\n"));
});
)JS";

} // namespace

const std::string& ServerStatusPage()
{
    // Assembled on the first call; the static makes that happen once even with several threads,
    // and keeps the returned reference valid.
    static const std::string page = platform::http::StatusPageHtml("Quorin image server", "", kBody, kScript);
    return page;
}
