#include "status/StatusServer.h"

// One page, whole in itself (venues are often offline): it asks for
// /status.json every second and writes what it says with textContent only,
// so that nothing in a device name or a log line can become markup.
const char kStatusPage[] = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Quorin</title>
<style>
body { font: 15px/1.4 sans-serif; margin: 1.5em; background: #111; color: #ddd; }
h1 { font-size: 1.6em; margin: 0 0 .3em; }
h2 { font-size: 1.05em; margin: 1.2em 0 .3em; color: #aaa; }
.grid { display: flex; flex-wrap: wrap; gap: 2em; }
.grid > div { min-width: 18em; }
table { border-collapse: collapse; }
td { padding: .1em 1em .1em 0; vertical-align: top; }
td:first-child { color: #999; }
#state { font-size: 1.3em; color: #fff; }
#frame { width: 640px; max-width: 100%; aspect-ratio: 4 / 3; background: #000; border: 1px solid #333; }
.missing { color: #f66; }
.present { color: #6c6; }
#log { font: 12px/1.3 monospace; white-space: pre-wrap; background: #000; padding: .5em; max-height: 30em; overflow: auto; }
#stale { color: #f66; }
svg text { fill: #999; font-size: 10px; }
</style>
</head>
<body>
<h1 id="title">Quorin</h1>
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
<div id="log"></div>
<script>
"use strict";
const $ = (id) => document.getElementById(id);
const set = (id, text) => { $(id).textContent = text; };
function duration(seconds) {
  seconds = Math.max(0, Math.floor(seconds));
  const d = Math.floor(seconds / 86400), h = Math.floor(seconds / 3600) % 24;
  const m = Math.floor(seconds / 60) % 60, s = seconds % 60;
  if (d > 0) return d + " d " + h + " h";
  if (h > 0) return h + " h " + m + " min";
  if (m > 0) return m + " min " + s + " s";
  return s + " s";
}
function when(ms, now) {
  if (ms === null) return "never";
  return new Date(ms).toLocaleString() + " (" + duration((now - ms) / 1000) + " ago)";
}
function chart(counts) {
  const svg = $("chart"), ns = "http://www.w3.org/2000/svg";
  while (svg.firstChild) svg.removeChild(svg.firstChild);
  const most = Math.max(1, ...counts), w = 360 / counts.length;
  counts.forEach((count, i) => {
    const bar = document.createElementNS(ns, "rect"), h = 90 * count / most;
    bar.setAttribute("x", i * w + 1); bar.setAttribute("y", 100 - h);
    bar.setAttribute("width", w - 2); bar.setAttribute("height", h);
    bar.setAttribute("fill", "#7a5");
    const tip = document.createElementNS(ns, "title");
    tip.textContent = (counts.length - 1 - i) + " h ago: " + count;
    bar.appendChild(tip); svg.appendChild(bar);
  });
  [["24 h ago", 0], ["now", 330]].forEach(([text, x]) => {
    const label = document.createElementNS(ns, "text");
    label.setAttribute("x", x); label.setAttribute("y", 115); label.textContent = text;
    svg.appendChild(label);
  });
  const top = document.createElementNS(ns, "text");
  top.setAttribute("x", 0); top.setAttribute("y", 9); top.textContent = "most in an hour: " + most;
  svg.appendChild(top);
}
function devices(list, now) {
  const table = $("devices");
  while (table.firstChild) table.removeChild(table.firstChild);
  for (const d of list) {
    const row = table.insertRow();
    row.insertCell().textContent = d.role;
    const name = row.insertCell();
    name.textContent = d.name + (d.mode ? ", " + d.mode : "");
    const state = row.insertCell();
    state.textContent = (d.present ? "present" : "missing") + (d.since === null ? "" : " since " + when(d.since, now));
    state.className = d.present ? "present" : "missing";
  }
}
function show(s) {
  set("title", s.title);
  set("state", s.state_text);
  $("state").dataset.state = s.state;
  set("state-for", "for " + duration(s.state_seconds));
  set("hours", s.state === "closed" && s.opens_at !== null ? "until " + new Date(s.opens_at).toLocaleString()
             : s.closes_at !== null ? "(closes " + new Date(s.closes_at).toLocaleString() + ")" : "");
  set("visitors-total", s.visitors.total);
  set("visitors-today", s.visitors.today);
  set("visitor-last", when(s.visitors.last_at, s.now));
  set("visitor-nodes", s.visitors.last_at === null ? "" : s.visitors.last_tree_nodes + " nodes");
  chart(s.visitors.per_hour);
  set("uptime", duration(s.uptime_seconds));
  set("frames", s.frames.drawn + (s.frames.paused > 0 ? " (" + s.frames.paused + " paused)" : ""));
  set("late", s.frames.late_last_minute + ", worst " + Math.round(s.frames.worst_lateness_last_minute_seconds * 1000) + " ms");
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
  set("stale", "");
}
async function refresh() {
  try {
    const answer = await fetch("/status.json", { cache: "no-store" });
    show(await answer.json());
  } catch (error) {
    set("stale", "(no answer from the installation)");
  }
}
let frames = 0;
const frame = $("frame");
function nextFrame() { frame.src = "/frame.png?" + (++frames); }
frame.addEventListener("load", () => setTimeout(nextFrame, 1000));
frame.addEventListener("error", () => setTimeout(nextFrame, 2000));
refresh();
setInterval(refresh, 1000);
</script>
</body>
</html>
)PAGE";
