// The main window's hot keys and status window: F8, F9 and F10 pressed on the desktop start,
// pause, resume and stop a real recording; the status window is placed by the recorded area and
// counts only the seconds spent recording; the recording host shows the run state on the buttons
// and reaches the Select Area page.
#include "app/hot_keys.h"
#include "app/main_recording_host.h"
#include "app/main_skin_layout.h"
#include "app/rivive_zuzuve_dlg.h"
#include "area/region_dlg.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/paths.h"
#include "platform/ui/dialog_builder.h"
#include "recording/recording_control.h"
#include "recording/recording_messages.h"
#include "recording/show_status_dlg.h"
#include "resources/resource_ids.h"
#include "skin/bmp_button.h"
#include "support/main_window_fixture.h"
#include "support/test_support.h"
#include "support/x11_keys.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <X11/keysym.h>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

using app::CRiviveZuzuveDlg;
using recording::CShowStatusDlg;

// Each test starts from one config: region mode, the area at left 40 and top 60 with 320 and 240
// read as width and height, no sound, no start minimised and no tray icon.
class MainWindowControlTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The hot-key test expects the strip at x 40 + 320/2 - 60 = 140 and y 60 + 240 + 10 = 310,
        // which is how these four figures become a 320 by 240 area.
        WriteConfig("[Area Settings]\nRecordMode=0\nRecordLeft=40\nRecordTop=60\n"
                    "RecordRight=320\nRecordBottom=240\n[Audio Settings]\nRecordAudio=0\n"
                    "[Global Options]\nStartMinimize=0\nTrayIcon=0\n");
    }
    // Builds the window with Make, shows it through the base fixture, and returns the window held
    // in dlg_, which every other helper reaches through.
    CRiviveZuzuveDlg& Show() {
        Make();
        MainWindowTest::Show();
        return *dlg_;
    }
    // The status window is reached through the recording host each time, so dlg_ must already
    // exist when this is called.
    CShowStatusDlg* Status() { return dlg_->RecordingHost()->Status(); }
    // Start and Stop without waits and without a recording thread (it ends at once).
    void WithoutThread() {
        // Reaches through dlg_, so it must follow Show. The starter clears ThreadActive before
        // returning, so Stop finds no thread left to wait for.
        dlg_->Recording()->SetSleep([](unsigned) {});
        dlg_->Recording()->SetThreadStarter(
            [](recording::RecordEnvironment env) { env.job->ThreadActive = 0; });
    }
};

// Show alone creates the strip: it is built hidden, stays on top, has no parent, and its one label
// starts at zero time.
TEST_F(MainWindowControlTest, StatusWindowIsCreatedHiddenWithItsTemplateAndTime) {
    CRiviveZuzuveDlg& dlg = Show();
    CShowStatusDlg* status = Status();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(dlg.StatusWindow(), status);
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(status->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(status->parentWidget(), nullptr);  // stays up while the main window is minimised
    auto* label = status->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "00:00:00");
}

