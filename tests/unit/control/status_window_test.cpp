// The recording status window: its time text, its Pause/Resume toggle with strip and tip, and
// its Stop button.
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/paths.h"
#include "recording/show_status_dlg.h"
#include "skin/bitmap_utils.h"
#include "skin/bmp_button.h"
#include "support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <gtest/gtest.h>

using recording::CShowStatusDlg;

namespace {

class StatusWindowTest : public ::testing::Test {
protected:
    // The dialog's buttons load their strips from "skins" under the program folder, so a link to
    // the built skins is made there when none exists.
    void SetUp() override {
        LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
        SelectLanguage("English");
        const QString skins = QString::fromStdString(platform::GetProgramFolder() + "skins");
        if (!QFileInfo::exists(skins)) QFile::link(RZ_BIN_DIR "/skins", skins);
        dlg = std::make_unique<CShowStatusDlg>();
        // The three callbacks record pause, resume and stop on the main window. The stop callback
        // also records whether the dialog was still visible, which lets the Stop test check the
        // order of hiding and calling.
        dlg->SetMainActions({[this] { actions += "pause "; }, [this] { actions += "resume "; },
                             [this] { actions += dlg->isVisible() ? "stop(shown) " : "stop "; }});
    }

    std::string Label() const {
        auto* label = dlg->findChild<QLabel*>();
        // Text of the first QLabel child, or an empty string when there is none.
        return label ? label->text().toStdString() : "";
    }

    // The pixels of a button inside its shape (the rest shows what lies behind it).
    static QImage Drawn(QWidget* w) {
        // Converting both grabs to one format lets images of different buttons be compared pixel
        // by pixel. Pixels outside a non-empty mask are set to 0; with no mask the whole grab is
        // kept.
        QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRegion shape = w->mask();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!shape.isEmpty() && !shape.contains(QPoint(x, y))) image.setPixel(x, y, 0);
        return image;
    }
    // A button drawn from the named strip.
    QImage DrawnFrom(const char* strip) const {
        // A separate button given the named strip and the pause button's size, so its drawing is
        // what the pause button should show with that strip.
        skin::CBmpButton reference;
        reference.SetStrip(skin::LoadImageFile(platform::GetProgramFolder() + "skins/" + strip));
        reference.resize(dlg->PauseButton()->size());
        return Drawn(&reference);
    }

    std::string TipOfPause() const {
        QWidget* button = dlg->PauseButton();
        // A tool-tip help event at (5, 5) makes the button show its tip. Hiding the tip afterwards
        // keeps the next read from seeing the old one.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &help);
        const std::string text = QToolTip::text().toStdString();
        QToolTip::hideText();
        return text;
    }

    std::unique_ptr<CShowStatusDlg> dlg;
    std::string actions;
};

// The text wraps at 86400 s. 90061 is one day plus 3661 s, which gives 01:01:01. 4294967296 leaves
// 23296 after whole days, which is 6 h 28 min 16 s, so the full 64-bit count is used.
TEST(ElapsedText, HoursMinutesSecondsWrappingAtADay) {
    struct Case {
        std::uint64_t seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"},      {59, "00:00:59"},     {60, "00:01:00"},
                 {3599, "00:59:59"},   {3600, "01:00:00"},   {86399, "23:59:59"},
                 {86400, "00:00:00"},  {90061, "01:01:01"},  {4294967296ull, "06:28:16"}};
    for (const Case& c : cases) EXPECT_EQ(recording::FormatElapsed(c.seconds), c.text) << c.seconds;
}

TEST_F(StatusWindowTest, EveryTickAddsASecondToTheCountAndTheDisplay) {
    EXPECT_EQ(Label(), "00:00:00");
    // 61 ticks on a fresh dialog make 61 s, shown as 00:01:01.
    for (int i = 0; i < 61; ++i) dlg->OnTimer(1);
    EXPECT_EQ(dlg->ElapsedSeconds, 61u);
    EXPECT_EQ(Label(), "00:01:01");
    dlg->ElapsedSeconds = 86399;
    dlg->OnTimer(7);  // any timer id counts
    EXPECT_EQ(dlg->ElapsedSeconds, 86400u);  // the count goes on past a day
    // The label wraps at a day while the count keeps growing.
    EXPECT_EQ(Label(), "00:00:00");
    // ResetElapsed clears both the count and the label.
    dlg->ResetElapsed();
    EXPECT_EQ(dlg->ElapsedSeconds, 0u);
    EXPECT_EQ(Label(), "00:00:00");
    EXPECT_EQ(dlg->TimeText(), "00:00:00");
}

TEST_F(StatusWindowTest, TheTextAfterSoManyTicksFromAFreshStart) {
    struct Case {
        int ticks;
        const char* text;
    } cases[] = {{59, "00:00:59"}, {60, "00:01:00"}, {3600, "01:00:00"}, {86400, "00:00:00"}};
    for (const Case& c : cases) {
        // Reset before each row, because all rows share one dialog.
        dlg->ResetElapsed();
        for (int i = 0; i < c.ticks; ++i) dlg->OnTimer(1);
        EXPECT_EQ(Label(), c.text) << c.ticks;
        EXPECT_EQ(dlg->ElapsedSeconds, static_cast<std::uint64_t>(c.ticks));
    }
}

