// The tray icon of the main window: its record and life, the double-click and right-button
// answers, the tray menu's labels and commands, and the fallback without a notification area.
#include "app/main_messages.h"
#include "app/main_skin_layout.h"
#include "app/main_tray.h"
#include "area/show_selected_area.h"
#include "support/main_window_fixture.h"
#include "platform/ui/menu_template.h"
#include "platform/ui/notify_icon.h"
#include "platform/ui/popup_menu.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <vector>

namespace {

using namespace app;
using testsupport::MessageBoxRecorder;

// The line the window writes to its log when Mini or Close cannot hide it; the last test counts it
// before and after each case, so it must match the logged text exactly.
constexpr const char* kNoTrayLine =
    "No notification area: Mini and Close keep the main window on the screen";

// Rereads the whole log file on each call, so a count taken before an action can be compared with
// one taken after it.
std::string Log() {
    return testsupport::ReadFile(platform::GetProgramFolder() + "Diary/RiviveZuzuve.log");
}

int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    // Each search restarts one character past the last hit's start, so overlapping hits count too:
    // "aa" in "aaa" gives 2.
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
    return n;
}

// What a tracked menu showed, and the command the "user" picks.
struct TrackedMenu {
    // The hook in SetUp skips separators and disabled actions, so comparing this list checks both
    // the labels and which items were enabled.
    std::vector<std::pair<int, std::string>> items;  // command, text (enabled items only)
    // Flags from the most recent tracking only; each opening overwrites them.
    std::uint32_t flags = 0;
    // Never reset by the fixture, so a test expects a running total across openings.
    int calls = 0;
};

// Replaces popup-menu tracking with a hook, so no real menu blocks the test and the "user's" pick
// comes from choice_.
class TrayTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The hook's return value is taken as the picked command, so setting choice_ before a
        // right click makes that command run.
        platform::SetTrackPopupMenuHook([this](QMenu* menu, std::uint32_t flags, QPoint) {
            ++tracked_.calls;
            tracked_.flags = flags;
            tracked_.items.clear();
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isEnabled())
                    tracked_.items.emplace_back(platform::CommandOf(a), a->text().toStdString());
            return choice_;
        });
        // ShowSelectedArea is a global that cases change, so it is set to 1 before and after each
        // test to keep tests independent.
        area::ShowSelectedArea = 1;
    }
    void TearDown() override {
        // The hook captures this, so it is cleared before the fixture is destroyed.
        platform::SetTrackPopupMenuHook({});
        area::ShowSelectedArea = 1;
        MainWindowTest::TearDown();
    }
    // A shown main window whose frame messages are recorded from here on.
    CRiviveZuzuveDlg& Window(int trayIcon = 1) {
        // Writes only TrayIcon, so every other option takes its default and the window's icon
        // state follows the argument.
        WriteConfig("[Global Options]\nTrayIcon=" + std::to_string(trayIcon) + "\n");
        CRiviveZuzuveDlg& dlg = Make();
        Show();
        // Registered after Show(), so only flashes sent by the test's own steps land in flashes_.
        // Returning 0 answers the message, and each wParam is appended so a whole sequence such as
        // {1} or {0} can be compared.
        dlg.Messages().On(WM_USER_FLASHFRAME, [this](platform::WPARAM w, platform::LPARAM) {
            flashes_.push_back(static_cast<int>(w));
            return 0;
        });
        return dlg;
    }

    TrackedMenu tracked_;
    int choice_ = 0;
    std::vector<int> flashes_;
};

TEST_F(TrayTest, TheIconRecordIsFilledAtInitialisationAndTheIconFollowsTrayIcon) {
    // The record is filled for both values; only whether the icon is shown follows TrayIcon.
    for (int trayIcon : {1, 0}) {
        CRiviveZuzuveDlg& dlg = Window(trayIcon);
        const platform::NOTIFYICONDATA& r = dlg.Tray()->Record();
        EXPECT_EQ(r.cbSize, 508u);
        EXPECT_EQ(r.hWnd, dlg.Handle());
        EXPECT_EQ(r.uID, 860715u);
        EXPECT_EQ(r.uCallbackMessage, 0x46Fu);
        EXPECT_EQ(r.uFlags, platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP);
        EXPECT_EQ(r.szTip, "Velmora Zudodo Raridevi");
        EXPECT_FALSE(r.hIcon.isNull());
        ASSERT_NE(dlg.Tray()->Menu(), nullptr);
        // Shown() is true only for TrayIcon=1.
        EXPECT_EQ(dlg.Tray()->Shown(), trayIcon == 1) << "TrayIcon=" << trayIcon;
    }
}

