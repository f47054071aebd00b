/*
 * Implements the Select Area page. It shows the record settings in four edit boxes with up-down
 * controls, switches between full-screen and region modes, and starts the window picker or the
 * region overlay. Edited boxes are read back, clamped to the screen, stored in the settings and
 * written back. The writing_ flag and the overlay and picker flags keep that loop from reacting to
 * the page's own writes. The main window is hidden while an area is chosen and is sent the frame
 * message. Screen changes re-read the desktop size, the up-down ranges, the overlay and the
 * monitor list.
 */
#include "area/region_dlg.h"

#include "area/area_desktop.h"
#include "area/cap_dialog.h"
#include "area/cut_screen_dlg.h"
#include "area/show_selected_area.h"
#include "area/window_grid.h"
#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "platform/screen/display_backend.h"
#include "platform/wayland/screen_cast.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/up_down_ctrl.h"
#include "resources/cursors.h"
#include "resources/resource_ids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <functional>

namespace area {

using namespace resources::region_page;

namespace {

// The time, in milliseconds, given to the screen to repaint after the main window hides, before
// windows are listed or the picture is taken.
constexpr int kSettleMs = 200;

// The id tables are in Box order, so a Box's integer value indexes each of them. i % 2 == 0 picks
// the width for Left and Width and the height for Top and Height.
constexpr int kEditIds[] = {IDC_EDIT_LEFT, IDC_EDIT_TOP, IDC_EDIT_WIDTH, IDC_EDIT_HEIGHT};
constexpr int kLabelIds[] = {IDC_LABEL_LEFT, IDC_LABEL_TOP, IDC_LABEL_WIDTH, IDC_LABEL_HEIGHT};
constexpr int kSpinIds[] = {IDC_SPIN_LEFT, IDC_SPIN_TOP, IDC_SPIN_WIDTH, IDC_SPIN_HEIGHT};

struct CatalogueText {
    int id;
    const char* key;
};
constexpr CatalogueText kTexts[] = {
    {IDC_GROUP_SCREEN, "GroupScreen"},     {IDC_FULL_SCREEN, "FullScreen"},
    {IDC_SELECTED_REGION, "SelectedRegion"}, {IDC_LABEL_LEFT, "Left"},
    {IDC_LABEL_TOP, "Top"},                {IDC_LABEL_WIDTH, "Width"},
    {IDC_LABEL_HEIGHT, "Height"},          {IDC_SELECT_WINDOW, "BtnSelectWindow"},
    {IDC_SELECT_REGION, "BtnSelectRegion"}, {IDC_SHOW_FLASHING, "CheckShowFlash"},
    {IDC_SHOW_SELECTED, "CheckShowSelect"},
};

// The screens' changes, each screen's own included, run `refresh`.
void FollowScreens(QObject* owner, const std::function<void()>& refresh) {
    // Each screen's geometry signal is connected with `owner` as context, so the connections end
    // when the page is destroyed.
    auto follow = [owner, refresh](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, owner, [refresh] { refresh(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) follow(screen);
    // A screen added later is followed too, and the list is refreshed at once; a removed screen
    // only triggers a refresh.
    QObject::connect(qApp, &QGuiApplication::screenAdded, owner, [follow, refresh](QScreen* screen) {
        follow(screen);
        refresh();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, owner, [refresh] { refresh(); });
}

// Width and Height are stored in the settings named RecordRight and RecordBottom. Each of the four
// enumerators returns a pointer, so the null return is not reached for them.
std::int32_t* SettingOf(settings::RecordSettings& s, Box box) {
    switch (box) {
        case Box::Left: return &s.RecordLeft;
        case Box::Top: return &s.RecordTop;
        case Box::Width: return &s.RecordRight;
        case Box::Height: return &s.RecordBottom;
    }
    return nullptr;
}

constexpr Box kBoxes[] = {Box::Left, Box::Top, Box::Width, Box::Height};

}  // namespace

CRegionDlg::CRegionDlg(settings::RecordSettings& settings, platform::WindowHandle mainWindow,
                       std::unique_ptr<AreaDesktop> desktop, QWidget* parent)
    : skin::CChildPage(resources::IDD_REGION_PAGE, parent), settings_(settings),
      mainWindow_(mainWindow), desktop_(desktop ? std::move(desktop) : SystemAreaDesktop()) {
    // Built at its template's size; the main window sizes it to its page area.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // OnInitDialog runs from the constructor and relies on desktop_ being set, since it reads the
    // screen size and monitors from it.
    OnInitDialog();
}

CRegionDlg::~CRegionDlg() = default;

QLineEdit* CRegionDlg::Edit(Box box) const {
    return qobject_cast<QLineEdit*>(
        platform::GetDlgItem(this, kEditIds[static_cast<int>(box)]));
}

std::string CRegionDlg::BoxText(Box box) const {
    const QLineEdit* edit = Edit(box);
    return edit ? edit->text().toStdString() : std::string();
}

void CRegionDlg::OnInitDialog() {
    // The boxes receive the settings.
    WriteSettingsToBoxes();

    // Show Selected Area checked; the background; the colour buttons.
    if (auto* check = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, IDC_SHOW_SELECTED)))
        check->setChecked(true);
    // The global flag is set on together with the checkbox each time the page is built, whatever
    // its earlier value.
    area::ShowSelectedArea = 1;
    LoadBackground();
    ClearStaticBackgrounds();
    const int coloured[] = {IDC_FULL_SCREEN, IDC_SELECTED_REGION, IDC_SHOW_FLASHING};
    // Each colour button is paired by index with an entry of `coloured`: the two mode buttons and
    // the flashing checkbox.
    for (std::size_t i = 0; i < colourButtons_.size(); ++i) {
        colourButtons_[i].Attach(qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, coloured[i])));
        colourButtons_[i].SetBackgroundColor(kPageColor);
    }

