/*
 * Holds the status page as three constant texts, style, body and script, which StatusPage joins
 * into one HTML document. The body is a skeleton of empty elements with ids; the script fills them
 * from each status object that follow hands it, and asks for the screen picture on a timer of its
 * own. Helpers the script calls without defining them, such as follow, set, when and $, have to
 * come from the page StatusPageHtml puts around it. Ids and JSON keys must therefore match across
 * the body, the script and StatusJson.
 */
#include "platform/http/PageParts.h"
#include "status/StatusServer.h"

namespace {

// The fixed aspect ratio keeps the picture's place at 4:3, as 640 x 480 is, even when no image has
// arrived. The script sets the class "broken" when a picture fails to load and takes it off at the
// next success.
const char kStyle[] = R"CSS(
#state { font-size: 1.3em; color: #fff; }
#frame { width: 640px; max-width: 100%; aspect-ratio: 4 / 3; background: #000; border: 1px solid #333; }
#frame.broken { border-color: #f66; }
svg text { fill: #999; font-size: 10px; }
)CSS";

// Every id here that the script fills must keep its name, or that field stays empty. The img's src
// makes the first picture request; later ones come from nextFrame. The chart's width of 360 is
// repeated as a number in the script's chart function, so the two change together.
const char kBody[] = R"HTML(<h1 id="title">Quorin</h1>
<div><span id="state">...</span> <span id="state-for"></span> <span id="hours"></span> <span id="stale"></span></div>
<div class="grid">
<div>
<h2>Now on the screen</h2>
<img id="frame" alt="the picture the visitors see" src="/frame.png">
</div>
<div>
<h2>Visitors</h2>
<table>
<tr><td>since start</td><td id="visitors-total"></td></tr>
<tr><td>today</td><td id="visitors-today"></td></tr>
<tr><td>last visitor</td><td id="visitor-last"></td></tr>
<tr><td>their tree</td><td id="visitor-nodes"></td></tr>
</table>
<svg id="chart" width="360" height="120" role="img" aria-label="visitors per hour, last 24 hours"></svg>
<h2>Health</h2>
<table>
<tr><td>uptime</td><td id="uptime"></td></tr>
<tr><td>frames drawn</td><td id="frames"></td></tr>
<tr><td>late, last minute</td><td id="late"></td></tr>
<tr><td>processor</td><td id="cpu"></td></tr>
<tr><td>memory</td><td id="memory"></td></tr>
<tr><td>renderer threads</td><td id="threads"></td></tr>
</table>
<h2>Devices</h2>
<table id="devices"></table>
<h2>Image link</h2>
<table>
<tr><td>link</td><td id="link"></td></tr>
<tr><td>slot</td><td id="link-slot"></td></tr>
<tr><td>pictures received</td><td id="pictures"></td></tr>
<tr><td>last picture</td><td id="picture-last"></td></tr>
</table>
</div>
</div>
<h2>Log <span id="version"></span></h2>
<div id="log"></div>)HTML";

// In chart, the 1 in Math.max avoids dividing by zero when every hour is empty. With 24 counts
// each bar gets 15 units, 13 of them drawn; a count of 2 where the most is 4 is 45 high and starts
// at y 55, standing on the line at 100. Slot and times are compared with null, not tested for
// truth, so slot 0 is still shown. Each picture request carries a new number, so its address
// differs from the last and a cached picture is not reused. The next request waits for load or
// error, so requests never pile up behind a slow link.
const char kScript[] = R"JS(
function svgElement(name, attributes, text) {
  const element = document.createElementNS("http://www.w3.org/2000/svg", name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}
function chart(counts) {
  const svg = $("chart");
  clear(svg);
  const most = Math.max(1, ...counts), w = 360 / counts.length;
  counts.forEach((count, i) => {
    const h = 90 * count / most;
    const bar = svgElement("rect", { x: i * w + 1, y: 100 - h, width: w - 2, height: h, fill: "#7a5" });
    bar.appendChild(svgElement("title", {}, (counts.length - 1 - i) + " h ago: " + count));
    svg.appendChild(bar);
  });
  svg.appendChild(svgElement("text", { x: 0, y: 115 }, "24 h ago"));
  svg.appendChild(svgElement("text", { x: 335, y: 115 }, "now"));
  svg.appendChild(svgElement("text", { x: 0, y: 9 }, "visitors per hour, most " + most));
}
function devices(list, now) {
  const table = $("devices");
  clear(table);
  for (const d of list) {
    const tr = row(table, [d.role, d.name + (d.mode ? ", " + d.mode : ""),
                           (d.present ? "present" : "missing") + (d.since === null ? "" : " since " + when(d.since, now))]);
    tr.cells[2].className = d.present ? "present" : "missing";
  }
}
function hours(s) {
  if (s.state === "closed" && s.opens_at !== null) return "until " + new Date(s.opens_at).toLocaleString();
  if (s.closes_at !== null) return "(closes " + new Date(s.closes_at).toLocaleString() + ")";
  return "";
}
follow((s) => {
  set("title", s.title);
  set("state", s.state_text);
  $("state").dataset.state = s.state;
  set("state-for", "for " + duration(s.state_seconds));
  set("hours", hours(s));
  set("visitors-total", s.visitors.total);
  set("visitors-today", s.visitors.today);
  set("visitor-last", when(s.visitors.last_at, s.now));
  set("visitor-nodes", s.visitors.last_at === null ? "" : s.visitors.last_tree_nodes + " nodes");
  chart(s.visitors.per_hour);
  set("uptime", duration(s.uptime_seconds));
  set("frames", s.frames.drawn + (s.frames.paused > 0 ? " (" + s.frames.paused + " paused)" : ""));
  set("late", s.frames.late_last_minute + ", worst " +
              Math.round(s.frames.worst_lateness_last_minute_seconds * 1000) + " ms");
  set("cpu", s.process.cpu_percent.toFixed(1) + " % of a processor");
  set("memory", (s.process.resident_memory_bytes / 1048576).toFixed(1) + " MiB");
  set("threads", s.process.renderer_threads);
  devices(s.devices, s.now);
  const link = s.image_link;
  set("link", !link.configured ? "none configured" : link.connected ? "connected" : "not connected");
  set("link-slot", link.slot === null ? "" : link.slot);
  set("pictures", link.pictures_received);
  set("picture-last", when(link.last_picture_at, s.now));
  set("version", "(version " + s.version + ")");
  set("log", s.log.join("\n"));
});
// The picture is asked for again a second after the last one arrived.
let frames = 0;
const frame = $("frame");
const nextFrame = () => { frame.src = "/frame.png?" + (++frames); };
frame.addEventListener("load", () => { frame.classList.remove("broken"); setTimeout(nextFrame, 1000); });
frame.addEventListener("error", () => { frame.classList.add("broken"); setTimeout(nextFrame, 2000); });
)JS";

} // namespace

// The reference stays good until the program ends; callers that need their own text copy it, as a
// Reply does.
const std::string& StatusPage()
{
    // Built at the first call and reused afterwards, which works because all four parts are
    // constants. Initialising a local static is thread-safe in C++.
    static const std::string page = platform::http::StatusPageHtml("Quorin", kStyle, kBody, kScript);
    return page;
}