// The expected rectangles depend on the screen size, so the test runs only on a 1920 x 1080
// primary screen.
TEST_F(MainWindowControlTest, StatusWindowIsPlacedBelowTheAreaOrAboveItAtTheScreenBottom) {
    if (QGuiApplication::primaryScreen()->size() != QSize(1920, 1080))
        GTEST_SKIP() << "placement figures are for a 1920 x 1080 screen";
    CRiviveZuzuveDlg& dlg = Show();
    WithoutThread();
    // The strip is 120 x 25, centred under the area and 10 below it. For "region", 40 + 320/2 - 60
    // = 140 and 100 + 200 + 10 = 310. If the area reaches the screen bottom, the strip goes 35
    // above its top: 900 + 200 = 1100 > 1080 gives 900 - 35 = 865. In "no room below", 0 + 50 - 60
    // = -10 is kept on screen at 0. Full screen centres at 960 - 60 = 900 and lands at -35.
    struct Case {
        const char* name;
        int mode, left, top, width, height;
        QRect expected;
    } cases[] = {
        {"full screen", 1, 0, 0, 0, 0, QRect(900, -35, 120, 25)},
        {"region", 0, 40, 100, 320, 200, QRect(140, 310, 120, 25)},
        {"region near the bottom", 0, 0, 900, 301, 200, QRect(90, 865, 120, 25)},
        {"no room below: above, on the screen", 0, 0, 870, 100, 200, QRect(0, 835, 120, 25)},
        {"a region of the whole screen: above it, off the screen", 0, 0, 0, 1920, 1080, QRect(900, -35, 120, 25)},
    };
    // Every case runs a whole Start and Stop on one window, so each Stop must hide the strip and
    // stop its timer before the next case starts.
    for (const Case& c : cases) {
        dlg.Settings().RecordMode = c.mode;
        // Start reads the Select Area page's boxes, written here as an overlay writes them
        // (unclamped: the area may reach past the screen).
        auto* page = qobject_cast<area::CRegionDlg*>(dlg.Page(0));
        ASSERT_NE(page, nullptr);
        page->RegionOverlayOpen = 1;
        page->WriteBoxes({c.left, c.top, c.width, c.height});
        // Cleared before Start, so the page is back in its ordinary state when Start reads the
        // boxes.
        page->RegionOverlayOpen = 0;
        dlg.RunCommand(app::IDC_START);
        ASSERT_EQ(dlg.Flags().IsRecording, 1) << c.name;
        EXPECT_EQ(Status()->geometry(), c.expected) << c.name;
        EXPECT_TRUE(Status()->isVisible()) << c.name;
        EXPECT_TRUE(Status()->TimerRunning(recording::kStatusTimerId)) << c.name;
        dlg.RunCommand(app::IDC_STOP);
        EXPECT_FALSE(Status()->isVisible()) << c.name;
        EXPECT_FALSE(Status()->TimerRunning(recording::kStatusTimerId)) << c.name;
    }
}

// The host shows each run state on Start, Pause and Stop whatever was shown before, reads the
// boxes as typed, and turns the Select Area page's controls off and on in their two groups (the
// up-down buttons following their boxes).
TEST_F(MainWindowControlTest, TheHostShowsTheRunStateAndReachesTheAreaPage) {
    CRiviveZuzuveDlg& dlg = Show();
    app::MainRecordingHost& host = *dlg.RecordingHost();
    // Gives one character per button, in Start, Pause, Stop order. For example, "011" means Start
    // is off while Pause and Stop are on.
    auto buttons = [&] {  // Start, Pause, Stop
        std::string shown;
        for (int id : {app::IDC_START, app::IDC_PAUSE, app::IDC_STOP})
            shown += dlg.Control(id)->isEnabled() ? '1' : '0';
        return shown;
    };
    EXPECT_EQ(buttons(), "100") << "a new window is idle";
    using recording::RunState;
    // Idle offers only Start. Recording offers Pause and Stop. Paused offers Start, which resumes,
    // and Stop.
    const struct {
        RunState state;
        const char* name;
        const char* buttons;
    } states[] = {{RunState::Idle, "idle", "100"},
                  {RunState::Recording, "recording", "011"},
                  {RunState::Paused, "paused", "101"}};
    // All nine from-to pairs are tried, so a state must set every button itself. For example,
    // Paused after Recording must turn Start back on.
    for (const auto& from : states)
        for (const auto& to : states) {
            host.ShowRunState(from.state);
            host.ShowRunState(to.state);
            EXPECT_EQ(buttons(), to.buttons) << from.name << " to " << to.name;
        }

    auto* page = qobject_cast<area::CRegionDlg*>(dlg.Page(0));
    ASSERT_NE(page, nullptr);
    page->RegionOverlayOpen = 1;  // the page leaves the boxes as written
    // A negative left and a width past the screen are written, then the height box is overwritten
    // with " 40x". TypedArea must return each box's text unparsed and untrimmed, leading space
    // included.
    page->WriteBoxes({-5, 70, 3000, 40});
    page->Edit(area::Box::Height)->setText(" 40x");
    page->RegionOverlayOpen = 0;
    const recording::AreaTexts typed = host.TypedArea();
    EXPECT_EQ(typed.left + "|" + typed.top + "|" + typed.width + "|" + typed.height, "-5|70|3000| 40x");

    using namespace resources::region_page;
    // The three mode choices form one group and the sixteen region controls the other. ModeChoices
    // switches only the first group, and All switches both.
    const int modeChoices[] = {IDC_FULL_SCREEN, IDC_SELECTED_REGION, IDC_MONITOR};
    const int regionControls[] = {IDC_EDIT_LEFT,     IDC_EDIT_TOP,      IDC_EDIT_WIDTH,    IDC_EDIT_HEIGHT,
                                  IDC_SPIN_LEFT,     IDC_SPIN_TOP,      IDC_SPIN_WIDTH,    IDC_SPIN_HEIGHT,
                                  IDC_LABEL_LEFT,    IDC_LABEL_TOP,     IDC_LABEL_WIDTH,   IDC_LABEL_HEIGHT,
                                  IDC_SELECT_WINDOW, IDC_SELECT_REGION, IDC_SHOW_FLASHING, IDC_SHOW_SELECTED};
    // A control missing from the page shows as '?', so the comparison fails instead of
    // dereferencing null.
    auto enabled = [&](const auto& ids) {
        std::string shown;
        for (int id : ids) {
            QWidget* control = platform::GetDlgItem(page, id);
            shown += !control ? '?' : control->isEnabled() ? '1' : '0';
        }
        return shown;
    };
    // Sixteen characters each, one per region control.
    const std::string allOn(std::size(regionControls), '1'), allOff(std::size(regionControls), '0');
    host.EnableAreaControls(recording::AreaControls::All, false);
    EXPECT_EQ(enabled(modeChoices), "000");
    EXPECT_EQ(enabled(regionControls), allOff);
    // Turning on the mode choices alone must leave every region box, spin button, label and select
    // button off.
    host.EnableAreaControls(recording::AreaControls::ModeChoices, true);
    EXPECT_EQ(enabled(modeChoices), "111");
    EXPECT_EQ(enabled(regionControls), allOff) << "the mode choices alone";
    host.EnableAreaControls(recording::AreaControls::All, true);
    EXPECT_EQ(enabled(modeChoices), "111");
    EXPECT_EQ(enabled(regionControls), allOn);
}

