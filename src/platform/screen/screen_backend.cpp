/*
 * Decides between the X11 and portal back ends from three environment variables and builds the log
 * line that explains the choice. ActiveScreenBackend runs that decision once on the real
 * environment and keeps the result.
 */
#include "platform/screen/screen_backend.h"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

// An empty variable counts as unset, like a null one.
bool Set(const char* value) { return value && *value; }

std::string_view Name(ScreenBackend backend) {
    return backend == ScreenBackend::Portal ? "the ScreenCast portal with PipeWire" : "X11";
}

}  // namespace

BackendChoice ChooseScreenBackend(const BackendEnvironment& env) {
    std::string why;
    if (Set(env.forced)) {
        const std::string_view forced = env.forced;
        if (forced == "x11" || forced == "portal") {
            const ScreenBackend backend = forced == "x11" ? ScreenBackend::X11 : ScreenBackend::Portal;
            return {backend, "Screen back end: " + std::string(Name(backend)) +
                                 " (RZ_SCREEN_BACKEND=" + std::string(forced) + ")"};
        }
        // An unknown forced value, say "wayland", is recorded in the reason, and the session
        // checks below decide.
        why = "RZ_SCREEN_BACKEND=" + std::string(forced) + " is neither x11 nor portal, ignored; ";
    }
    ScreenBackend backend = ScreenBackend::X11;
    // WAYLAND_DISPLAY is checked first, so when both are set the log names it.
    if (Set(env.waylandDisplay)) {
        backend = ScreenBackend::Portal;
        why += "a Wayland session (WAYLAND_DISPLAY=" + std::string(env.waylandDisplay) + ")";
    } else if (env.sessionType && std::string_view(env.sessionType) == "wayland") {
        backend = ScreenBackend::Portal;
        why += "a Wayland session (XDG_SESSION_TYPE=wayland)";
    } else {
        why += "an X11 session";
    }
    return {backend, "Screen back end: " + std::string(Name(backend)) + " (" + why + ")"};
}

const BackendChoice& ActiveScreenBackend() {
    static const BackendChoice choice = ChooseScreenBackend(
        {std::getenv("RZ_SCREEN_BACKEND"), std::getenv("WAYLAND_DISPLAY"),
         std::getenv("XDG_SESSION_TYPE")});
    return choice;
}

}  // namespace platform
