/*
 * Runs the small top-most status strip shown while recording: a frameless tool dialog built from
 * the IDD_STATUS template, with skinned Pause and Stop buttons and a time label. Every timer in
 * the per-id map calls OnTimer, which adds a second to ElapsedSeconds and rebuilds the text in
 * ShowTime; SetReplay and SetCountdown choose which form that text takes. The buttons change
 * StatusPaused and the Pause strip, then call the main window's actions from SetMainActions.
 * paintEvent covers the window with the skin bitmap, or with a plain fill when the bitmap did not
 * load.
 */
#include "recording/show_status_dlg.h"

#include "recording/replay_buffer.h"

#include "companions/phrasebook/phrasebook.h"
#include "platform/core/paths.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/pixels.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "skin/bitmap_utils.h"
#include "skin/bmp_button.h"
#include "skin/custom_tooltip_ctrl.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <cstdio>

namespace recording {

using namespace resources::status_window;

namespace {

constexpr std::uint32_t kTimeBackground = 0xF09652;  // 0x00BBGGRR
constexpr int kSkinSplit = 1;

std::string SkinPath(const char* name) { return platform::GetProgramFolder() + "skins/" + name; }

QString Tip(const char* key) { return QString::fromStdString(GetText("StatusInfo", key)); }

// The dialog font, narrowed and if need be made smaller until the longest time fits the label.
QFont FittingFont(QFont font, int width) {
    font.setStretch(QFont::Condensed);
    // Starts at 11 px and drops one pixel at a time while "00:00:00" is wider than the label less
    // 2 px, stopping at 7 px even if the text still overflows.
    int pixels = 11;
    font.setPixelSize(pixels);
    while (pixels > 7 && QFontMetrics(font).horizontalAdvance(QStringLiteral("00:00:00")) > width - 2)
        font.setPixelSize(--pixels);
    return font;
}

}  // namespace

// Hours wrap at 24 and every field is padded to two digits: 90061 s is 25 h 1 min 1 s and prints
// "01:01:01".
std::string FormatElapsed(std::uint64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", static_cast<long>(seconds / 3600 % 24),
                  static_cast<long>(seconds / 60 % 60), static_cast<long>(seconds % 60));
    return text;
}

std::string FormatTimeLeft(std::uint64_t total, std::uint64_t elapsed) {
    // Past the total the time left stays 0. Hours are neither wrapped nor padded, so total 3700
    // and elapsed 40 leave 3660 s, shown as "-1:01:00".
    const std::uint64_t left = elapsed < total ? total - elapsed : 0;
    char text[40];
    std::snprintf(text, sizeof text, "-%lu:%02lu:%02lu", static_cast<unsigned long>(left / 3600),
                  static_cast<unsigned long>(left / 60 % 60), static_cast<unsigned long>(left % 60));
    return text;
}

CShowStatusDlg::CShowStatusDlg(QWidget* parent)
    // A top-most strip that never takes the focus from the window being recorded.
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AlwaysShowToolTips);  // tips also while another window is active
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Recording"));
    platform::BuildDialog(*resources::FindDialogTemplate(resources::IDD_STATUS), this,
                          [this](const platform::ControlTemplate& c, QWidget* p) -> QWidget* {
                              // Returning nullptr lets the builder make its own control. For the
                              // Pause and Stop ids a skinned button is made and kept. Later lines
                              // use pause_ and stop_ directly, so the template must hold both ids,
                              // as kStatus does.
                              if (c.id != IDC_PAUSE && c.id != IDC_STOP) return nullptr;
                              auto* button = new skin::CBmpButton(p);
                              (c.id == IDC_PAUSE ? pause_ : stop_) = button;
                              return button;
                          });
    // Created at its template's size; the main window sizes it when it shows it.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Null when IDC_TIME is not a QLabel. The text is then still kept in timeText_ but shown
    // nowhere.
    time_ = qobject_cast<QLabel*>(platform::GetDlgItem(this, IDC_TIME));
    if (time_) {
        // The time on its own solid background; the text itself is drawn transparently.
        QPalette palette = time_->palette();
        palette.setColor(QPalette::Window,
                         QColor(platform::ColorRefToRgb(kTimeBackground)));
        palette.setColor(QPalette::WindowText, Qt::black);
        time_->setPalette(palette);
        time_->setAutoFillBackground(true);
        time_->setWordWrap(false);
        time_->setAlignment(Qt::AlignCenter);
        // Fitted once, to the label's width from the template; a later resize does not refit it.
        time_->setFont(FittingFont(time_->font(), time_->width()));
    }
    connect(pause_, &skin::CBmpButton::Clicked, this, [this] { OnPauseButton(); });
    connect(stop_, &skin::CBmpButton::Clicked, this, [this] { OnStopButton(); });

    background_.Attach(skin::LoadImageFile(SkinPath("ShowStatus.bmp")));
    LoadPauseStrip("showstatus_pause.bmp");
    stop_->SetStrip(skin::LoadImageFile(SkinPath("showstatus_stop.bmp")));

    tips_ = new skin::CCustomToolTipCtrl(this);
    tips_->AddTool(stop_, Tip("StopTip"));
    tips_->AddTool(pause_, Tip("StartTip"));

    StatusPaused = 0;
    ElapsedSeconds = 0;
}

