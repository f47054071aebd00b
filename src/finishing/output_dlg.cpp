/*
 * Builds the Output page from its template and ties its controls to a RecordSettings object held
 * by reference, so each change writes straight into the caller's settings. The constructor runs
 * initialisation at once: it styles four buttons, loads the limit boxes, makes sure the automatic
 * folder exists and sets the captions, then wires the buttons and the folder box. Check boxes
 * write their flags on every toggle. The three text boxes are parsed only when editing finishes,
 * and ShowLimits then rewrites every box from the settings, so a rejected entry is replaced by the
 * value that was kept.
 */
#include "finishing/output_dlg.h"

#include "companions/phrasebook/phrasebook.h"
#include "platform/core/message_box.h"
#include "platform/core/paths.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/folder_edit.h"
#include "resources/resource_ids.h"
#include "recording/stop_limits.h"
#include "settings/default_folder.h"
#include "settings/replay_seconds.h"
#include "settings/settings_table.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <filesystem>
#include <system_error>

namespace finishing {

using namespace resources::output_page;

namespace {

struct Caption {
    int id;
    const char* key;
};
constexpr Caption kCaptions[] = {
    {IDC_GROUP_OUTPUT, "GroupOutput"},   {IDC_SAVE_MANUALLY, "BtnSave"},
    {IDC_AUTO_SAVE, "BtnAutoSave"},      {IDC_OPEN, "BtnOpen"},
    {IDC_STOP_AFTER, "CheckStopAfter"},  {IDC_STOP_AFTER_HINT, "StopAfterHint"},
    {IDC_FREE_SPACE, "CheckFreeSpace"},  {IDC_FREE_SPACE_UNIT, "FreeSpaceUnit"},
    {IDC_REPLAY_LABEL, "ReplayLabel"},   {IDC_REPLAY_UNIT, "ReplayUnit"}};

// Upper bound for the free-space threshold. ShowLimits uses the same bound, so a larger value read
// from the settings is reset to the default.
constexpr std::int32_t kMostMegabytes = 1000000;

// A whole number of megabytes from 1 up; nothing else.
bool ParseMegabytes(const QString& text, std::int32_t* megabytes) {
    bool ok = false;
    // toInt fails on empty or non-numeric text such as "12MB" or "1.5", and trimming first lets "
    // 250 " count as 250. On a false result *megabytes is left untouched.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > kMostMegabytes) return false;
    *megabytes = value;
    return true;
}

}  // namespace

COutPutDlg::COutPutDlg(settings::RecordSettings& settings, QWidget* parent)
    : skin::CChildPage(resources::IDD_OUTPUT_PAGE, parent),
      settings_(settings),
      open_(platform::ShellOpen) {
    folder_ = qobject_cast<QLineEdit*>(Control(IDC_FOLDER));
    // Runs before the connections below, so setting the folder text there does not reach the
    // lambda that writes AutoSaveDir. When it returns false, the captions and the folder text stay
    // unset, but the buttons are still wired.
    initialised_ = OnInitDialog();
    if (auto* b = qobject_cast<QAbstractButton*>(Control(IDC_SAVE_MANUALLY)))
        connect(b, &QAbstractButton::clicked, this, &COutPutDlg::OnSaveManually);
    if (auto* b = qobject_cast<QAbstractButton*>(Control(IDC_AUTO_SAVE)))
        connect(b, &QAbstractButton::clicked, this, &COutPutDlg::OnAutoSave);
    if (auto* b = qobject_cast<QAbstractButton*>(Control(IDC_OPEN)))
        connect(b, &QAbstractButton::clicked, this, &COutPutDlg::OnOpen);
    // Every change of the box, typed or picked with the browse button, reaches the setting.
    if (folder_)
        connect(folder_, &QLineEdit::textChanged, this,
                [this](const QString& text) { settings_.AutoSaveDir = text.toStdString(); });
}

bool COutPutDlg::OnInitDialog() {
    LoadBackground();
    ClearStaticBackgrounds();
    // Index i of this array pairs with buttons_[i]. Both hold four entries, so the loop over
    // buttons_.size() stays in range.
    const int buttons[] = {IDC_SAVE_MANUALLY, IDC_AUTO_SAVE, IDC_STOP_AFTER, IDC_FREE_SPACE};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].SetBackgroundColor(kPageColor);
        buttons_[i].Attach(qobject_cast<QAbstractButton*>(Control(buttons[i])));
    }
    InitLimits();
    platform::EnableFolderBrowseButton(folder_);

    if (auto* b = qobject_cast<QAbstractButton*>(Control(IDC_SAVE_MANUALLY)))
        b->setChecked(settings_.AutoSave == 0);
    if (auto* b = qobject_cast<QAbstractButton*>(Control(IDC_AUTO_SAVE)))
        b->setChecked(settings_.AutoSave != 0);
    EnableFolder(settings_.AutoSave != 0);

    // The default is written into the settings themselves, so later saves use the same folder.
    if (settings_.AutoSaveDir.empty())
        settings_.AutoSaveDir = settings::DefaultAutoSaveDir();
    if (!platform::IsDirectory(settings_.AutoSaveDir)) {
        // With its missing parents: a desktop without a documents folder still gets one.
        std::error_code ec;
        std::filesystem::create_directories(settings_.AutoSaveDir, ec);
        // Only the directory's presence after the attempt decides; ec is not consulted. A failure
        // leaves initialised_ false.
        if (!platform::IsDirectory(settings_.AutoSaveDir)) {
            platform::MessageBox(0, GetText("MsgBox", "UnableCreateFile"), "Note", platform::MB_ICONWARNING);
            return false;
        }
    }
    for (const Caption& c : kCaptions) platform::SetDlgItemText(this, c.id, GetText("OutPut", c.key));
    if (folder_) folder_->setText(QString::fromStdString(settings_.AutoSaveDir));
    return true;
}

