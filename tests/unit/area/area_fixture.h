/*
 * Builds a Select Area page over a fake desktop, with a message window on a plain widget standing
 * in for the main window and recording the frame flashes it receives. SetUp loads the English
 * catalogue, adds the area status line to the main widget, registers the flash handler and seeds a
 * record area of 100,100 to 800,600. Tests adjust settings_, monitors_ and mainMonitor_ and then
 * call MakePage, which hands the page a new desktop, keeps a raw pointer to it and clears the
 * flashes recorded so far. Boxes() reads the four edit boxes back as text for comparison.
 */
#pragma once
// A Select Area page over a stand-in desktop and a stand-in main window that records the frame
// messages it is sent.
#include "area/area_desktop.h"
#include "area/region_dlg.h"
#include "area/show_selected_area.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/messages.h"
#include "platform/ui/dialog_builder.h"
#include "recording/recording_host.h"
#include "recording/recording_messages.h"
#include "resources/resource_ids.h"
#include "settings/record_settings.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace areatest {

// A desktop with a flat picture, a settable window list and monitors, recording pointer moves and
// snapshot counts instead of touching the screen.
class FakeDesktop : public area::AreaDesktop {
public:
    // The picture is sized from these in the constructor, so changing them later leaves the
    // snapshot's size unchanged.
    int width = 1920, height = 1080;
    QImage picture;
    std::vector<area::GridWindow> windows;
    std::vector<QPoint> pointerMoves;
    // Incremented on each Snapshot() call, letting tests see how often the screen was grabbed.
    int snapshots = 0;

    FakeDesktop() {
        picture = QImage(width, height, QImage::Format_RGB32);
        picture.fill(qRgb(10, 20, 30));
    }
    int ScreenWidth() override { return width; }
    int ScreenHeight() override { return height; }
    QImage Snapshot() override {
        ++snapshots;
        return picture;
    }
    std::vector<area::GridWindow> TopLevelWindows() override { return windows; }
    void MovePointer(int x, int y) override { pointerMoves.push_back({x, y}); }
    // Returns at once, so no test waits for the screen to settle.
    void Settle(int) override {}
    std::vector<recording::Monitor> monitors;
    std::string mainMonitor;
    std::vector<recording::Monitor> Monitors() override { return monitors; }
    // Ignores the widget and returns the one configured name.
    std::string MonitorOf(const QWidget*) override { return mainMonitor; }
};

// Sends a mouse event as the window system would, at screen = window coordinates.
inline void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                  Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), QPointF(at), button, buttons, modifiers);
    // Delivered synchronously, so the handler has run when this returns.
    QApplication::sendEvent(w, &event);
}

inline void Key(QWidget* w, int key) {
    // Only a press is sent; no release follows.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class AreaPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded from the build's binary folder so the page's texts resolve.
        LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
        SelectLanguage("English");
        area::ShowSelectedArea = 1;
        statusLine_ = new QLabel(&main_);
        platform::SetControlId(statusLine_, resources::main_window::IDC_AREA_LINE);
        messages_.On(recording::WM_USER_FLASHFRAME, [this](platform::WPARAM w, platform::LPARAM) {
            flashes_.push_back(static_cast<int>(w));
            return 0;
        });
        // A cancelled selection is expected to leave the boxes reading "100","100","800","600".
        settings_.RecordLeft = 100;
        settings_.RecordTop = 100;
        settings_.RecordRight = 800;
        settings_.RecordBottom = 600;
    }
    // Restores the global ShowSelectedArea for later tests.
    void TearDown() override { area::ShowSelectedArea = 1; }

    area::CRegionDlg& MakePage() {
        auto desktop = std::make_unique<FakeDesktop>();
        // Pointer kept before the move; it stays valid only while page_ owns the desktop.
        desktop_ = desktop.get();
        // Copied now, so changing monitors_ after MakePage does not reach this page.
        desktop->monitors = monitors_;
        desktop->mainMonitor = mainMonitor_;
        page_ = std::make_unique<area::CRegionDlg>(settings_, messages_.Handle(), std::move(desktop));
        // Drops flashes sent while the page was built.
        flashes_.clear();
        return *page_;
    }
    QString BoxText(area::Box box) const { return page_->Edit(box)->text(); }
    std::vector<QString> Boxes() const {
        // Order is Left, Top, Width, Height, matching the expected vectors in the tests.
        return {BoxText(area::Box::Left), BoxText(area::Box::Top), BoxText(area::Box::Width),
                BoxText(area::Box::Height)};
    }
    QWidget* Control(int id) const { return platform::GetDlgItem(page_.get(), id); }

    // Declared before messages_, which is built with its address; members are built in declaration
    // order.
    QWidget main_;
    platform::MessageWindow messages_{&main_};
    QLabel* statusLine_ = nullptr;
    std::vector<int> flashes_;
    settings::RecordSettings settings_;
    FakeDesktop* desktop_ = nullptr;
    std::vector<recording::Monitor> monitors_;  // given to the page's desktop
    std::string mainMonitor_;
    // Declared last, so it is destroyed first, while the settings and message window it was given
    // still exist.
    std::unique_ptr<area::CRegionDlg> page_;
};

}  // namespace areatest