CShowStatusDlg::~CShowStatusDlg() = default;

void CShowStatusDlg::LoadPauseStrip(const char* name) {
    pause_->SetStrip(skin::LoadImageFile(SkinPath(name)));
}

// Unlike OnPauseButton, it calls no main-window action and leaves the tip alone, so the main
// window can mirror its own pause and resume without being called back.
void CShowStatusDlg::SetPausedLook(bool paused) {
    StatusPaused = paused ? 1 : 0;
    LoadPauseStrip(paused ? "showstatus_start.bmp" : "showstatus_pause.bmp");
    update();
}

void CShowStatusDlg::OnPauseButton() {
    QString tip;
    // An empty action is skipped. The main window acts first, and then the flag and strip follow.
    // The new tip names what the next click does: Start while paused, Pause while running.
    if (StatusPaused == 0) {
        if (actions_.pause) actions_.pause();
        StatusPaused = 1;
        LoadPauseStrip("showstatus_start.bmp");
        tip = Tip("StartTip");
    } else {
        if (actions_.resume) actions_.resume();
        StatusPaused = 0;
        LoadPauseStrip("showstatus_pause.bmp");
        tip = Tip("PauseTip");
    }
    tips_->AddTool(pause_, tip);
    update();
}

void CShowStatusDlg::OnStopButton() {
    hide();
    if (actions_.stop) actions_.stop();
}

void CShowStatusDlg::SetTimer(int id, int ms) {
    // operator[] makes an empty slot for a new id. Its QTimer is created and connected only once,
    // so starting the same id again just restarts it at the new interval.
    std::unique_ptr<QTimer>& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        connect(timer.get(), &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(ms);
}

void CShowStatusDlg::KillTimer(int id) {
    auto it = timers_.find(id);
    // Stopped but kept, so a later SetTimer reuses it without a second connection; unknown ids are
    // ignored.
    if (it != timers_.end()) it->second->stop();
}

bool CShowStatusDlg::TimerRunning(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

void CShowStatusDlg::OnTimer(int) {
    ++ElapsedSeconds;
    ShowTime();
}

void CShowStatusDlg::ResetElapsed() {
    ElapsedSeconds = 0;
    ShowTime();
}

void CShowStatusDlg::SetCountdown(std::uint64_t seconds) {
    countdown_ = seconds;
    ShowTime();
}

void CShowStatusDlg::SetReplay(std::shared_ptr<ReplayBuffer> buffer) {
    replay_ = std::move(buffer);
    ShowTime();
}

void CShowStatusDlg::ShowTime() {
    // A replay span wins over a countdown, which wins over plain elapsed time. The span is cut to
    // whole seconds, so 65,900 ms shows "R 00:01:05".
    if (replay_) {
        const ReplayHeld held = replay_->Store().Held();
        timeText_ = "R " + FormatElapsed(static_cast<std::uint64_t>((held.toMs - held.fromMs) / 1000));
    } else {
        timeText_ = countdown_ ? FormatTimeLeft(countdown_, ElapsedSeconds) : FormatElapsed(ElapsedSeconds);
    }
    if (time_) time_->setText(QString::fromStdString(timeText_));
}

void CShowStatusDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // With WA_OpaquePaintEvent nothing is erased first, so each path paints the whole rectangle.
    if (!background_.IsLoaded()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    skin::DrawSkinBitmap(background_.Image(), painter, kSkinSplit, kSkinSplit,
                         platform::Rect{0, 0, width(), height()});
}

}  // namespace recording
