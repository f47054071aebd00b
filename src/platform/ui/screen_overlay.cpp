/*
 * Turns a widget into a frameless, always-on-top window that bypasses the window manager, sizes it
 * over given screen pixels, and grabs or releases the keyboard for it. A grab that the server
 * refuses is retried every 20 ms, up to 50 more times (about a second), and the retries stop
 * quietly once the window is destroyed or hidden.
 */
#include "platform/ui/screen_overlay.h"

#include "platform/ui/screen_pixels.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

constexpr int kGrabRetryMs = 20;
constexpr int kGrabAttempts = 50;

void TryGrab(QPointer<QWidget> window, int attemptsLeft) {
    // The QPointer goes null when the widget is destroyed, so a retry still pending after that
    // does nothing.
    if (!window || !window->isVisible()) return;
    window->raise();
    window->activateWindow();
    window->setFocus(Qt::OtherFocusReason);
    QWindow* handle = window->windowHandle();
    if (handle && handle->setKeyboardGrabEnabled(true)) return;
    if (attemptsLeft > 0)
        QTimer::singleShot(kGrabRetryMs, window, [window, attemptsLeft] {
            TryGrab(window, attemptsLeft - 1);
        });
}

}  // namespace

void MakeScreenOverlay(QWidget* window, int width, int height) {
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint);
    window->setFocusPolicy(Qt::StrongFocus);
    // The scale is the one of the screen holding pixel (0, 0).
    CoverScreenPixels(window, width, height);
}

void CoverScreenPixels(QWidget* window, int width, int height) {
    const QRect logical = LogicalCovering({0, 0, width, height}, ScaleAtPixel({0, 0}));
    window->setFixedSize(logical.size());
    window->setGeometry(logical);
}

void TakeKeyboard(QWidget* window) { TryGrab(window, kGrabAttempts); }

void ReleaseKeyboard(QWidget* window) {
    if (QWindow* handle = window ? window->windowHandle() : nullptr)
        handle->setKeyboardGrabEnabled(false);
}

}  // namespace platform
