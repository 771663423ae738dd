// Window classes and windows: creation, routing to the window procedure,
// default handling and destruction.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/faults.h"
#include "platform/user/internal.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct WindowClass {
    std::string name;
    WNDPROC windowProc;
};

// The list is built on first use. A push_back may move its elements, so a pointer into it holds
// only until the next registration.
std::vector<WindowClass>& Classes()
{
    static std::vector<WindowClass> classes;
    return classes;
}

// Records are kept until the runtime is reset, so a destroyed window's handle
// never comes back as another window's.
std::vector<std::unique_ptr<WindowRecord>>& Windows()
{
    // A handle is the address of its WindowRecord. Each record sits in its own allocation, so the
    // handle stays good when the vector grows and moves its pointers.
    static std::vector<std::unique_ptr<WindowRecord>> windows;
    return windows;
}

const WindowClass* FindClass(const char* name)
{
    for (const auto& windowClass : Classes())
        if (windowClass.name == name)
            return &windowClass;
    return nullptr;
}

// Compares addresses and reads only records found in the list, so an unknown handle is never
// dereferenced. A destroyed window is still found, but its alive flag makes the answer false.
bool IsLive(HWND hwnd)
{
    if (!hwnd)
        return false;
    for (const auto& window : Windows())
        if (window.get() == hwnd)
            return window->alive;
    return false;
}

} // namespace

namespace platform::user {

// Records stand in order of creation, so this is the oldest window still alive, shown or not.
HWND MainWindow()
{
    for (const auto& window : Windows())
        if (window->alive)
            return window.get();
    return nullptr;
}

// Tells the backend about each live window while its record still exists, then frees the records.
// No WM_DESTROY is sent. Emptying the classes lets the same names be registered again.
void ResetWindows()
{
    for (const auto& window : Windows())
        if (window->alive)
            CurrentBackend().DestroyWindow(window.get());
    Windows().clear();
    Classes().clear();
}

} // namespace platform::user

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc ||
        FindClass(windowClass->lpszClassName) || platform::faults::Active("user.RegisterClassA"))
        return 0;
    Classes().push_back(WindowClass{windowClass->lpszClassName, windowClass->lpfnWndProc});
    // The atom is the class's position counted from 1: the first class gets 1, which leaves 0 to
    // mean failure.
    return static_cast<ATOM>(Classes().size());
}

HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD style, int, int, int width, int height,
                     HWND, void*, HINSTANCE, void*)
{
    const WindowClass* windowClass = className ? FindClass(className) : nullptr;
    if (!windowClass || platform::faults::Active("user.CreateWindowExA"))
        return nullptr;
    auto record = std::make_unique<WindowRecord>();
    // Copied into the record, so the window no longer depends on the class entry, which a later
    // registration may move.
    record->windowProc = windowClass->windowProc;
    record->title = title ? title : "";
    record->style = style;
    const bool popup = (style & WS_POPUP) != 0;
    // The pop-up covers the "screen", a 640 x 480 display; the captioned
    // window's client area is the size asked for.
    record->clientWidth = popup ? kScreenWidth : width;
    record->clientHeight = popup ? kScreenHeight : height;
    // Taken before the record is moved into the list; moving a unique_ptr leaves the object at the
    // same address.
    HWND hwnd = record.get();
    // On failure the record dies with this scope: it was never listed and its window procedure has
    // heard nothing.
    if (!platform::CurrentBackend().CreateWindow(hwnd, record->title.c_str(), popup, record->clientWidth,
                                                record->clientHeight))
        return nullptr;
    // Must come before WM_CREATE, because SendMessageA delivers only to windows that IsLive finds
    // in the list.
    Windows().push_back(std::move(record));
    SendMessageA(hwnd, WM_CREATE, 0, 0);
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    if (!IsLive(hwnd))
        return FALSE;
    // Read before it is overwritten: the result tells whether the window was shown before, not
    // whether the call worked. After SW_HIDE this is false again, so the next show sends the
    // activation messages once more.
    const bool wasShown = hwnd->shown;
    const bool show = cmdShow != SW_HIDE;
    hwnd->shown = show;
    platform::CurrentBackend().ShowWindow(hwnd, show);
    // Showing a window for the first time activates it, synchronously.
    if (show && !wasShown) {
        SendMessageA(hwnd, WM_ACTIVATEAPP, 1, 0);
        SendMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    }
    return wasShown ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    return IsLive(hwnd) ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd)
{
    return IsLive(hwnd) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!IsLive(hwnd))
        return FALSE;
    // Sent while the window is still alive, so its procedure can still use the handle, for
    // instance to read GWL_USERDATA. Once alive is false, SendMessageA drops everything for it.
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    hwnd->alive = false;
    platform::CurrentBackend().DestroyWindow(hwnd);
    return TRUE;
}

LONG_PTR GetWindowLongA(HWND hwnd, int index)
{
    if (!IsLive(hwnd) || index != GWL_USERDATA)
        return 0;
    return hwnd->userData;
}

LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value)
{
    // A 0 may mean a dead window, another index or a previous value of 0; the caller cannot tell
    // them apart.
    if (!IsLive(hwnd) || index != GWL_USERDATA)
        return 0;
    const LONG_PTR previous = hwnd->userData;
    hwnd->userData = value;
    return previous;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return kScreenWidth;
    case SM_CYSCREEN:
        return kScreenHeight;
    default:
        return 0;
    }
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (!IsLive(hwnd) || !rect)
        return FALSE;
    *rect = RECT{0, 0, hwnd->clientWidth, hwnd->clientHeight};
    return TRUE;
}

// Calls the window procedure directly and returns its result, so the message has been handled when
// this returns, and a procedure may send further messages from inside its own call.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(hwnd))
        return 0;
    return hwnd->windowProc(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Closing destroys the window at once: the procedure receives WM_DESTROY, nested, before this
    // call returns.
    if (message == WM_CLOSE)
        DestroyWindow(hwnd);
    // The low four bits of wParam belong to the system in WM_SYSCOMMAND, so they are masked off:
    // 0xF172 becomes 0xF170, SC_MONITORPOWER. An lParam of -1 means power on; 1 (low power) and 2
    // (off) both pass false.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MONITORPOWER && IsLive(hwnd))
        platform::CurrentBackend().SetScreenPower(hwnd, lParam == -1);
    return 0;
}
