// Global hot keys through the stand-in portal's GlobalShortcuts: an activation reaches the
// recording control while another window has the focus, and what the desktop gave (or would
// not give) is what the Options dialog shows, and what its message after OK says.
#include "app/hot_keys.h"
#include "app/options_dlg.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/messages.h"
#include "platform/ui/dialog_builder.h"
#include "resources/resource_ids.h"
#include "wayland/recorder/wayland_desktop.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>

namespace wayland {
namespace {

class StandInShortcuts : public StandInDesktop {
protected:
    // The keys of `settings` bound through the portal as the main window binds them; false when
    // the desktop did not answer in time.
    static bool RegisterAndSettle(platform::wayland::PortalHotKeys& portal, platform::WindowHandle window,
                                  const settings::RecordSettings& settings, int* registered = nullptr) {
        const int count = app::RegisterHotKeys(portal, window, settings);
        if (registered) *registered = count;
        return Settle(portal);
    }
    static bool Settle(platform::wayland::PortalHotKeys& portal) {
        return testsupport::WaitUntil([&] {
            QCoreApplication::processEvents();
            return !portal.Binding();
        }, std::chrono::seconds(10));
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
    int registered = 0;
    ASSERT_TRUE(RegisterAndSettle(portal, window.Handle(), settings, &registered));
    EXPECT_EQ(registered, 4) << "start, pause, stop and save replay";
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
    ASSERT_TRUE(Settle(portal));
    EXPECT_EQ(text(IDC_START_GIVEN), given + "Press F8");
    EXPECT_EQ(text(IDC_PAUSE_GIVEN), given + "Press F9");
    const std::string later = StandIn("Calls").substr(before);
    EXPECT_NE(later.find("BindShortcuts pause-recording"), std::string::npos) << later;
}


// Three keys changed in the Options dialog: the desktop gives Start other keys, refuses Pause and
// gives Stop as asked. Each row's message says what became of it, once the desktop has answered;
// only Stop's says it succeeded.
TEST_F(StandInShortcuts, TheOptionsMessageSaysWhatEachKeyBecame) {
    ASSERT_TRUE(platform::wayland::PortalOffersShortcuts());
    platform::wayland::PortalHotKeys& portal = platform::wayland::PortalShortcutService();
    platform::MessageWindow window;
    settings::RecordSettings settings;
    settings.StartHotkey = 119;
    settings.PauseHotkey = 120;
    settings.StopHotkey = 121;
    ASSERT_TRUE(RegisterAndSettle(portal, window.Handle(), settings));

    StandIn("AssignShortcut", {"string:start-recording", "string:CTRL+F12"});
    StandIn("RefuseShortcut", {"string:pause-recording"});
    settings::RecordSettings options;
    app::COptionsDlg dialog(options, portal, window.Handle());
    dialog.Keys = {{{0, 0, 0, 119, 0}, {0, 0, 0, 120, 0}, {0, 0, 0, 121, 0}}};
    dialog.OnInitDialog();
    using namespace resources::options_dialog;
    auto choose = [&](int row, const char* key, int modifier) {
        QComboBox* list = dialog.KeyList(row);
        ASSERT_NE(list, nullptr);
        list->setCurrentIndex(list->findText(QString::fromLatin1(key)));
        if (modifier) dialog.CheckBox(modifier)->setChecked(true);
    };
    choose(0, "F7", IDC_START_CTRL);
    choose(1, "F6", 0);
    choose(2, "S", IDC_STOP_ALT);

    testsupport::MessageBoxRecorder boxes;
    dialog.OnOK();
    const auto told = boxes.Boxes();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].text, std::string(GetText("MsgBox", "RegisterStart")) + "CTRL + F7" +
                                GetText("MsgBox", "HotkeyGivenOther") + "Press CTRL+F12");
    EXPECT_EQ(told[1].text, std::string(GetText("MsgBox", "RegisterPause")) + "F6" + GetText("MsgBox", "HotkeyNotGiven"));
    EXPECT_EQ(told[2].text, std::string(GetText("MsgBox", "RegisterStop")) + "ALT + S" + GetText("MsgBox", "SaveSuccess"));
    // The keys chosen are kept for Config.ini whatever the desktop gave.
    EXPECT_EQ(dialog.Keys[0].Hotkey, 118);
    EXPECT_EQ(dialog.Keys[0].Mask, 2);
    const std::string calls = StandIn("Calls");
    EXPECT_NE(calls.find("start-recording description=Start recording preferred_trigger=CTRL+F7"), std::string::npos) << calls;
    EXPECT_NE(calls.find("stop-recording description=Stop recording preferred_trigger=ALT+s"), std::string::npos) << calls;
}

}  // namespace
}  // namespace wayland
