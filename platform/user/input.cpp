// Keyboard state and the cursor.
#include <array>

#include "platform/backend/Backend.h"
#include "platform/user/internal.h"

struct GdiObjectRecord {
    int kind;
};

namespace {

struct KeyState {
    bool down = false;
    bool pressedSinceQuery = false;
};

std::array<KeyState, 256>& Keys()
{
    static std::array<KeyState, 256> keys;
    return keys;
}

GdiObjectRecord arrowCursor{1};
GdiObjectRecord blackBrush{2};
HCURSOR currentCursor = nullptr;
bool cursorShown = true;

} // namespace

namespace platform::user {

void SetKeyDown(int virtualKey, bool down)
{
    if (virtualKey < 0 || virtualKey > 255)
        return;
    KeyState& key = Keys()[virtualKey];
    key.down = down;
    if (down)
        key.pressedSinceQuery = true;
}

void ResetInput()
{
    Keys() = {};
    currentCursor = nullptr;
    cursorShown = true;
}

} // namespace platform::user

// Non-zero while the key is held, and once after a press that ended before
// this call, so that a tap between two frames is not lost.
short GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    KeyState& key = Keys()[virtualKey];
    short state = key.down ? static_cast<short>(0x8000) : 0;
    if (key.pressedSinceQuery)
        state |= 1;
    key.pressedSinceQuery = false;
    return state;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = currentCursor;
    currentCursor = cursor;
    const bool show = cursor != nullptr;
    if (show != cursorShown) {
        cursorShown = show;
        platform::CurrentBackend().ShowCursor(show);
    }
    return previous;
}

HCURSOR LoadCursorA(HINSTANCE, const char* name)
{
    return name == IDC_ARROW ? &arrowCursor : nullptr;
}

HGDIOBJ GetStockObject(int object)
{
    return object == BLACK_BRUSH ? &blackBrush : nullptr;
}