    // The screen, and up-down ranges that reach its size.
    RegionOverlayOpen = 0;
    WindowPickerOpen = 0;
    screenWidth_ = desktop_->ScreenWidth();
    screenHeight_ = desktop_->ScreenHeight();
    for (int i = 0; i < 4; ++i) {
        auto* spin = qobject_cast<platform::UpDownCtrl*>(platform::GetDlgItem(this, kSpinIds[i]));
        if (!spin) continue;
        spin->SetBuddy(qobject_cast<QLineEdit*>(platform::GetDlgItem(this, kEditIds[i])));
        // Each range runs from 0 to the screen's width for Left and Width, and to its height for
        // Top and Height.
        spin->SetRange(0, i % 2 == 0 ? screenWidth_ : screenHeight_);
    }

    // The mode.
    if (auto* flash = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, IDC_SHOW_FLASHING)))
        flash->setChecked(settings_.FlashingRect != 0);
    auto* full = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, IDC_FULL_SCREEN));
    auto* region = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, IDC_SELECTED_REGION));
    // A nonzero RecordMode checks Full Screen and zero checks Selected Region. Only region mode
    // enables the boxes and the selection buttons.
    if (full && region) (settings_.RecordMode ? full : region)->setChecked(true);
    EnableRegionControls(settings_.RecordMode == 0);

    monitors_ = qobject_cast<QComboBox*>(platform::GetDlgItem(this, IDC_MONITOR));
    RefreshMonitors();
    if (monitors_)
        connect(monitors_, qOverload<int>(&QComboBox::activated), this, [this](int row) { OnMonitorChosen(row); });
    // RefreshMonitors runs above before overlay_ exists, and its overlay rebuild is skipped while
    // overlay_ is null.
    FollowScreens(this, [this] { RefreshMonitors(); });

    // The region overlay, hidden until Select Region.
    overlay_ = std::make_unique<CCutScreenDlg>(screenWidth_, screenHeight_);

    // Texts from the catalogue.
    for (const CatalogueText& t : kTexts)
        platform::SetDlgItemText(this, t.id, GetText("SelectArea", t.key));

    // The controls' handlers.
    auto onClick = [this](int id, void (CRegionDlg::*handler)()) {
        if (auto* b = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, id)))
            connect(b, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick(IDC_FULL_SCREEN, &CRegionDlg::OnFullScreen);
    onClick(IDC_SELECTED_REGION, &CRegionDlg::OnSelectedRegion);
    onClick(IDC_SHOW_FLASHING, &CRegionDlg::OnShowFlashing);
    onClick(IDC_SHOW_SELECTED, &CRegionDlg::OnShowSelected);
    onClick(IDC_SELECT_WINDOW, &CRegionDlg::OnSelectWindow);
    onClick(IDC_SELECT_REGION, &CRegionDlg::OnSelectRegion);
    for (Box box : kBoxes)
        if (QLineEdit* edit = Edit(box))
            connect(edit, &QLineEdit::textChanged, this, [this, box] { OnEditChange(box); });
}

