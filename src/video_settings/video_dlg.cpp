/*
 * Shows the Video page and keeps it tied to the shared RecordSettings. The constructor looks up
 * the format list, frame rate list and quality slider, fills every control from the settings in
 * OnInitDialog, and only then connects the handlers, so each later user change is written straight
 * into `settings_`. Format and cursor changes also rewrite status lines on the main window.
 * EnableMouseOptions and ShowEncodeLive enable controls according to the settings and to what the
 * display back end offers. The Setting button copies the highlight values into the owned
 * CVideoSetting, runs it through the replaceable `runDialog_`, and copies them back only on OK.
 */
#include "video_settings/video_dlg.h"

#include "companions/phrasebook/phrasebook.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/pixels.h"
#include "platform/screen/display_backend.h"
#include "resources/resource_ids.h"
#include "settings/highlight_colours.h"
#include "video_settings/pointer_offer.h"
#include "video_settings/video_formats.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace video_settings {

using namespace resources::video_page;

namespace {

// Range given to the quality slider; a stored quality outside it still shows unchanged in the
// number label.
constexpr int kMinQuality = 1;
constexpr int kMaxQuality = 100;
constexpr std::uint32_t kTipColor = 0x0000FF;  // red

// Pairs a control id with its phrasebook key in the "Video" section; the last step of OnInitDialog
// applies the whole table.
struct Caption {
    int id;
    const char* key;
};
constexpr Caption kCaptions[] = {
    {IDC_GROUP_VIDEO, "GroupVideo"},       {IDC_GROUP_MOUSE, "GroupMouse"},     {IDC_FORMAT_LABEL, "VideoType"},
    {IDC_QUALITY_LABEL, "VideoQuality"},     {IDC_FPS_LABEL, "FPS"},            {IDC_RECORD_MOUSE, "CheckRecordMouse"},
    {IDC_HIGHLIGHT_MOUSE, "CheckHighLight"},   {IDC_CLICK_HIGHLIGHT, "CheckClickLight"}, {IDC_SETTING, "BtnSetting"},
    {IDC_ENCODE_LIVE, "CheckEncodeLive"}};

}  // namespace

// `highlight_` is parented to the page. The default runner simply calls Run, so OnSetting works
// the same with or without a test runner.
CVideoDlg::CVideoDlg(settings::RecordSettings& settings, QWidget* mainWindow, QWidget* parent)
    : skin::CChildPage(resources::IDD_VIDEO_PAGE, parent),
      settings_(settings),
      mainWindow_(mainWindow),
      highlight_(this),
      runDialog_([](CVideoSetting& dialog) { return dialog.Run(); }) {
    // Each of these may be null when the template lacks the control or holds another type; every
    // later use checks for that first.
    formats_ = qobject_cast<QComboBox*>(Control(IDC_FORMAT_LIST));
    frameRates_ = qobject_cast<QComboBox*>(Control(IDC_FRAME_RATE_LIST));
    quality_ = qobject_cast<QSlider*>(Control(IDC_QUALITY_TRACKBAR));
    // Needs the three pointers above, because it fills those controls.
    OnInitDialog();
    // Connected after initialisation: only the user's changes reach the settings.
    if (formats_)
        connect(formats_, &QComboBox::activated, this, &CVideoDlg::OnFormatChanged);
    if (frameRates_)
        connect(frameRates_, &QComboBox::activated, this, &CVideoDlg::OnFrameRateChanged);
    // valueChanged also fires for programmatic setValue calls, so this is safe only because it is
    // connected after the initial value is set.
    if (quality_) connect(quality_, &QSlider::valueChanged, this, &CVideoDlg::OnQuality);
    if (QAbstractButton* b = CheckBox(IDC_RECORD_MOUSE))
        connect(b, &QAbstractButton::clicked, this, &CVideoDlg::OnRecordMouse);
    if (QAbstractButton* b = CheckBox(IDC_HIGHLIGHT_MOUSE))
        connect(b, &QAbstractButton::clicked, this, [this, b] { settings_.HighLightMouse = b->isChecked(); });
    if (QAbstractButton* b = CheckBox(IDC_CLICK_HIGHLIGHT))
        connect(b, &QAbstractButton::clicked, this, [this, b] { settings_.ClickHighMouse = b->isChecked(); });
    if (QAbstractButton* b = CheckBox(IDC_ENCODE_LIVE))
        connect(b, &QAbstractButton::clicked, this, &CVideoDlg::OnEncodeLive);
    if (auto* setting = qobject_cast<QAbstractButton*>(Control(IDC_SETTING)))
        connect(setting, &QAbstractButton::clicked, this, &CVideoDlg::OnSetting);
}