// Trace: 3 ticks give 3 s. The 60 ticks while paused are dropped. 59 more give 62 s, which is
// 00:01:02. The second pause loses 10 ticks. One tick after resuming gives 63. Stop then stores 63
// in the job and resets the strip to zero.
TEST_F(MainWindowControlTest, ElapsedTimeLeavesOutPausesAndIsTakenAtStop) {
    CRiviveZuzuveDlg& dlg = Show();
    WithoutThread();
    CShowStatusDlg* status = Status();
    auto tick = [&](int n) {
        // The timer only ticks while it runs.
        for (int i = 0; i < n; ++i)
            if (status->TimerRunning(recording::kStatusTimerId)) status->OnTimer(1);
    };
    dlg.RunCommand(app::IDC_START);
    tick(3);
    dlg.RunCommand(app::IDC_PAUSE);
    EXPECT_EQ(status->StatusPaused, 1);
    tick(60);  // a minute of pause counts nothing
    EXPECT_EQ(status->TimeText(), "00:00:03");
    status->OnPauseButton();  // the strip's Resume
    EXPECT_EQ(dlg.Recording()->Job().Paused, 0);
    EXPECT_EQ(status->StatusPaused, 0);
    tick(59);
    EXPECT_EQ(status->TimeText(), "00:01:02");
    status->OnPauseButton();  // the strip's Pause
    EXPECT_EQ(dlg.Recording()->Job().Paused, 1);
    tick(10);
    // IDC_START on a paused recording resumes it rather than starting another.
    dlg.RunCommand(app::IDC_START);  // the main window's resume
    EXPECT_EQ(status->StatusPaused, 0);
    tick(1);
    // The strip's own Stop ends the recording just as the main window's Stop does.
    status->OnStopButton();
    EXPECT_EQ(dlg.Flags().IsRecording, 0);
    EXPECT_EQ(dlg.Recording()->Job().RecordedSeconds, 63);
    EXPECT_EQ(status->ElapsedSeconds, 0u);
    EXPECT_EQ(status->TimeText(), "00:00:00");
    EXPECT_FALSE(status->isVisible());
}

