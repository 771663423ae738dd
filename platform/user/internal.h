// What the generic window layer shares with the backends and the runtime.
#pragma once

#include <string>

#include "platform/user.h"

struct WindowRecord {
    WNDPROC windowProc = nullptr;
    std::string title;
    DWORD style = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    LONG_PTR userData = 0;
    bool alive = true;
    bool shown = false;
    void* backendData = nullptr; // the backend's own window
};

namespace platform::user {

// The first window still alive, or null.
HWND MainWindow();
// Key changes reported by a backend or the runtime (virtual-key codes).
void SetKeyDown(int virtualKey, bool down);
// Drops every window, class, message and key state (tests, runtime reset).
void ResetWindows();
void ResetQueue();
void ResetInput();

} // namespace platform::user