void CRegionDlg::RefreshMonitors() {
    screenWidth_ = desktop_->ScreenWidth();
    screenHeight_ = desktop_->ScreenHeight();
    for (int i = 0; i < 4; ++i)
        if (auto* spin = qobject_cast<platform::UpDownCtrl*>(platform::GetDlgItem(this, kSpinIds[i])))
            spin->SetRange(0, i % 2 == 0 ? screenWidth_ : screenHeight_);
    // The overlay is rebuilt at the new size only when it exists and is not open, so an overlay in
    // use is not destroyed.
    if (overlay_ && !RegionOverlayOpen) overlay_ = std::make_unique<CCutScreenDlg>(screenWidth_, screenHeight_);
    if (!monitors_) return;
    const std::vector<recording::Monitor> monitors = desktop_->Monitors();
    // Signals are blocked while the list is cleared and refilled, so the rebuild emits nothing to
    // listeners.
    const QSignalBlocker quiet(monitors_);
    monitors_->clear();
    // With one monitor or none, the list is hidden and left empty, and RecordMonitor is not
    // changed.
    monitors_->setVisible(monitors.size() > 1);
    if (monitors.size() <= 1) return;
    // A new configuration records the monitor the main window is on.
    if (settings_.RecordMonitor.empty()) settings_.RecordMonitor = desktop_->MonitorOf(this);
    for (const recording::Monitor& monitor : monitors)
        monitors_->addItem(QString::fromStdString(recording::MonitorLabel(monitor)),
                           QString::fromStdString(monitor.name));
    // The last row carries recording::kAllMonitors as its data. Rows are matched by data, not by
    // label.
    monitors_->addItem(QString::fromStdString(GetText("SelectArea", "AllMonitors")),
                       QString::fromLatin1(recording::kAllMonitors));
    const int row = monitors_->findData(QString::fromStdString(settings_.RecordMonitor));
    // If the stored monitor is no longer present, the first row is selected, but RecordMonitor
    // keeps its old value until a row is chosen.
    monitors_->setCurrentIndex(row >= 0 ? row : 0);
}

void CRegionDlg::OnMonitorChosen(int row) {
    if (!monitors_ || row < 0) return;
    settings_.RecordMonitor = monitors_->itemData(row).toString().toStdString();
}

void CRegionDlg::EnableRegionControls(bool enable) {
    std::vector<int> ids{IDC_SELECT_WINDOW, IDC_SELECT_REGION, IDC_SHOW_FLASHING, IDC_SHOW_SELECTED};
    ids.insert(ids.end(), std::begin(kEditIds), std::end(kEditIds));
    ids.insert(ids.end(), std::begin(kLabelIds), std::end(kLabelIds));
    for (int id : ids)
        if (QWidget* control = platform::GetDlgItem(this, id)) control->setEnabled(enable);
}

void CRegionDlg::EnableModeChoices(bool enable) {
    for (int id : {IDC_FULL_SCREEN, IDC_SELECTED_REGION, IDC_MONITOR})
        if (QWidget* control = platform::GetDlgItem(this, id)) control->setEnabled(enable);
}

void CRegionDlg::OnFullScreen() {
    platform::Display().PrepareMonitorArea();
    if (auto* full = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, IDC_FULL_SCREEN)))
        full->setChecked(true);
    EnableRegionControls(false);
    // Full-screen mode is stored as 1, sends the frame message with 1 and sets the main window's
    // area line.
    settings_.RecordMode = 1;
    SendFlashFrame(1);
    SetMainStatus("FullRecordMode");
}

