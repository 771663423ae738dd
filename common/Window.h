// One top-level window whose messages reach a virtual window procedure, and
// the message loop that never waits for them.
#pragma once

#include "platform/user.h"

class Window {
public:
    Window();
    virtual ~Window();
    virtual bool OnCreated();
    virtual void Tick();
    virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnLoopEnd();

    bool Create(HINSTANCE hinstance, int cmdShow, const char* className, const char* title, int fullScreen, int width,
                int height);
    int Run();

    static LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd;
    HINSTANCE hinstance;
    BYTE active;
};
