// A private X server (Xvfb) for the tests that look at a real window's
// picture, started by the test itself, without a window manager (a kiosk
// session). It takes DISPLAY for as long as it runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/ScaleReference.h"

namespace screentest {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { Stop(); }

    // One screen of width x height at 24 bits; `extra` goes to Xvfb as it
    // stands ("-extension", "MIT-SHM" takes the shared memory away). False
    // with `error` set when the server did not come up.
    bool Start(int width, int height, const std::vector<std::string>& extra, std::string* error);
    void Stop();
    // The whole screen as it shows now; false with `error` set.
    bool Capture(scaletest::Picture& screen, std::string* error) const;

private:
    pid_t pid_ = -1;
    std::string display_;
    bool hadDisplay_ = false;
    std::string oldDisplay_;
};

} // namespace screentest
