// Global hot keys through the stand-in portal's GlobalShortcuts: an activation reaches the
// recording control while another window has the focus, and what the desktop gave (or would
// not give) is what the Options dialog shows.
#include "app/hot_keys.h"
#include "app/options_dlg.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/messages.h"
#include "platform/ui/dialog_builder.h"
#include "resources/resource_ids.h"
#include "wayland/recorder/wayland_desktop.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>

namespace wayland {
namespace {

class StandInShortcuts : public WaylandDesktop {
protected:
    void SetUp() override {
        WaylandDesktop::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("RZ_STANDIN_PORTAL"))
            GTEST_SKIP() << "needs the stand-in portal: scripts/session --wayland --standin-portal";
    }
};

TEST_F(StandInShortcuts, ActivationsStartPauseAndStopARecordingWhileAnotherWindowHasTheFocus) {
    WriteConfig(QRect(300, 200, 401, 201));
    StartRecorder();
    ASSERT_TRUE(WaitForLog("Hot keys: bound through the desktop portal")) << Log();
    const std::string calls = StandIn("Calls");
    for (const char* wish : {"start-recording description=Start recording preferred_trigger=F8",
                             "pause-recording description=Pause or resume recording preferred_trigger=F9",
                             "stop-recording description=Stop recording preferred_trigger=F10"})
        EXPECT_NE(calls.find(wish), std::string::npos) << calls;
    StartBands();  // a native client takes the focus

    // One second recorded, two paused: the file holds about one.
    StandIn("Activate", {"string:start-recording"});
    ASSERT_TRUE(WaitForLog("Start Record")) << Log();
    QThread::msleep(1000);
    StandIn("Activate", {"string:pause-recording"});
    QThread::msleep(2000);
    StandIn("Activate", {"string:stop-recording"});
    const std::string avi = WaitForSaved();
    ASSERT_FALSE(avi.empty()) << Log();
    const std::size_t frames = Frames(avi, "frames").size();
    EXPECT_GE(frames, 15u);
    EXPECT_LE(frames, 60u) << "the pause did not hold the recording";
}

// In the test's own process: the keys bound through the portal as the main window binds them,
// one refused; the Options dialog shows the desktop's keys, the refusal, and asks again.
TEST_F(StandInShortcuts, TheOptionsDialogShowsWhatTheDesktopGaveAndAsksAgain) {
    ASSERT_TRUE(platform::wayland::PortalOffersShortcuts());
    StandIn("RefuseShortcut", {"string:pause-recording"});
    platform::wayland::PortalHotKeys& portal = platform::wayland::PortalShortcutService();
    platform::MessageWindow window;
    settings::RecordSettings settings;
    settings.StartHotkey = 119;
    settings.PauseHotkey = 120;
    settings.StopHotkey = 121;
    settings.StopCtrl = 1;
    EXPECT_EQ(app::RegisterHotKeys(portal, window.Handle(), settings), 3);
    auto settle = [&] {
        return testsupport::WaitUntil([&] {
            QCoreApplication::processEvents();
            return !portal.Binding();
        }, std::chrono::seconds(10));
    };
    ASSERT_TRUE(settle());
    EXPECT_NE(StandIn("Calls").find("stop-recording description=Stop recording preferred_trigger=CTRL+F10"),
              std::string::npos);

    settings::RecordSettings options;
    app::COptionsDlg dialog(options, portal, window.Handle());
    dialog.OnInitDialog();
    using namespace resources::options_dialog;
    auto text = [&](int id) {
        auto* label = qobject_cast<QLabel*>(platform::GetDlgItem(&dialog, id));
        return label ? label->text().toStdString() : std::string("<no label>");
    };
    const std::string given = GetText("Option", "ShortcutGiven");
    EXPECT_EQ(text(IDC_START_GIVEN), given + "Press F8");
    EXPECT_EQ(text(IDC_PAUSE_GIVEN), GetText("Option", "ShortcutNotGiven"));
    EXPECT_EQ(text(IDC_STOP_GIVEN), given + "Press CTRL+F10");

    // Asked again, the desktop (which refused once) gives it.
    const std::size_t before = StandIn("Calls").size();
    auto* again = qobject_cast<QAbstractButton*>(platform::GetDlgItem(&dialog, IDC_SHORTCUTS_ASK_AGAIN));
    ASSERT_NE(again, nullptr);
    again->click();
    EXPECT_EQ(text(IDC_START_GIVEN), GetText("Option", "ShortcutAsking"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(text(IDC_START_GIVEN), given + "Press F8");
    EXPECT_EQ(text(IDC_PAUSE_GIVEN), given + "Press F9");
    const std::string later = StandIn("Calls").substr(before);
    EXPECT_NE(later.find("BindShortcuts pause-recording"), std::string::npos) << later;
}

}  // namespace
}  // namespace wayland
