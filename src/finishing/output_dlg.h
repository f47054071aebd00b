#pragma once
// COutPutDlg: the Output page (template 132). The user chooses between saving each recording
// through the Save As dialog and saving it automatically into a folder; the page edits AutoSave
// and AutoSaveDir in place. Below, when a recording stops by itself: "Stop after" a time typed as
// h:mm:ss (StopAfter, StopAfterSeconds) and "Stop when free space falls below" a number of MB
// (StopFreeSpace, StopFreeSpaceMB). A box's value is taken when the box is left; one that is not
// valid leaves its setting as it was and is shown again.
// Thread contract: user-interface thread only.
#include "settings/record_settings.h"
#include "skin/child_page.h"
#include "skin/color_button.h"

#include <array>
#include <functional>
#include <string>

class QLineEdit;

namespace finishing {

class COutPutDlg : public skin::CChildPage {
    Q_OBJECT
public:
    // The page initialises at once from `settings`.
    explicit COutPutDlg(settings::RecordSettings& settings, QWidget* parent = nullptr);

    // False when the automatic folder could not be created at initialisation.
    bool Initialised() const { return initialised_; }
    // Replaces how Open shows the folder (tests).
    void SetFolderOpener(std::function<bool(const std::string&)> open) { open_ = std::move(open); }

    // Handlers, also for tests driving the page without a mouse.
    void OnSaveManually();
    void OnAutoSave();
    void OnOpen();

private:
    bool OnInitDialog();
    void EnableFolder(bool on);

    settings::RecordSettings& settings_;
    void InitLimits();
    void ShowLimits();

    std::array<skin::CColorButton, 4> buttons_;
    QLineEdit* folder_ = nullptr;
    QLineEdit* stopAfter_ = nullptr;
    QLineEdit* freeSpace_ = nullptr;
    QLineEdit* replay_ = nullptr;  // the replay buffer's seconds
    bool initialised_ = false;
    std::function<bool(const std::string&)> open_;
};

}  // namespace finishing
