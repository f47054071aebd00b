#pragma once
// The X server's own view of the screen: the root window's size and the pointer, in pixels,
// through the display connection of Qt's X11 platform.
// Thread contract: user-interface thread only.
#include <optional>

namespace platform {

struct PixelSize {
    int width = 0, height = 0;
};
struct PixelPoint {
    int x = 0, y = 0;
};

// The root window's size; none when Qt does not run on X11.
std::optional<PixelSize> RootWindowSize();
// Where the pointer is on the root window; none when Qt does not run on X11.
std::optional<PixelPoint> PointerOnRoot();
// Moves the pointer to (x, y) of the root window; false when Qt does not run on X11.
bool WarpPointerTo(int x, int y);

}  // namespace platform
