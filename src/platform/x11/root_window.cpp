/*
 * Asks the X server for the root window's current size and the pointer position, and moves the
 * pointer. All three go through Qt's own X11 display connection and give nothing when Qt runs on
 * another platform.
 */
#include "platform/x11/root_window.h"

#include <QGuiApplication>
#include <X11/Xlib.h>

namespace platform {

namespace {

Display* QtDisplay() {
    // There is no interface before the application object exists or when Qt's platform is not X11;
    // both cases give a null display.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

}  // namespace

std::optional<PixelSize> RootWindowSize() {
    Display* display = QtDisplay();
    if (!display) return std::nullopt;
    // Asked of the server: the size Xlib keeps from the connection's start goes stale when RandR
    // resizes the screen.
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;
    return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PixelPoint> PointerOnRoot() {
    Display* display = QtDisplay();
    if (!display) return std::nullopt;
    ::Window root = 0, child = 0;
    int x = 0, y = 0, childX = 0, childY = 0;
    unsigned mask = 0;
    // Xlib returns False when the pointer is on another screen of the display; that is reported as
    // no position.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &childX, &childY, &mask))
        return std::nullopt;
    return PixelPoint{x, y};
}

bool WarpPointerTo(int x, int y) {
    Display* display = QtDisplay();
    if (!display) return false;
    // A source window of None moves the pointer whatever window it is in, to absolute root
    // coordinates.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    // Xlib buffers requests, so this sends the move to the server before returning.
    XFlush(display);
    return true;
}

}  // namespace platform