void CRegionDlg::OnSelectedRegion() {
    settings_.RecordMode = 0;
    // Region mode also sets FlashingRect to 1 in the settings, without touching the Show Flashing
    // checkbox.
    settings_.FlashingRect = 1;
    if (area::ShowSelectedArea) SendFlashFrame(0);
    if (auto* region = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, IDC_SELECTED_REGION)))
        region->setChecked(true);
    EnableRegionControls(true);
    SetMainStatus("SelectMode");
}

void CRegionDlg::OnShowFlashing() {
    auto* check = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, IDC_SHOW_FLASHING));
    settings_.FlashingRect = check && check->isChecked() ? 1 : 0;
}

void CRegionDlg::OnShowSelected() {
    auto* check = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, IDC_SHOW_SELECTED));
    const bool on = check && check->isChecked();
    area::ShowSelectedArea = on ? 1 : 0;
    // Checking the box sends the frame message with 0; unchecking it sends 1.
    SendFlashFrame(on ? 0 : 1);
}

void CRegionDlg::OnEditChange(Box changed) {
    // Changes are ignored while the overlay or the picker is open or while WriteSettingsToBoxes
    // sets texts; otherwise the rewrite below would re-enter here.
    if (RegionOverlayOpen || WindowPickerOpen || writing_) return;
    // ReadBoxes stops at the first box that is not an integer, after warning. Boxes read before it
    // are already stored, and the rest keep their old settings, which the clamp and rewrite below
    // put back into the boxes.
    ReadBoxes();
    // Only the changed box is tested. On a 1920-wide screen with Left 100, a Width of 2000 becomes
    // 1820, what is left of the screen.
    const AreaBoxes clamped = ClampChangedBox(
        AreaBoxes{settings_.RecordLeft, settings_.RecordTop, settings_.RecordRight,
                  settings_.RecordBottom},
        changed, screenWidth_, screenHeight_);
    settings_.RecordLeft = clamped.left;
    settings_.RecordTop = clamped.top;
    settings_.RecordRight = clamped.width;
    settings_.RecordBottom = clamped.height;
    WriteSettingsToBoxes();
    if (area::ShowSelectedArea) SendFlashFrame(0);
}

void CRegionDlg::ReadBoxes() {
    for (Box box : kBoxes) {
        QLineEdit* edit = Edit(box);
        if (!edit) continue;
        const std::optional<int> value = ParseBoxInteger(edit->text().toStdString());
        if (!value) {
            platform::MessageBox(mainWindow_, GetText("MsgBox", "EnterInteger"), "",
                                 platform::MB_OK | platform::MB_ICONWARNING);
            edit->setFocus();
            return;
        }
        *SettingOf(settings_, box) = *value;
    }
}

void CRegionDlg::WriteSettingsToBoxes() {
    // writing_ stays set while the texts change, so each textChanged returns early in
    // OnEditChange. Only texts that differ are set.
    writing_ = true;
    for (Box box : kBoxes) {
        QLineEdit* edit = Edit(box);
        const QString text = QString::number(*SettingOf(settings_, box));
        if (edit && edit->text() != text) edit->setText(text);
    }
    writing_ = false;
}

void CRegionDlg::WriteBoxes(const AreaBoxes& boxes) {
    // writing_ is not set here, so each text set fires OnEditChange, which reads and clamps the
    // boxes unless the picker or overlay flag is still up.
    const int values[] = {boxes.left, boxes.top, boxes.width, boxes.height};
    for (int i = 0; i < 4; ++i)
        platform::SetDlgItemText(this, kEditIds[i], std::to_string(values[i]).c_str());
}

void CRegionDlg::OnSelectWindow() {
    if (platform::Display().DesktopPicksWindows()) {
        OnSelectWindowOnPortal();
        return;
    }
    // The main window is hidden and the screen given time to repaint before the windows are listed
    // and the picker takes its snapshot.
    SendFlashFrame(1);
    HideMain();
    WindowPickerOpen = 1;
    // The picture is taken once the screen has repainted without the main window.
    desktop_->Settle(kSettleMs);

    // The grid is built after the pause, from the windows as they are stacked at that moment.
    WindowGrid grid(screenWidth_, screenHeight_, desktop_->TopLevelWindows());
    CCapDialog picker(grid, *desktop_);
    // exec runs the picker modally; it is accepted only on a left release.
    const bool picked = picker.exec() == QDialog::Accepted;
    if (!picked) {
        ShowMain();
        if (area::ShowSelectedArea) SendFlashFrame(0);
        WindowPickerOpen = 0;
        return;
    }
    // The boxes are written while WindowPickerOpen is still 1, so OnEditChange ignores these text
    // changes.
    WriteBoxes(PickedRectToBoxes(picker.PickedRect, screenWidth_, screenHeight_));
    ShowMain();
    WindowPickerOpen = 0;
    if (area::ShowSelectedArea) SendFlashFrame(0);
}