TEST_F(TrayTest, AddingTwiceOrRemovingTwiceChangesNothingAndTheExitRoutineRemovesTheIcon) {
    // Collects any message box the exit routine shows.
    MessageBoxRecorder boxes;
    CRiviveZuzuveDlg& dlg = Window();
    // Kept before OnCancel, because the last check asks the platform by handle rather than the
    // window's tray object.
    const platform::WindowHandle handle = dlg.Handle();
    ASSERT_TRUE(dlg.Tray()->Shown());
    // A second Add while shown must leave the one icon in place.
    dlg.Tray()->Add();
    EXPECT_TRUE(platform::IsNotifyIconShown(handle, kTrayIconId));
    dlg.Tray()->Remove();
    // A second Remove on a removed icon must change nothing.
    dlg.Tray()->Remove();
    EXPECT_FALSE(dlg.Tray()->Shown());
    // Put back so the exit routine has an icon to remove.
    dlg.Tray()->Add();
    dlg.OnCancel();
    EXPECT_FALSE(platform::IsNotifyIconShown(handle, kTrayIconId));
}

struct NotifyCase {
    const char* name;
    platform::WPARAM id;
    platform::LPARAM event;
    bool visible;
    // Value given to IsRecording; the frame is not flashed on when hiding during a recording.
    int recording;
    // 0 records a region, 1 the full screen; frame flashes happen only for a region.
    int recordMode;
    int showSelectedArea;
    int converting;
    // Expected return: 0 for another icon's id, 1 for this icon's id whatever the event.
    platform::LRESULT result;
    bool visibleAfter;
    std::vector<int> flashes;  // wParam of each WM_USER_FLASHFRAME sent
    // The progress window is hidden on restore unless a conversion is running.
    bool progressShownAfter;
};

TEST_F(TrayTest, OnTrayNotifyAnswersEachEventAsTheWindowStands) {
    const platform::LPARAM dbl = platform::WM_LBUTTONDBLCLK;
    // Example: "visible, idle" with this icon's id hides the window, returns 1 and sends flash 1;
    // "hidden, region shown" shows it again with flash 0 and hides the progress window.
    const NotifyCase cases[] = {
        {"another icon's double-click", 12345, dbl, true, 0, 0, 1, 0, 0, true, {}, true},
        {"another icon while hidden", 0, dbl, false, 0, 0, 1, 0, 0, false, {}, true},
        {"visible, idle: hide with frame", kTrayIconId, dbl, true, 0, 0, 1, 0, 1, false, {1}, true},
        {"visible, recording: frame stays", kTrayIconId, dbl, true, 1, 0, 1, 0, 1, false, {}, true},
        {"hidden, region shown: frame back", kTrayIconId, dbl, false, 0, 0, 1, 0, 1, true, {0},
         false},
        {"hidden while recording a region", kTrayIconId, dbl, false, 1, 0, 1, 0, 1, true, {0},
         false},
        {"hidden, region not shown", kTrayIconId, dbl, false, 0, 0, 0, 0, 1, true, {}, false},
        {"hidden, full screen", kTrayIconId, dbl, false, 0, 1, 1, 0, 1, true, {}, false},
        {"hidden, converting: progress stays", kTrayIconId, dbl, false, 0, 1, 1, 1, 1, true, {},
         true},
        {"left press does nothing", kTrayIconId, platform::WM_LBUTTONDOWN, true, 0, 0, 1, 0, 1,
         true, {}, true},
        {"right release does nothing", kTrayIconId, platform::WM_RBUTTONUP, false, 0, 0, 1, 0, 1,
         false, {}, true},
    };
    CRiviveZuzuveDlg& dlg = Window();
    QWidget progress;
    // The progress widget is local, so it is detached again before the test returns.
    dlg.SetProgressWindow(&progress);
    for (const NotifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set per case, because the previous case may have toggled visibility.
        if (c.visible) dlg.show();
        else dlg.hide();
        // Shown before every case, so hiding it on restore can be observed.
        progress.show();
        dlg.Flags().IsRecording = c.recording;
        dlg.Flags().Converting = c.converting;
        dlg.Settings().RecordMode = c.recordMode;
        area::ShowSelectedArea = c.showSelectedArea;
        flashes_.clear();
        EXPECT_EQ(dlg.Tray()->OnTrayNotify(c.id, c.event), c.result);
        EXPECT_EQ(dlg.isVisible(), c.visibleAfter);
        EXPECT_EQ(flashes_, c.flashes);
        EXPECT_EQ(progress.isVisible(), c.progressShownAfter);
        // No event here opens the menu; only a right-button press does.
        EXPECT_EQ(tracked_.calls, 0);
    }
    // Flags reset so the window is not left in a recording or converting state.
    dlg.Flags().IsRecording = 0;
    dlg.Flags().Converting = 0;
    dlg.SetProgressWindow(nullptr);
}