void COutPutDlg::InitLimits() {
    stopAfter_ = qobject_cast<QLineEdit*>(Control(IDC_STOP_AFTER_TIME));
    freeSpace_ = qobject_cast<QLineEdit*>(Control(IDC_FREE_SPACE_MB));
    replay_ = qobject_cast<QLineEdit*>(Control(IDC_REPLAY_SECONDS));
    ShowLimits();
    struct Limit {
        int check;
        QLineEdit* edit;
        // A pointer to member lets one loop and one lambda shape serve both StopAfter and
        // StopFreeSpace.
        std::int32_t settings::RecordSettings::*flag;
    };
    for (const Limit& limit : {Limit{IDC_STOP_AFTER, stopAfter_, &settings::RecordSettings::StopAfter},
                               Limit{IDC_FREE_SPACE, freeSpace_, &settings::RecordSettings::StopFreeSpace}}) {
        auto* check = qobject_cast<QAbstractButton*>(Control(limit.check));
        // A missing check box or edit box skips that limit entirely: neither its state nor its
        // toggle handler is set.
        if (!check || !limit.edit) continue;
        check->setChecked(settings_.*limit.flag != 0);
        limit.edit->setEnabled(settings_.*limit.flag != 0);
        connect(check, &QAbstractButton::toggled, this, [this, flag = limit.flag, edit = limit.edit](bool on) {
            settings_.*flag = on ? 1 : 0;
            edit->setEnabled(on);
        });
    }
    // A box's value counts when the box is left (Enter, Tab, a click elsewhere): typed halfway,
    // "1:7" on the way to "1:75" is no value to keep.
    if (stopAfter_)
        connect(stopAfter_, &QLineEdit::editingFinished, this, [this] {
            std::int32_t seconds = 0;
            // Text that ParseDuration rejects leaves StopAfterSeconds as it was, and ShowLimits
            // then puts the kept value back in the box.
            if (recording::ParseDuration(stopAfter_->text().toStdString(), &seconds))
                settings_.StopAfterSeconds = seconds;
            ShowLimits();
        });
    // Anything but a number is off; a number is held to what the buffer can keep.
    if (replay_)
        connect(replay_, &QLineEdit::editingFinished, this, [this] {
            settings_.ReplaySeconds = settings::ReplayKeepSeconds(replay_->text().trimmed().toInt());
            ShowLimits();
        });
    if (freeSpace_)
        connect(freeSpace_, &QLineEdit::editingFinished, this, [this] {
            // A rejected entry such as "0" leaves StopFreeSpaceMB unchanged, and ShowLimits then
            // shows the previous number again.
            ParseMegabytes(freeSpace_->text(), &settings_.StopFreeSpaceMB);
            ShowLimits();
        });
}

// The boxes show the settings: a time out of range (a hand-edited Config.ini) as the default.
void COutPutDlg::ShowLimits() {
    if (settings_.StopAfterSeconds <= 0) settings_.StopAfterSeconds = settings::DefaultOf(&settings::RecordSettings::StopAfterSeconds);
    // The correction is written into settings_, not only into the box, so the values saved later
    // are the corrected ones. Example: 2000000 MB is above kMostMegabytes and becomes the default.
    if (settings_.StopFreeSpaceMB <= 0 || settings_.StopFreeSpaceMB > kMostMegabytes)
        settings_.StopFreeSpaceMB = settings::DefaultOf(&settings::RecordSettings::StopFreeSpaceMB);
    if (stopAfter_) stopAfter_->setText(QString::fromStdString(recording::FormatDuration(settings_.StopAfterSeconds)));
    if (freeSpace_) freeSpace_->setText(QString::number(settings_.StopFreeSpaceMB));
    // ReplaySeconds is normalised on every call, including the calls made after edits to the other
    // boxes.
    settings_.ReplaySeconds = settings::ReplayKeepSeconds(settings_.ReplaySeconds);
    if (replay_) replay_->setText(QString::number(settings_.ReplaySeconds));
}

void COutPutDlg::EnableFolder(bool on) {
    for (int id : {IDC_FOLDER, IDC_OPEN})
        if (QWidget* w = Control(id)) w->setEnabled(on);
}

void COutPutDlg::OnSaveManually() {
    EnableFolder(false);
    settings_.AutoSave = 0;
}

void COutPutDlg::OnAutoSave() {
    settings_.AutoSave = 1;
    EnableFolder(true);
}

// Opens the folder held in the settings. The folder box's textChanged handler keeps that setting
// equal to the text shown. The opener's bool result is ignored.
void COutPutDlg::OnOpen() { open_(settings_.AutoSaveDir); }

}  // namespace finishing
