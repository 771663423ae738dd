// What the status pages of both programs share: the look, and the script's
// helpers for writing figures and times. A page puts kPageStyle in its
// <style> and kPageScript before its own script.
#pragma once

#include <string>

namespace platform::http {

extern const char kPageStyle[];
extern const char kPageScript[];

// A whole page: `title`, then `body` (markup), then `script`, which may use
// the helpers.
std::string StatusPageHtml(const char* title, const char* style, const char* body, const char* script);

} // namespace platform::http