TEST_F(TrayTest, TheCallbackMessageReachesOnTrayNotifyThroughTheWindowsDispatch) {
    CRiviveZuzuveDlg& dlg = Window();
    // Id 99 is not this icon's id: the dispatch returns 0 and the window stays visible.
    EXPECT_EQ(platform::SendMessage(dlg.Handle(), WM_USER_TRAYNOTIFY, 99, platform::WM_LBUTTONDBLCLK), 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(platform::SendMessage(dlg.Handle(), WM_USER_TRAYNOTIFY, kTrayIconId,
                                    platform::WM_LBUTTONDBLCLK),
              1);
    EXPECT_FALSE(dlg.isVisible());
    // A posted message is handled only when the event loop runs, hence the wait.
    platform::PostMessage(dlg.Handle(), WM_USER_TRAYNOTIFY, kTrayIconId, platform::WM_LBUTTONDBLCLK);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return dlg.isVisible(); }));
}

// A status-notifier host passes on a single click (activate) and no double-click: there the
// single click alone brings a hidden window back; on the older tray it still takes two.
TEST_F(TrayTest, ASingleClickTogglesTheWindowOnlyOnAStatusNotifierHost) {
    // Both host kinds run in one test; the probe picks which one the tray believes it has.
    for (const bool statusNotifier : {false, true}) {
        SCOPED_TRACE(statusNotifier ? "status-notifier host" : "xembed tray");
        platform::SetStatusNotifierHostProbe([statusNotifier] { return statusNotifier; });
        CRiviveZuzuveDlg& dlg = Window();
        ASSERT_TRUE(dlg.Tray()->Shown());
        dlg.hide();
        // Trigger is the single-click activation.
        ASSERT_TRUE(platform::ActivateNotifyIcon(dlg.Handle(), kTrayIconId, QSystemTrayIcon::Trigger));
        // Gives any queued handling time to run; on the older tray the window must stay hidden.
        QTest::qWait(50);
        EXPECT_EQ(dlg.isVisible(), statusNotifier);
        // Second activation: a status-notifier host gets another single click and hides the window
        // again; the older tray gets a double-click and shows it.
        ASSERT_TRUE(platform::ActivateNotifyIcon(dlg.Handle(), kTrayIconId,
                                                 statusNotifier ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return dlg.isVisible() != statusNotifier; }));
        // Removed so the next iteration's window starts with a fresh icon.
        dlg.Tray()->Remove();
    }
    // Cleared so later tests use the real host detection.
    platform::SetStatusNotifierHostProbe({});
}

TEST_F(TrayTest, AWindowHiddenWhileMinimisedComesBackRestored) {
    CRiviveZuzuveDlg& dlg = Window();
    // Minimised before hiding, so restoring must also undo the minimised state.
    dlg.MinimizeQuietly();
    dlg.hide();
    dlg.Tray()->OnTrayNotify(kTrayIconId, platform::WM_LBUTTONDBLCLK);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.isMinimized());
}

TEST_F(TrayTest, TheRightButtonOpensTheMenuRightAlignedWithCatalogueLabelsEveryTime) {
    CRiviveZuzuveDlg& dlg = Window();
    // A second catalogue whose menu texts differ from the templates.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("Tray.xml"), R"(<?xml version="1.0" encoding="UTF-8"?>
<Language name="TrayCheck">
  <Section name="Menu">
    <Text key="Record">Rec!</Text><Text key="Pause">Halt!</Text>
    <Text key="Stop">End!</Text><Text key="Exit">Quit!</Text>
    <Text key="ReplayStart">Replay!</Text><Text key="SaveReplay">Keep!</Text>
  </Section>
</Language>
)");
    // Loads the temporary catalogue in addition to the installed ones, giving a second language to
    // switch to.
    LoadLanguageFiles((dir.Path() + "*.xml").c_str());
    // Items disabled since the last time are enabled again.
    platform::FindMenuItem(dlg.Tray()->Menu(), ID_TRAY_STOP)->setEnabled(false);

    struct LabelCase {
        const char* language;
        std::vector<std::pair<int, std::string>> items;
    } labelCases[] = {
        // Save replay is there only while the replay buffer runs.
        {"English",
         {{32771, "&Record"}, {32772, "&Pause"}, {32773, "&Stop"}, {32775, "Start re&play buffer"}, {32774, "&Exit"}}},
        {"TrayCheck", {{32771, "Rec!"}, {32772, "Halt!"}, {32773, "End!"}, {32775, "Replay!"}, {32774, "Quit!"}}},
        {"English",
         {{32771, "&Record"}, {32772, "&Pause"}, {32773, "&Stop"}, {32775, "Start re&play buffer"}, {32774, "&Exit"}}},
    };
    // Counts expected openings; each right press must open the menu exactly once.
    int calls = 0;
    // English comes back last to show the labels are reread on every opening, not kept from the
    // first one.
    for (const LabelCase& c : labelCases) {
        SCOPED_TRACE(c.language);
        SelectLanguage(c.language);
        EXPECT_EQ(dlg.Tray()->OnTrayNotify(kTrayIconId, platform::WM_RBUTTONDOWN), 1);
        EXPECT_EQ(tracked_.calls, ++calls);
        EXPECT_EQ(tracked_.items, c.items);
        // Both flags are checked separately, as other flags may be set too.
        EXPECT_TRUE(tracked_.flags & platform::TPM_RIGHTALIGN);
        EXPECT_TRUE(tracked_.flags & platform::TPM_RIGHTBUTTON);
    }
    // Opening the menu with no command chosen leaves the window shown.
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(TrayTest, MenuExitWhileRecordingOnlyShowsTheRecordingRefusal) {
    MessageBoxRecorder boxes;
    CRiviveZuzuveDlg& dlg = Window();
    dlg.Flags().IsRecording = 1;
    // The hook returns Exit, as if the user picked it.
    choice_ = ID_TRAY_EXIT;
    dlg.Tray()->OnTrayNotify(kTrayIconId, platform::WM_RBUTTONDOWN);
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, GetText("MsgBox", "OnRecording"));
    EXPECT_EQ(shown[0].type, platform::MB_OK);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Tray()->Shown());
    // The file still holds only what Window() wrote, so nothing was saved.
    EXPECT_EQ(testsupport::ReadFile(config_), "[Global Options]\nTrayIcon=1\n")
        << "the exit routine saved the settings";
    dlg.Flags().IsRecording = 0;
}