// Null for a missing id, or for a control that is not a button.
QAbstractButton* CVideoDlg::CheckBox(int id) const {
    return qobject_cast<QAbstractButton*>(Control(id));
}

void CVideoDlg::OnInitDialog() {
    // Background, the check boxes' colours and the tip's.
    LoadBackground();
    ClearStaticBackgrounds();
    const int boxes[] = {IDC_RECORD_MOUSE, IDC_HIGHLIGHT_MOUSE, IDC_CLICK_HIGHLIGHT};
    // `checkBoxes_` holds three entries, matched by index to the three ids in `boxes`; the
    // background colour is set before the control is attached.
    for (std::size_t i = 0; i < checkBoxes_.size(); ++i) {
        checkBoxes_[i].SetBackgroundColor(kPageColor);
        checkBoxes_[i].Attach(CheckBox(boxes[i]));
    }
    if (auto* tip = qobject_cast<QLabel*>(Control(IDC_TIP))) {
        QPalette palette = tip->palette();
        palette.setColor(QPalette::WindowText, QColor(platform::ColorRefToRgb(kTipColor)));
        tip->setPalette(palette);
    }

    // The formats in list order, the current one selected with its tip.
    if (formats_) {
        // Keeps the list's signals quiet while it is filled and the selection is set.
        const QSignalBlocker quiet(formats_);
        for (const VideoFormatEntry& f : kVideoFormats) formats_->addItem(QString::fromUtf8(f.listText));
        // An unknown VideoType gives -1, which leaves the list with no selection.
        formats_->setCurrentIndex(FormatPosition(settings_.VideoType));
    }
    // The tip is set only for a code that is in the table; otherwise the label keeps its template
    // text.
    if (FormatPosition(settings_.VideoType) >= 0) SetTip(settings_.VideoType);

    ShowEncodeLive();

    // Frame rates; another value leaves the list without selection.
    if (frameRates_) {
        const QSignalBlocker quiet(frameRates_);
        for (std::int32_t rate : kFrameRates) frameRates_->addItem(QStringLiteral("%1 fps").arg(rate));
        // For example, 25 selects position 3, while 24 gives -1 and no selection.
        frameRates_->setCurrentIndex(FrameRatePosition(settings_.FrameRate));
    }

    // Cursor options.
    if (QAbstractButton* b = CheckBox(IDC_RECORD_MOUSE)) b->setChecked(settings_.RecordMouse != 0);
    if (QAbstractButton* b = CheckBox(IDC_CLICK_HIGHLIGHT)) b->setChecked(settings_.ClickHighMouse != 0);
    if (QAbstractButton* b = CheckBox(IDC_HIGHLIGHT_MOUSE)) b->setChecked(settings_.HighLightMouse != 0);
    // The three dependent controls follow the Record Mouse box, further limited by the back end.
    EnableMouseOptions(settings_.RecordMouse != 0);

    // Black does not survive as a highlight colour.
    settings::ApplyHighlightColorDefaults(settings_);

    // Quality.
    platform::SetDlgItemText(this, IDC_QUALITY_NUMBER, std::to_string(settings_.VideoQuanlity).c_str());
    if (quality_) {
        const QSignalBlocker quiet(quality_);
        quality_->setRange(kMinQuality, kMaxQuality);
        quality_->setValue(settings_.VideoQuanlity);
    }

    for (const Caption& c : kCaptions) platform::SetDlgItemText(this, c.id, GetText("Video", c.key));
}

// MP4 with live encoding gets "MP4LIVETIPS"; any other known code gets the tip key from its table
// row, for example code 100 gets "AVIFILETIPS".
void CVideoDlg::SetTip(std::int32_t videoType) {
    const int position = FormatPosition(videoType);
    if (position < 0) return;
    const bool live = videoType == settings::kVideoMp4 && settings_.EncodeWhileRecording;
    platform::SetDlgItemText(this, IDC_TIP,
                             GetText("Video", live ? "MP4LIVETIPS" : kVideoFormats[static_cast<std::size_t>(position)].tipsKey));
}

// The option belongs to MP4 only.
void CVideoDlg::ShowEncodeLive() {
    QAbstractButton* box = CheckBox(IDC_ENCODE_LIVE);
    if (!box) return;
    box->setChecked(settings_.EncodeWhileRecording != 0);
    // The check mark follows the setting even when the box is disabled for a non-MP4 format.
    box->setEnabled(settings_.VideoType == settings::kVideoMp4);
}

