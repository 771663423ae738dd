#include "platform/http/PageParts.h"

namespace platform::http {

const char kPageStyle[] = R"CSS(
body { font: 15px/1.4 sans-serif; margin: 1.5em; background: #111; color: #ddd; }
h1 { font-size: 1.6em; margin: 0 0 .3em; }
h2 { font-size: 1.05em; margin: 1.2em 0 .3em; color: #aaa; }
.grid { display: flex; flex-wrap: wrap; gap: 2em; }
.grid > div { min-width: 18em; }
table { border-collapse: collapse; }
td, th { padding: .1em 1em .1em 0; vertical-align: top; text-align: left; }
td:first-child { color: #999; }
.missing { color: #f66; }
.present { color: #6c6; }
#log { font: 12px/1.3 monospace; white-space: pre-wrap; background: #000; padding: .5em; max-height: 30em; overflow: auto; }
#stale { color: #f66; }
)CSS";

// Everything is written with textContent: nothing a page shows can become
// markup, whatever a device name or a log line holds.
const char kPageScript[] = R"JS(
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
function clear(element) { while (element.firstChild) element.removeChild(element.firstChild); }
function row(table, cells) {
  const tr = table.insertRow();
  for (const text of cells) tr.insertCell().textContent = text;
  return tr;
}
// Asks for /status.json every second and hands it to `show`.
function follow(show) {
  async function refresh() {
    try {
      const answer = await fetch("/status.json", { cache: "no-store" });
      show(await answer.json());
      set("stale", "");
    } catch (error) {
      set("stale", "(no answer)");
    }
  }
  refresh();
  setInterval(refresh, 1000);
}
)JS";

std::string StatusPageHtml(const char* title, const char* style, const char* body, const char* script)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    page.append(title)
        .append("</title>\n<style>")
        .append(kPageStyle)
        .append(style)
        .append("</style>\n</head>\n<body>\n");
    page.append(body).append("\n<script>").append(kPageScript).append(script).append("</script>\n</body>\n</html>\n");
    return page;
}

} // namespace platform::http
