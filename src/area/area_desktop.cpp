/*
 * Implements the area-choosing desktop with the platform layer and Qt. Sizes and snapshots come
 * from the platform's pixel helpers, windows from the X11 window stack, and monitors from Qt's
 * screen list converted to screen pixels. SystemAreaDesktop makes a new instance on each call, and
 * the caller owns it.
 */
#include "area/area_desktop.h"

#include "platform/ui/screen_pixels.h"
#include "platform/screen/screen_snapshot.h"
#include "platform/x11/window_stack.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace area {

namespace {

class SystemDesktop final : public AreaDesktop {
public:
    int ScreenWidth() override { return platform::DesktopPixelSize().width(); }
    int ScreenHeight() override { return platform::DesktopPixelSize().height(); }

    QImage Snapshot() override {
        const QSize size = platform::DesktopPixelSize();
        return platform::SnapshotScreen(size.width(), size.height());
    }

    std::vector<GridWindow> TopLevelWindows() override {
        // Every window of this process that has a native window, shown or hidden: a window just
        // hidden may still be on the server's screen, and the overlays never offer our own.
        std::vector<std::uint64_t> own;
        // The process's own top-level widgets that already have a native window are collected by
        // native id and passed to the window query as the ones to leave out.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->testAttribute(Qt::WA_WState_Created) && w->internalWinId())
                own.push_back(static_cast<std::uint64_t>(w->internalWinId()));
        std::vector<GridWindow> windows;
        for (const platform::StackedWindow& s : platform::QueryTopLevelWindows(own))
            windows.push_back({s.id, s.rect});
        return windows;
    }

    std::vector<recording::Monitor> Monitors() override {
        std::vector<recording::Monitor> monitors;
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect g = platform::ScreenPixelGeometry(screen);
            // Each monitor is named by Qt's screen name and placed by its geometry in screen
            // pixels, not in Qt's scaled units.
            monitors.push_back({screen->name().toStdString(), {g.x(), g.y(), g.width(), g.height()}});
        }
        return monitors;
    }

    std::string MonitorOf(const QWidget* widget) override {
        QScreen* screen = widget ? widget->screen() : nullptr;
        // A null widget, or one that Qt has not placed on a screen, gives an empty name.
        return screen ? screen->name().toStdString() : std::string();
    }

    void MovePointer(int x, int y) override { platform::MovePointerToPixel({x, y}); }

    // A local event loop runs until the single-shot timer quits it, so paints and other queued
    // events are processed during the pause. User input is held back, so clicks and keys made
    // meanwhile are not handled during the wait.
    void Settle(int ms) override {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
};

}  // namespace

std::unique_ptr<AreaDesktop> SystemAreaDesktop() { return std::make_unique<SystemDesktop>(); }

}  // namespace area