// F8 both starts and resumes, F9 pauses, and F10 stops. Each step waits, because the key reaches
// the window through the X server and the event loop.
TEST_F(MainWindowControlTest, FunctionKeysStartPauseResumeAndStopARealRecording) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "presses keys on a real display";
    CRiviveZuzuveDlg& dlg = Show();
    int finished = 0;
    // Counts every finish message. A real recording thread runs here, so the single finish is
    // awaited for up to 20 s after Stop.
    dlg.Messages().On(recording::WM_USER_RECORDFINISH, [&](platform::WPARAM, platform::LPARAM) {
        ++finished;
        return 0;
    });
    recording::RecordJob& job = dlg.Recording()->Job();
    CShowStatusDlg* status = Status();

    x11keys::PressChord({XK_F8});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return job.Running == 1; }));
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->geometry(), QRect(40 + 160 - 60, 60 + 240 + 10, 120, 25));

    x11keys::PressChord({XK_F9});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return job.Paused == 1; }));
    EXPECT_EQ(status->StatusPaused, 1);
    EXPECT_FALSE(status->TimerRunning(recording::kStatusTimerId));

    x11keys::PressChord({XK_F8});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return job.Paused == 0; }));
    EXPECT_EQ(status->StatusPaused, 0);
    EXPECT_TRUE(status->TimerRunning(recording::kStatusTimerId));

    x11keys::PressChord({XK_F10});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dlg.Flags().IsRecording == 0; }));
    EXPECT_EQ(job.Running, 0);
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return finished == 1; }, std::chrono::seconds(20)));
}

// dlg_ is built directly and never shown through the fixture. The body runs from a zero-delay
// timer inside exec's modal loop, so the real clicks arrive while exec is running.
TEST_F(MainWindowControlTest, StatusButtonsTakeClicksWhileTheMainWindowRunsModally) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "clicks on a real display";
    dlg_ = std::make_unique<CRiviveZuzuveDlg>();
    CRiviveZuzuveDlg& dlg = *dlg_;
    // These stay -1 if the strip is never exposed, so both expectations then fail instead of
    // passing unchecked.
    int pausedByClick = -1, stoppedByClick = -1;
    QTimer::singleShot(0, [&] {
        WithoutThread();
        dlg.RunCommand(app::IDC_START);
        CShowStatusDlg* status = Status();
        if (QTest::qWaitForWindowExposed(status)) {
            auto clickOn = [](QWidget* button) {
                // The click goes to the button centre in screen coordinates, through the X
                // pointer, not as a Qt event.
                const QPoint centre = button->mapToGlobal(button->rect().center());
                x11keys::ClickAt(centre.x(), centre.y());
            };
            clickOn(status->PauseButton());
            testsupport::WaitUntil([&] { return dlg.Recording()->Job().Paused == 1; });
            pausedByClick = dlg.Recording()->Job().Paused;
            clickOn(status->StopButton());
            testsupport::WaitUntil([&] { return dlg.Flags().IsRecording == 0; });
            stoppedByClick = dlg.Flags().IsRecording == 0 ? 1 : 0;
        }
        // Always run, so exec returns even when the clicks failed and the test cannot hang.
        dlg.RunCommand(app::IDC_STOP);
        dlg.OnCancel();
    });
    dlg.exec();
    EXPECT_EQ(pausedByClick, 1);
    EXPECT_EQ(stoppedByClick, 1);
}

// While the window is open, another X client cannot grab F10. After OnCancel it can grab all three
// keys.
TEST_F(MainWindowControlTest, ClosingTheWindowLetsTheHotKeysGo) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "grabs keys on a real display";
    CRiviveZuzuveDlg& dlg = Show();
    x11keys::OtherClient other;
    EXPECT_FALSE(other.Grab(XK_F10, 0));
    dlg.OnCancel();
    EXPECT_TRUE(other.Grab(XK_F8, 0));
    EXPECT_TRUE(other.Grab(XK_F9, 0));
    EXPECT_TRUE(other.Grab(XK_F10, 0));
}

}  // namespace
