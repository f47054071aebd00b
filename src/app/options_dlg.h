#pragma once
// COptionsDlg: the Options dialog (template 138). It edits working copies of the five program
// options and the Start, Pause and Stop hot keys. OK copies the options into the process-wide
// record at once and re-registers every hot key whose mask or code changed, telling the user
// how each registration went (on a desktop portal, once the desktop has said which keys it
// gave: a key refused or changed is said so); the caller fills the hot keys before it opens and
// saves them after OK.
// Thread contract: user-interface thread only.
#include "platform/core/messages.h"
#include "platform/wayland/portal_shortcuts.h"
#include "platform/screen/hot_keys.h"
#include "resources/resource_ids.h"
#include "settings/record_settings.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;

namespace app {

// One hot key as the dialog holds it: modifier flags, key code and modifier mask.
struct HotKeyChoice {
    std::int32_t Ctrl = 0;
    std::int32_t Alt = 0;
    std::int32_t Shift = 0;
    std::int32_t Hotkey = 0;
    std::int32_t Mask = 0;
    bool operator==(const HotKeyChoice&) const = default;
};

// The controls of one hot-key row, left to right.
struct HotKeyRowControls {
    int label, ctrl, alt, shift, list;
};
// Start, Pause and Stop, in the order of HotKeySlots().
constexpr std::array<HotKeyRowControls, 3> kHotKeyRows{{
    {resources::options_dialog::IDC_START_LABEL, resources::options_dialog::IDC_START_CTRL,
     resources::options_dialog::IDC_START_ALT, resources::options_dialog::IDC_START_SHIFT,
     resources::options_dialog::IDC_START_KEY},
    {resources::options_dialog::IDC_PAUSE_LABEL, resources::options_dialog::IDC_PAUSE_CTRL,
     resources::options_dialog::IDC_PAUSE_ALT, resources::options_dialog::IDC_PAUSE_SHIFT,
     resources::options_dialog::IDC_PAUSE_KEY},
    {resources::options_dialog::IDC_STOP_LABEL, resources::options_dialog::IDC_STOP_CTRL,
     resources::options_dialog::IDC_STOP_ALT, resources::options_dialog::IDC_STOP_SHIFT,
     resources::options_dialog::IDC_STOP_KEY},
}};

class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    // `options` holds the process-wide options that OK changes; changed hot keys are registered
    // with `keys` for `mainWindow`.
    COptionsDlg(settings::RecordSettings& options, platform::HotKeys& keys,
                platform::WindowHandle mainWindow, QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // Working copies of the five options.
    std::int32_t StartMinimize = 0;
    std::int32_t PlayVideo = 0;
    std::int32_t TrayIcon = 0;
    std::int32_t MiniTray = 0;
    std::int32_t CloseTray = 0;
    // Start, Pause, Stop: filled before the dialog opens; OK stores a re-registered row's mask
    // and code here.
    std::array<HotKeyChoice, 3> Keys{};

    // Runs once, when the dialog is first shown.
    bool OnInitDialog();
    // OK: closes the dialog, or leaves it open after asking for a missing key.
    void OnOK();

    QCheckBox* CheckBox(int id) const;
    QComboBox* KeyList(int row) const;
    platform::WindowHandle Handle() const { return messages_.Handle(); }

protected:
    void setVisible(bool visible) override;

private:
    void BindCheckBoxes();
    void SetLabels();
    void AddWaylandHotKeyNote();
    // On a portal that binds the hot keys: each row's given keys and the Ask again button.
    void AddPortalShortcuts(platform::wayland::PortalHotKeys& portal);
    void ShowPortalShortcuts(const platform::wayland::PortalHotKeys& portal);
    void Tell(const std::string& text);
    // A row whose key was asked of the desktop's portal.
    struct AskedRow {
        std::size_t row;
        int code;
        unsigned mask;
    };
    // Waits for the portal's answer and tells, for each row, what the desktop gave.
    void TellPortalRows(platform::wayland::PortalHotKeys& portal, const std::vector<AskedRow>& rows);

    settings::RecordSettings& options_;
    platform::HotKeys& keys_;
    platform::WindowHandle mainWindow_;
    platform::MessageWindow messages_;
    bool initialised_ = false;
    platform::wayland::PortalHotKeys* portal_ = nullptr;  // told to forget this dialog at the end
};

}  // namespace app