void CVideoDlg::OnEncodeLive() {
    if (QAbstractButton* box = CheckBox(IDC_ENCODE_LIVE)) settings_.EncodeWhileRecording = box->isChecked() ? 1 : 0;
    // The tip depends on the live flag, so it is refreshed here.
    SetTip(settings_.VideoType);
}

void CVideoDlg::EnableMouseOptions(bool on) {
    // Click marks need a global click hook, which a Wayland session does not give; the halo
    // needs the pointer's place, which a portal without cursor metadata does not give.
    const bool noClickHook = !platform::Display().SeesClicks();
    const bool noHalo = DesktopDrawsPointer();
    for (int id : {IDC_HIGHLIGHT_MOUSE, IDC_CLICK_HIGHLIGHT, IDC_SETTING})
        if (QWidget* w = Control(id))
            w->setEnabled(on && !(noClickHook && id == IDC_CLICK_HIGHLIGHT) && !(noHalo && id == IDC_HIGHLIGHT_MOUSE));
    // Tool tips are set only for the limitation that applies.
    if (QWidget* w = Control(IDC_CLICK_HIGHLIGHT); w && noClickHook)
        w->setToolTip(QString::fromUtf8(GetText("Video", "ClickLightWayland")));
    if (QWidget* w = Control(IDC_HIGHLIGHT_MOUSE); w && noHalo)
        w->setToolTip(QString::fromUtf8(GetText("Video", "HighLightNoMetadata")));
}

void CVideoDlg::OnFormatChanged(int position) {
    // The position indexes kVideoFormats, which follows list order, not code order.
    if (position < 0 || position >= static_cast<int>(kVideoFormats.size())) return;
    settings_.VideoType = kVideoFormats[static_cast<std::size_t>(position)].code;
    std::string line;
    // The main window's type line is rewritten only when the code has a label, which every code in
    // the table has.
    if (VideoTypeLineText(settings_.VideoType, line))
        platform::SetDlgItemText(mainWindow_, resources::main_window::IDC_TYPE_LINE, line.c_str());
    SetTip(settings_.VideoType);
    // The tip and the encode-live box both depend on the format, so both are refreshed after it
    // changes.
    ShowEncodeLive();
}

void CVideoDlg::OnFrameRateChanged(int position) {
    // Out-of-range positions leave FrameRate unchanged.
    if (position < 0 || position >= static_cast<int>(kFrameRates.size())) return;
    settings_.FrameRate = kFrameRates[static_cast<std::size_t>(position)];
}

void CVideoDlg::OnQuality(int position) {
    // Called for every slider move, so the setting and its number stay in step.
    settings_.VideoQuanlity = position;
    platform::SetDlgItemText(this, IDC_QUALITY_NUMBER, std::to_string(position).c_str());
}

void CVideoDlg::OnRecordMouse() {
    QAbstractButton* box = CheckBox(IDC_RECORD_MOUSE);
    if (!box) return;
    settings_.RecordMouse = box->isChecked() ? 1 : 0;
    EnableMouseOptions(settings_.RecordMouse != 0);
    // The cursor line also reflects whether the desktop draws the pointer, through CursorLineText.
    platform::SetDlgItemText(mainWindow_, resources::main_window::IDC_CURSOR_LINE,
                             CursorLineText(settings_.RecordMouse, DesktopDrawsPointer()).c_str());
}

void CVideoDlg::OnSetting() {
    // The casts between int32_t and uint32_t keep the 0x00BBGGRR bit pattern unchanged in both
    // directions.
    highlight_.cursorColor = static_cast<std::uint32_t>(settings_.HighLightMouseCOLOR);
    highlight_.leftColor = static_cast<std::uint32_t>(settings_.ClickHighMouseLeftCOLOR);
    highlight_.rightColor = static_cast<std::uint32_t>(settings_.ClickHighMouseRightCOLOR);
    highlight_.size = settings_.HighLightSize;
    // Forced to 1, so the dialog's preview always draws the halo.
    highlight_.showHalo = 1;
    // Any result other than 1 (OK) leaves every setting as it was.
    if (runDialog_(highlight_) != 1) return;
    settings_.HighLightMouseCOLOR = static_cast<std::int32_t>(highlight_.cursorColor);
    settings_.ClickHighMouseLeftCOLOR = static_cast<std::int32_t>(highlight_.leftColor);
    settings_.ClickHighMouseRightCOLOR = static_cast<std::int32_t>(highlight_.rightColor);
    settings_.HighLightSize = highlight_.size;
}

}  // namespace video_settings
