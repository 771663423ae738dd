/*
 * Registers a window class, creates the window and passes its messages to the object's virtual
 * WindowProc through a pointer kept in the window's user data. Run then alternates between at most
 * one message and one Tick, so frames go on while the queue is empty, until WM_DESTROY posts the
 * quit message.
 */
#include "common/Window.h"

Window::Window() : hwnd(nullptr), hinstance(nullptr), active(0) {}

Window::~Window() = default;

bool Window::OnCreated()
{
    return true;
}

void Window::Tick() {}

void Window::OnLoopEnd() {}

LRESULT Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    else if (message == WM_ACTIVATE)
        active = wParam != 0 ? 1 : 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

bool Window::Create(HINSTANCE instance, int cmdShow, const char* className, const char* title, int fullScreen,
                    int width, int height)
{
    hinstance = instance;

    WNDCLASSA windowClass{};
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNCLIENT;
    windowClass.lpfnWndProc = StaticWindowProc;
    windowClass.hInstance = hinstance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className;
    if (RegisterClassA(&windowClass) == 0)
        return false;

    DWORD style;
    int x, y, w, h;
    if (fullScreen == 1) {
        style = WS_POPUP | WS_VISIBLE;
        x = 0;
        y = 0;
        w = GetSystemMetrics(SM_CXSCREEN);
        h = GetSystemMetrics(SM_CYSCREEN);
    } else {
        style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
        x = CW_USEDEFAULT;
        y = CW_USEDEFAULT;
        w = width;
        h = height;
    }
    hwnd = CreateWindowExA(0, className, title, style, x, y, w, h, nullptr, nullptr, hinstance, nullptr);
    if (!hwnd)
        return false;

    ShowWindow(hwnd, cmdShow);
    UpdateWindow(hwnd);
    // Messages sent while the window is created, shown and first painted come before this pointer
    // is stored, so they get default handling and do not reach WindowProc.
    SetWindowLongA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return OnCreated();
}

int Window::Run()
{
    // An activation during Create bypassed WindowProc and left active at 0; this posted one sets
    // it to 1 once the loop dispatches it.
    PostMessageA(hwnd, WM_ACTIVATE, 1, 0);
    MSG msg{};
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Zero means WM_QUIT: the loop ends without another Tick, and msg.wParam holds the
            // exit code given to PostQuitMessage.
            if (!GetMessageA(&msg, nullptr, 0, 0))
                break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Tick();
    }
    OnLoopEnd();
    return static_cast<int>(msg.wParam);
}

LRESULT Window::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* window = reinterpret_cast<Window*>(GetWindowLongA(hwnd, GWL_USERDATA));
    if (!window)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    return window->WindowProc(hwnd, message, wParam, lParam);
}
