// Windowing and messages: the window class, the window, the message queue,
// keyboard state and the cursor.
#pragma once

#include "platform/base.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

using ATOM = WORD;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // PostMessageA and PostQuitMessage fill this from timeGetTime() and leave `pt` at 0,0.
    DWORD time;
    POINT pt;
};

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
// Queued by PostQuitMessage with a null window and the exit code in wParam; GetMessageA returns
// FALSE on taking it.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

// WM_SYSCOMMAND: the monitor's power, lParam -1 on, 1 low power, 2 off. The
// default window procedure asks the window system for it.
constexpr WPARAM SC_MONITORPOWER = 0xF170;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Window longs.
constexpr int GWL_USERDATA = -21;

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// PeekMessage.
constexpr UINT PM_NOREMOVE = 0x0000;
// Without this flag PeekMessageA copies the message and leaves it at the front of the queue.
constexpr UINT PM_REMOVE = 0x0001;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Virtual keys.
constexpr int VK_ESCAPE = 0x1B;

// Cursors and stock objects: integer resource names, as the platform passes them.
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);
constexpr int BLACK_BRUSH = 4;

ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL UpdateWindow(HWND hwnd);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LONG_PTR GetWindowLongA(HWND hwnd, int index);
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value);
int GetSystemMetrics(int index);
BOOL GetClientRect(HWND hwnd, RECT* rect);

// Pumps events and sources only when the queue is empty, and ignores the window and filter
// arguments. After a call that found nothing, the next pump first lets time pass.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Keeps pumping until a message comes. `msg` must not be null, as its message is read for the
// result.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// Only queues the message; FALSE when `hwnd` is neither null nor a living window. If the window is
// destroyed later, the message is dropped on reaching the front.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Bit 0x8000 is set while the key is down, and bit 1 if it was pressed since the last call, which
// clears that mark. Codes outside 0 to 255 give 0.
short GetAsyncKeyState(int virtualKey);
// Null hides the cursor; the backend is told only when visibility changes. Returns the cursor set
// before.
HCURSOR SetCursor(HCURSOR cursor);
// Compares the pointer, not the text it might point to: IDC_ARROW gives the arrow, other names
// give null.
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HGDIOBJ GetStockObject(int object);