TEST_F(StatusWindowTest, TimersStartAndStopById) {
    EXPECT_FALSE(dlg->TimerRunning(1));
    dlg->SetTimer(1, 1000);
    EXPECT_TRUE(dlg->TimerRunning(1));
    // Killing an id that never ran leaves timer 1 running.
    dlg->KillTimer(2);
    EXPECT_TRUE(dlg->TimerRunning(1));
    dlg->KillTimer(1);
    EXPECT_FALSE(dlg->TimerRunning(1));
}

TEST_F(StatusWindowTest, PauseButtonTogglesPauseAndResumeWithItsStripAndTip) {
    const QImage pauseLook = DrawnFrom("showstatus_pause.bmp");
    const QImage resumeLook = DrawnFrom("showstatus_start.bmp");
    // If the two strips drew alike, the look checks below could not tell paused from running.
    ASSERT_NE(pauseLook, resumeLook);
    // Right after creation the tip is the StartTip text.
    EXPECT_EQ(dlg->StatusPaused, 0);
    EXPECT_EQ(Drawn(dlg->PauseButton()), pauseLook);
    EXPECT_EQ(TipOfPause(), GetText("StatusInfo", "StartTip"));

    // Each press calls the main window's pause or resume in turn. While paused the button shows
    // the start strip; the tip reads StartTip after a pause and PauseTip after a resume.
    struct Step {
        const char* actions;
        int paused;
        const QImage* look;
        const char* tip;
    } steps[] = {{"pause ", 1, &resumeLook, "StartTip"},
                 {"pause resume ", 0, &pauseLook, "PauseTip"},
                 {"pause resume pause ", 1, &resumeLook, "StartTip"}};
    for (const Step& s : steps) {
        dlg->OnPauseButton();
        EXPECT_EQ(actions, s.actions);
        EXPECT_EQ(dlg->StatusPaused, s.paused);
        EXPECT_EQ(Drawn(dlg->PauseButton()), *s.look) << s.actions;
        EXPECT_EQ(TipOfPause(), GetText("StatusInfo", s.tip)) << s.actions;
    }
}

// SetPausedLook serves a pause made in the main window: it sets the flag and the strip, keeps
// whatever tip the button has, and calls nothing back.
TEST_F(StatusWindowTest, MainWindowsOwnPauseChangesFlagAndStripButNotTheTip) {
    dlg->OnPauseButton();  // tip now StartTip
    dlg->OnPauseButton();  // tip now PauseTip
    dlg->SetPausedLook(true);
    EXPECT_EQ(dlg->StatusPaused, 1);
    EXPECT_EQ(Drawn(dlg->PauseButton()), DrawnFrom("showstatus_start.bmp"));
    EXPECT_EQ(TipOfPause(), GetText("StatusInfo", "PauseTip"));
    dlg->SetPausedLook(false);
    EXPECT_EQ(dlg->StatusPaused, 0);
    EXPECT_EQ(Drawn(dlg->PauseButton()), DrawnFrom("showstatus_pause.bmp"));
    EXPECT_EQ(TipOfPause(), GetText("StatusInfo", "PauseTip"));
    EXPECT_EQ(actions, "pause resume ");  // the main window is not called back
}

// The stop callback records "stop " rather than "stop(shown) ", so the dialog hid itself before
// the main window was told to stop.
TEST_F(StatusWindowTest, StopButtonHidesTheWindowBeforeTheMainWindowStops) {
    dlg->show();
    dlg->OnStopButton();
    EXPECT_EQ(actions, "stop ");
    EXPECT_FALSE(dlg->isVisible());
}

}  // namespace

// With a time set the strip counts down what is left of it; paused time (no ticks) is not taken
// off, and the count never shows less than nothing.
TEST_F(StatusWindowTest, WithATimeSetTheTimeLeftIsShown) {
    // A countdown of 3605 with nothing elapsed shows -1:00:05; six ticks leave 3599, shown as
    // -0:59:59.
    dlg->SetCountdown(3605);
    EXPECT_EQ(Label(), "-1:00:05");
    for (int i = 0; i < 6; ++i) dlg->OnTimer(1);
    EXPECT_EQ(Label(), "-0:59:59");
    // At 4001 elapsed seconds the set time of 3605 is already passed, and the text stays at
    // -0:00:00.
    dlg->ElapsedSeconds = 4000;
    dlg->OnTimer(1);
    EXPECT_EQ(Label(), "-0:00:00");
    // SetCountdown(0) turns the countdown off, and the label goes back to the elapsed time: 4001
    // s, shown as 01:06:41.
    dlg->SetCountdown(0);
    EXPECT_EQ(Label(), "01:06:41");
    // The time left is not wrapped at a day: 360000 s shows as 100 hours.
    EXPECT_EQ(recording::FormatTimeLeft(360000, 0), "-100:00:00");
}
