#pragma once
// The screen back end of this run (the X11 screen, or the desktop's ScreenCast portal with
// PipeWire), chosen once from the environment (screen_backend.h). It is the one place that knows
// which one runs: the rest of the recorder asks it what the screen offers.
// Thread contract: Display() makes the back end at its first call (on the user-interface thread)
// and it lives as long as the process; its calls run on the user-interface thread, except
// ReadsACast, which any thread may ask.
#include "platform/screen/hot_keys.h"
#include "platform/screen/screen_source.h"

#include <memory>

namespace platform {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // The screen is a cast the desktop gives once the user allows it, opened before a recording.
    virtual bool ReadsACast() const = 0;
    // A source for a still picture of the whole screen (on the cast, opened here if need be);
    // null when none can be had.
    virtual std::unique_ptr<ScreenSource> OpenForSnapshot() = 0;
    // Before a monitor area (the full screen, a region) is chosen: the screen read is a monitor's.
    virtual void PrepareMonitorArea() = 0;
    // Windows are picked in the desktop's own dialog, not in the recorder's picker.
    virtual bool DesktopPicksWindows() const = 0;
    // Clicks anywhere on the desktop can be seen (for click marks).
    virtual bool SeesClicks() const = 0;
    // The desktop draws the pointer into the picture and does not say where it is (no halo).
    virtual bool DesktopDrawsPointer() const = 0;
    // The hot keys: the desktop's portal where it binds them, else grabs on the X display.
    virtual HotKeys& HotKeyService() = 0;
    // The hot keys are X11 grabs on a Wayland session: they reach the recorder only while one of
    // the desktop's X11 windows has the focus.
    virtual bool HotKeysOnlyInX11Windows() = 0;
};

DisplayBackend& Display();

}  // namespace platform
