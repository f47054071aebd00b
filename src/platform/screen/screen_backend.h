#pragma once
// Which screen back end this run uses: the X11 screen, or the desktop's ScreenCast portal with
// PipeWire (a Wayland session, where X11 sees only the XWayland windows). DisplayBackend
// (display_backend.h) is what the rest of the recorder asks.
// Thread contract: ChooseScreenBackend is pure; ActiveScreenBackend() reads the environment once
// (the first call) and may then be called from any thread.
#include <string>

namespace platform {

enum class ScreenBackend { X11, Portal };

// The variables the choice depends on (null: not set).
struct BackendEnvironment {
    const char* forced = nullptr;          // RZ_SCREEN_BACKEND: "x11" or "portal"
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
    const char* sessionType = nullptr;     // XDG_SESSION_TYPE
};

struct BackendChoice {
    ScreenBackend backend = ScreenBackend::X11;
    std::string line;  // the log line naming the back end and why
};

// A forced back end wins (an unknown value is named and ignored); else a Wayland session
// (WAYLAND_DISPLAY not empty, or XDG_SESSION_TYPE "wayland") uses the portal, anything else X11.
BackendChoice ChooseScreenBackend(const BackendEnvironment& env);

// The choice for this process, made from its environment at the first call.
const BackendChoice& ActiveScreenBackend();

}  // namespace platform
