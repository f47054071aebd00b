/*
 * Keeps the main window's notification icon and its right-click menu. The constructor fills the
 * record's message fields. Initialise must run before Add, since it supplies the icon, window
 * handle, id and tip, and builds the menu. Mouse events pass through OnTrayNotify, and the chosen
 * menu command returns to the main window's RunCommand. CanHideWindow combines the TrayIcon
 * setting, the icon's state and the area probe.
 */
#include "app/main_tray.h"

#include "app/log_lines.h"
#include "app/main_messages.h"
#include "app/rivive_zuzuve_dlg.h"
#include "area/show_selected_area.h"
#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/messages.h"
#include "platform/ui/menu_template.h"
#include "platform/ui/popup_menu.h"
#include "resources/cursors.h"
#include "resources/menus.h"
#include "resources/resource_ids.h"

#include <QAction>
#include <QCursor>
#include "app/replay_control.h"

#include <QMenu>

namespace app {

namespace {

constexpr const char* kNoTrayLine =
    "No notification area: Mini and Close keep the main window on the screen";

struct Label {
    int command;
    const char* key;
};
// Relabelled from section "Menu" and re-enabled every time the menu opens, so a changed language
// shows at the next opening.
constexpr Label kLabels[] = {
    {ID_TRAY_RECORD, "Record"},
    {ID_TRAY_PAUSE, "Pause"},
    {ID_TRAY_STOP, "Stop"},
    {ID_TRAY_EXIT, "Exit"},
};

}  // namespace

MainTray::MainTray(CRiviveZuzuveDlg& dlg)
    : dlg_(dlg), areaProbe_([] { return platform::NotifyAreaAvailable(); }) {
    record_.cbSize = 508;
    record_.uCallbackMessage = WM_USER_TRAYNOTIFY;
    record_.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
}

MainTray::~MainTray() { Remove(); }

void MainTray::Initialise() {
    record_.hIcon = resources::LoadIconResource(resources::IDR_MAINFRAME);
    record_.hWnd = dlg_.Handle();
    record_.uID = kTrayIconId;
    record_.szTip = kProductName;
    menuOwner_ = &dlg_;
    // Without a template menu_ stays empty, and ShowTrayMenu then returns at once.
    if (const platform::MenuTemplate* tmpl = resources::FindMenuTemplate(resources::IDR_TRAY_MENU))
        menu_.reset(platform::BuildMenu(*tmpl, menuOwner_));
}

void MainTray::Add() { platform::Shell_NotifyIcon(platform::NIM_ADD, record_); }

void MainTray::Remove() { platform::Shell_NotifyIcon(platform::NIM_DELETE, record_); }

bool MainTray::Shown() const { return platform::IsNotifyIconShown(record_.hWnd, record_.uID); }

bool MainTray::CanHideWindow() {
    // The setting and the icon are checked first, so the probe runs only when the icon would be
    // used.
    if (!dlg_.Settings().TrayIcon || !Shown()) return false;
    if (areaProbe_()) return true;
    if (!toldNoTray_) {
        // The flag limits the log line to once per MainTray object.
        toldNoTray_ = true;
        WriteLogLine(kNoTrayLine);
    }
    return false;
}

platform::LRESULT MainTray::OnTrayNotify(platform::WPARAM id, platform::LPARAM event) {
    // Another icon's message returns 0, while every event of this icon returns 1, including the
    // ones it ignores.
    if (id != kTrayIconId) return 0;
    switch (static_cast<std::uint32_t>(event)) {
        case platform::WM_LBUTTONDBLCLK:
            if (dlg_.isVisible()) {
                dlg_.hide();
                // WM_USER_FLASHFRAME is sent with 1 on hiding when not recording, and with 0 on
                // showing in record mode 0 with ShowSelectedArea set.
                if (!dlg_.Flags().IsRecording)
                    platform::SendMessage(dlg_.Handle(), WM_USER_FLASHFRAME, 1, 0);
                break;
            }
            ShowMainWindow();
            if (dlg_.Settings().RecordMode == 0 && area::ShowSelectedArea != 0)
                platform::SendMessage(dlg_.Handle(), WM_USER_FLASHFRAME, 0, 0);
            // The progress window is hidden on showing, except while a conversion runs.
            if (!dlg_.Flags().Converting)
                if (QWidget* progress = dlg_.ProgressWindow()) progress->hide();
            break;
        case platform::WM_RBUTTONDOWN:
            // Only a visible window is brought forward, so a hidden one stays hidden while the
            // menu is open.
            if (dlg_.isVisible()) {
                dlg_.raise();
                dlg_.activateWindow();
            }
            ShowTrayMenu();
            break;
        default: break;
    }
    return 1;
}

void MainTray::ShowMainWindow() {
    // A window hidden while minimised comes back restored: the double-click is meant to bring
    // it to the user.
    if (dlg_.isMinimized()) dlg_.ShowNormalQuietly();
    else dlg_.show();
    dlg_.raise();
    dlg_.activateWindow();
}

void MainTray::ShowTrayMenu() {
    if (!menu_ || !menuOwner_) return;
    const QPoint at = QCursor::pos();
    for (const Label& label : kLabels)
        if (QAction* item = platform::FindMenuItem(menu_.get(), label.command)) {
            item->setText(QString::fromUtf8(GetText("Menu", label.key)));
            item->setEnabled(true);
        }
    // The replay buffer's items say what it does now; a save needs it running.
    const bool replaying = dlg_.Replay().Running();
    if (QAction* item = platform::FindMenuItem(menu_.get(), ID_TRAY_REPLAY))
        item->setText(QString::fromUtf8(GetText("Menu", replaying ? "ReplayStop" : "ReplayStart")));
    if (QAction* item = platform::FindMenuItem(menu_.get(), ID_TRAY_SAVE_REPLAY)) {
        item->setText(QString::fromUtf8(GetText("Menu", "SaveReplay")));
        // Saving is enabled only while the replay buffer runs, and the start/stop item is always
        // left enabled.
        item->setEnabled(replaying);
    }
    const int chosen = platform::TrackPopupMenu(
        menu_.get(), platform::TPM_RIGHTALIGN | platform::TPM_RIGHTBUTTON, at);
    // A result of 0 means the menu closed without a choice.
    if (chosen != 0) dlg_.RunCommand(chosen);
}

}  // namespace app
