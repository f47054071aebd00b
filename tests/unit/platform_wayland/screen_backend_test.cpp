/*
 * Checks which screen back end is picked from three environment values, each of which may be null:
 * a forced choice, the Wayland display and the session type. The table expects a forced value of
 * exactly "x11" or "portal" to win. Any other forced value, "X11" and the empty string included,
 * is ignored and the rest decide: a non-empty display, then a "wayland" session type, picks the
 * portal, and anything else falls back to X11. Each choice also carries a log line whose wording
 * is checked.
 */
#include "platform/screen/screen_backend.h"

#include <gtest/gtest.h>

namespace {

using platform::ScreenBackend;

TEST(ScreenBackendChoice, ForcedThenWaylandSessionThenX11) {
    struct Case {
        const char* forced;
        const char* waylandDisplay;
        const char* sessionType;
        ScreenBackend backend;
        const char* said;  // part of the log line
    } cases[] = {
        {nullptr, nullptr, nullptr, ScreenBackend::X11, "an X11 session"},
        {nullptr, nullptr, "x11", ScreenBackend::X11, "an X11 session"},
        {nullptr, "", "tty", ScreenBackend::X11, "an X11 session"},
        {nullptr, "wayland-1", nullptr, ScreenBackend::Portal, "WAYLAND_DISPLAY=wayland-1"},
        {nullptr, nullptr, "wayland", ScreenBackend::Portal, "XDG_SESSION_TYPE=wayland"},
        {nullptr, "", "wayland", ScreenBackend::Portal, "XDG_SESSION_TYPE=wayland"},
        {"x11", "wayland-0", "wayland", ScreenBackend::X11, "RZ_SCREEN_BACKEND=x11"},
        {"portal", nullptr, "x11", ScreenBackend::Portal, "RZ_SCREEN_BACKEND=portal"},
        {"", "wayland-0", nullptr, ScreenBackend::Portal, "WAYLAND_DISPLAY=wayland-0"},
        {"X11", "wayland-0", nullptr, ScreenBackend::Portal, "RZ_SCREEN_BACKEND=X11 is neither"},
        {"pipewire", nullptr, nullptr, ScreenBackend::X11, "is neither x11 nor portal, ignored"},
    };
    for (const Case& c : cases) {
        const platform::BackendChoice choice =
            platform::ChooseScreenBackend({c.forced, c.waylandDisplay, c.sessionType});
        // Nulls print as "-", so a failed case names all three of its inputs.
        const std::string what = std::string(c.forced ? c.forced : "-") + " " +
                                 (c.waylandDisplay ? c.waylandDisplay : "-") + " " +
                                 (c.sessionType ? c.sessionType : "-");
        EXPECT_EQ(choice.backend, c.backend) << what;
        EXPECT_NE(choice.line.find(c.said), std::string::npos) << what << ": " << choice.line;
        // rfind from position 0 succeeds only when the line begins with this prefix.
        EXPECT_EQ(choice.line.rfind("Screen back end: ", 0), 0u) << choice.line;
        EXPECT_NE(choice.line.find(c.backend == ScreenBackend::X11 ? "X11" : "ScreenCast portal"),
                  std::string::npos)
            << choice.line;
    }
}

}  // namespace
