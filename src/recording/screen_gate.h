#pragma once
// The screen back end as the recording start sees it. On the portal back end (a Wayland
// session) the desktop's screen cast must be open before a recording starts, the recording
// thread reads the cast, and the cursor comes embedded in the picture unless the desktop sends it
// as metadata.
// Thread contract: `prepare` runs on the user-interface thread (it may wait for the desktop's
// chooser while the windows keep working); `open` runs on the recording thread.
#include "platform/screen/screen_source.h"

#include <functional>
#include <memory>
#include <string>

namespace recording {

struct ScreenGate {
    // True when the screen, once prepared, shows the desktop's own cursor: no pointer, halo or
    // click marks are drawn. Null function: never.
    std::function<bool()> castEmbedsCursor;
    // Readies the screen for a recording of the area (left, top, width, height) at `frameRate`,
    // with the desktop's pointer in the picture or not (`pointer`) where the recorder cannot draw
    // it itself; null when it is ready, else the MsgBox key of the message saying what failed and
    // what to do. Null function: always ready.
    std::function<const char*(int frameRate, int left, int top, int width, int height, bool pointer)> prepare;
    // Opens the screen on the recording thread; null function: the X display.
    std::function<std::unique_ptr<platform::ScreenSource>(std::string* note)> open;
};

// The gate of the back end this run uses.
ScreenGate ActiveScreenGate();

}  // namespace recording
