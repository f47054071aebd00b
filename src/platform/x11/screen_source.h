#pragma once
// The X11 screen as a ScreenSource, and the standard arrow cursor.
// Thread contract: a ScreenSource is opened, used and destroyed by one thread (it holds that
// thread's own display connection). ArrowCursor() may be called from any thread.
#include "platform/screen/screen_source.h"

#include <memory>
#include <string>

namespace platform {

// The display's screen on a connection of the calling thread's own, or null when there is no
// display. `note` receives one line saying how the screen is read (MIT-SHM, or XGetImage and why);
// `allowShm` false reads with XGetImage only.
std::unique_ptr<ScreenSource> OpenScreenSource(std::string* note = nullptr, bool allowShm = true);

// The standard arrow: the cursor theme's "left_ptr", else a built-in arrow with hotspot (0, 0).
// Loaded once.
const CursorImage& ArrowCursor();
CursorImage BuiltInArrow();

}  // namespace platform
