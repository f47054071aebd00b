#pragma once
// The real recorder on the Wayland session of scripts/session --wayland: started from a copy of
// its program folder as a user would, driven with xdotool through XWayland, the output seen with
// grim; a native Wayland client (foot) showing moving coloured bands.
#include "support/desktop.h"
#include "support/test_support.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace wayland {

constexpr const char* kMainWindow = "^Velmora Zudodo Raridevi$";
constexpr const char* kMessageBox = "^Rivive Zuzuve$";
constexpr QRect kBandsPlace{40, 40, 480, 360};  // where the bands client is put on the output

class WaylandDesktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Tests that need the portal to cast skip when the session cannot cast.
    void NeedCast();

    // Config.ini of the program folder: the area `area` (Full Screen when `fullScreen`; kept as
    // left, top, width and height), 30 fps
    // AVI without the pointer, saved automatically into Out() and not played.
    void WriteConfig(QRect area, bool fullScreen = false);
    std::string Out() const { return dir_.File("out"); }
    void StartRecorder();
    // Closes the main window through sway, as the user would, and waits for the recorder to end.
    bool QuitRecorder();
    std::string Log() const;
    // Waits until the log written since the last StartRecorder holds `text`.
    bool WaitForLog(const std::string& text, int seconds = 20) const;

    void StartBands();
    // The outputs as the user sees them (`output`: that one alone).
    QImage Grim(const std::string& name, const std::string& output = {});
    // What X itself holds for a window (its contents), for comparing with the output.
    QImage XWindowImage(const std::string& window, const std::string& name);
    // A window's own rectangle on the screen, decorations not included.
    static QRect ClientRect(const std::string& window);
    // Centre of a control of the main window's Select Area page (by id), in screen pixels.
    QPoint PageControl(int id) const;
    void Click(QPoint at);
    void Key(const char* key);
    // Clicks the main window's Start button.
    void ClickStart();
    // Waits for the saved-file message, closes it, and returns the saved AVI (empty: none).
    std::string WaitForSaved();
    // Decodes `avi` to PNGs (rgb24) in a folder of the test's own, cut to `crop` when it is not
    // empty; their paths.
    std::vector<std::string> Frames(const std::string& avi, const std::string& folder,
                                    QRect crop = {});

    testsupport::TempDir dir_;
    QProcess recorder_, bands_;
    std::string main_;
    QRect mainRect_;
    std::size_t logMark_ = 0;  // the log's size when the recorder was last started
};

// The session's portal is the stand-in of tests/support: tests skip elsewhere.
class StandInDesktop : public WaylandDesktop {
protected:
    void SetUp() override;
};

// The picture size of a video's first stream ("WIDTHxHEIGHT"), by ffprobe.
std::string VideoSize(const std::string& path);

// Share of the pixels of `rect` whose colour in `a` (at rect) and `b` (at rect moved by `offset`)
// differ at all.
double Differing(const QImage& a, const QImage& b, QRect rect, QPoint offset = {});

// The session has two monitors (scripts/session --wayland --two-monitors): HEADLESS-1 at 0,0
// and HEADLESS-2 at 1920,0, 1920x1080 each.
bool InTwoMonitorSession();
// Runs the test `name` (Suite.Case) of this program again in a Wayland session of two monitors
// (with the stand-in portal when the session running it has it) and checks that it passed;
// false when it could not run there.
bool RunInTwoMonitorSession(const std::string& name);

// A call of the stand-in portal's steering interface, e.g. StandIn("MoveCursor", {"int32:5", ...});
// its reply as dbus-send prints it.
std::string StandIn(const std::string& method, std::vector<std::string> args = {});

}  // namespace wayland