// On a Wayland session X11 sees only the XWayland windows, so the picker cannot offer the
// user's windows. Where the portal offers a window source, the desktop's own picker chooses the
// window and the recording takes that window's stream; the boxes show its size. Elsewhere a
// region drawn round the window stands in.
void CRegionDlg::OnSelectWindowOnPortal() {
    if (!platform::CastOffersWindows()) {
        WriteLogLine("Select Window: the desktop's portal offers no window source");
        // When no window source is offered, answering Yes switches to drawing a region instead.
        if (platform::MessageBox(mainWindow_, GetText("MsgBox", "WindowSourceMissing"), "",
                                 platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES)
            OnSelectRegion();
        return;
    }
    int width = 0, height = 0;
    // The frame rate and pointer visibility come from the settings; the portal fills in the picked
    // window's width and height.
    const platform::wayland::CastFault fault =
        platform::PickCastWindow(settings_.FrameRate, &width, &height,
                                 settings_.RecordMouse ? platform::CastPointer::Shown : platform::CastPointer::Hidden);
    // A fault or a size that is zero or negative counts as no pick. A cancellation gets its own
    // message, and other faults share one.
    if (fault != platform::wayland::CastFault::None || width <= 0 || height <= 0) {
        WriteLogLine("Select Window: no window was picked through the portal");
        platform::MessageBox(mainWindow_,
                             GetText("MsgBox", fault == platform::wayland::CastFault::Cancelled
                                                   ? "WindowPickCancelled"
                                                   : "WindowPickFailed"),
                             "", platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    WriteLogLine("Select Window: the portal gave a window of " + std::to_string(width) + "x" +
                 std::to_string(height));
    // The portal gives only a size, so the area is placed at 0,0.
    WriteBoxes({0, 0, width, height});
    if (area::ShowSelectedArea) SendFlashFrame(0);
}

void CRegionDlg::OnSelectRegion() {
    platform::Display().PrepareMonitorArea();
    // The flag is raised first, so box changes while the overlay is up are ignored until Release
    // or Cancel clears it.
    RegionOverlayOpen = 1;
    SendFlashFrame(1);
    HideMain();
    desktop_->Settle(kSettleMs);

    CCutScreenDlg::Session session;
    session.page = this;
    session.mainWindow = mainWindow_;
    session.showSelected = area::ShowSelectedArea != 0;
    session.cursor = resources::LoadCursorResource(resources::kIdcOverlay);
    // The picture is taken after the pause, once the main window is gone, and the dimmed version
    // is made from it here once.
    session.plainShot = desktop_->Snapshot().convertToFormat(QImage::Format_RGB32);
    session.dimmedShot = MakeDimmedShot(session.plainShot);
    // Open shows the overlay and returns; Release or Cancel later clears the flag and shows the
    // main window again.
    overlay_->Open(std::move(session));
}

void CRegionDlg::SendFlashFrame(platform::WPARAM wParam) {
    platform::SendMessage(mainWindow_, resources::WM_USER_FLASHFRAME, wParam, 0);
}

void CRegionDlg::SetMainStatus(const char* key) {
    // Only the main window's area line changes, and nothing happens if the handle has no widget.
    if (QWidget* main = platform::WidgetOf(mainWindow_))
        platform::SetDlgItemText(main, resources::main_window::IDC_AREA_LINE, GetText("StatusInfo", key));
}

void CRegionDlg::ShowMain() {
    if (QWidget* main = platform::WidgetOf(mainWindow_)) main->showNormal();
}

void CRegionDlg::HideMain() {
    if (QWidget* main = platform::WidgetOf(mainWindow_)) main->hide();
}

}  // namespace area