TEST_F(TrayTest, MenuExitWhenIdleRunsTheExitRoutine) {
    MessageBoxRecorder boxes;
    CRiviveZuzuveDlg& dlg = Window();
    choice_ = ID_TRAY_EXIT;
    // Opens the menu directly instead of through a right-button event.
    dlg.Tray()->ShowTrayMenu();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(dlg.Tray()->Shown());
    // A section the test never wrote shows the exit routine saved the settings.
    EXPECT_NE(testsupport::ReadFile(config_).find("[Video Settings]"), std::string::npos)
        << "the settings were not saved";
}

struct HideCase {
    const char* name;
    int trayIcon, miniTray, closeTray;
    bool area;
    // The icon is removed after the window is shown, while TrayIcon stays 1.
    bool iconRemoved;
    bool hiddenAfterMini, hiddenAfterClose;
};

TEST_F(TrayTest, MiniAndCloseHideOnlyWhenTheIconHasANotificationAreaToLiveIn) {
    const HideCase cases[] = {
        {"tray in use", 1, 1, 1, true, false, true, true},
        {"no notification area", 1, 1, 1, false, false, false, false},
        {"TrayIcon clear", 0, 1, 1, true, false, false, false},
        {"icon removed behind TrayIcon's back", 1, 1, 1, true, true, false, false},
        {"Mini to tray only", 1, 1, 0, true, false, true, false},
    };
    for (const HideCase& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        // The log is shared across cases and tests, so only growth from this case is counted.
        const int before = Count(Log(), kNoTrayLine);
        WriteConfig("[Global Options]\nTrayIcon=" + std::to_string(c.trayIcon) +
                    "\nMiniTray=" + std::to_string(c.miniTray) +
                    "\nCloseTray=" + std::to_string(c.closeTray) + "\n");
        CRiviveZuzuveDlg& dlg = Make();
        // Set before Show() so the probe answers for the whole life of this window.
        dlg.Tray()->SetAreaProbe([&c] { return c.area; });
        Show();
        if (c.iconRemoved) dlg.Tray()->Remove();
        dlg.Flags().IsRecording = 1;  // Close then refuses instead of quitting
        dlg.OnMini();
        EXPECT_EQ(!dlg.isVisible(), c.hiddenAfterMini);
        // Shown again so Close starts from a visible window.
        if (!dlg.isVisible()) dlg.show();
        // Undoes any minimising by Mini, so Close acts on a normal window.
        dlg.ShowNormalQuietly();
        dlg.OnCloseButton();
        EXPECT_EQ(!dlg.isVisible(), c.hiddenAfterClose);
        // When Close does not hide, it tries to quit and the recording refusal box appears once.
        EXPECT_EQ(boxes.Boxes().size(), c.hiddenAfterClose ? 0u : 1u);
        // The line is expected only with TrayIcon set and no area; in "no notification area" both
        // Mini and Close fall back yet it is logged once.
        const bool told = c.trayIcon && !c.area;
        EXPECT_EQ(Count(Log(), kNoTrayLine), before + (told ? 1 : 0)) << "said once";
        dlg.Flags().IsRecording = 0;
    }
}

}  // namespace
