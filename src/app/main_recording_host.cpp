/*
 * Adapts the main dialog to the recording host interface, so the recording control reaches the
 * dialog's flags, settings, window calls, Select Area page and status strip through one object.
 * Most methods only forward to the dialog or to the platform screen helpers. The strip is created
 * here without a parent and handed to the dialog. The Status methods then reach it through the
 * dialog's pointer, so a strip given to the dialog earlier is used in the same way. Each Status
 * method does nothing when the dialog holds no strip, and the destructor withdraws the pointer
 * only if it is the one owned here.
 */
#include "app/main_recording_host.h"

#include "app/main_finish_host.h"
#include "app/main_skin_layout.h"
#include "app/rivive_zuzuve_dlg.h"
#include "area/region_dlg.h"
#include "audio/wave_in_capture.h"
#include "companions/clickwatch/clickwatch.h"
#include "finishing/left_recordings.h"
#include "finishing/record_finish.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/screen_pixels.h"
#include "recording/show_status_dlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <ctime>

namespace app {

MainRecordingHost::MainRecordingHost(CRiviveZuzuveDlg& dlg) : dlg_(dlg) {}

MainRecordingHost::~MainRecordingHost() {
    // Clears the dialog's pointer only while it still points at the owned strip, so a window given
    // from elsewhere stays. The owned strip is deleted after this body by its unique_ptr, so the
    // dialog never keeps a freed address.
    if (status_ && dlg_.StatusWindow() == status_.get()) dlg_.SetStatusWindow(nullptr);
}

void MainRecordingHost::CreateStatusWindow() {
    if (dlg_.StatusWindow()) return;  // one was given before initialisation (tests)
    // Without a parent: the strip stays up while the main window is minimised or hidden.
    status_ = std::make_unique<recording::CShowStatusDlg>();
    // The three actions are given in the order pause, start, stop, and each runs the main window's
    // own command. The strip's buttons therefore act exactly as the main window's buttons do.
    status_->SetMainActions({[this] { dlg_.RunCommand(IDC_PAUSE); },
                             [this] { dlg_.RunCommand(IDC_START); },
                             [this] { dlg_.RunCommand(IDC_STOP); }});
    // The strip is placed by the recorder alone: a Wayland compositor places the windows XWayland
    // maps as it likes (sway centres them), and an X11 window manager may pull a window placed
    // off the screen back onto it, into the recorded picture.
    status_->setWindowFlag(Qt::BypassWindowManagerHint);
    status_->hide();
    dlg_.SetStatusWindow(status_.get());
}

recording::CShowStatusDlg* MainRecordingHost::Status() const {
    // qobject_cast gives null both when there is no status window and when the dialog holds a
    // widget of another class. Every Status method below treats null as nothing to do.
    return qobject_cast<recording::CShowStatusDlg*>(dlg_.StatusWindow());
}

platform::WindowHandle MainRecordingHost::MainWindow() { return dlg_.Handle(); }
settings::RecordSettings& MainRecordingHost::Settings() { return dlg_.Settings(); }
std::atomic<std::int32_t>& MainRecordingHost::IsRecording() { return dlg_.Flags().IsRecording; }
std::atomic<std::int32_t>& MainRecordingHost::HookInstalled() {
    return dlg_.Flags().HookInstalled;
}
std::atomic<std::int32_t>& MainRecordingHost::CancelConvert() {
    return dlg_.Flags().CancelConvert;
}

// The erase flag is ignored, because update() schedules a repaint of the whole dialog either way.
void MainRecordingHost::InvalidateMain(bool) { dlg_.update(); }
void MainRecordingHost::MinimizeMain() { dlg_.MinimizeQuietly(); }

void MainRecordingHost::ShowMainForeground() {
    dlg_.ShowNormalQuietly();
    dlg_.raise();
    dlg_.activateWindow();
}

void MainRecordingHost::RestoreMainToTop() {
    dlg_.ShowNormalQuietly();
    dlg_.raise();
    dlg_.activateWindow();
    // Does the same as ShowMainForeground, and also gives keyboard focus to the dialog itself.
    dlg_.setFocus();
}

void MainRecordingHost::ShowRunState(recording::RunState state) { dlg_.ShowRunState(state); }

int MainRecordingHost::ScreenWidth() { return platform::PrimaryScreenPixels().width(); }
int MainRecordingHost::ScreenHeight() { return platform::PrimaryScreenPixels().height(); }

std::vector<recording::Monitor> MainRecordingHost::Monitors() {
    std::vector<recording::Monitor> monitors;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = platform::ScreenPixelGeometry(screen);
        // Each entry pairs the screen's name with its geometry in screen pixels. A name returned
        // by MainWindowMonitor can therefore be found in this list.
        monitors.push_back({screen->name().toStdString(), {g.x(), g.y(), g.width(), g.height()}});
    }
    return monitors;
}

std::string MainRecordingHost::MainWindowMonitor() {
    QScreen* screen = dlg_.screen();
    // Returns an empty name when the dialog is on no screen yet.
    return screen ? screen->name().toStdString() : std::string();
}

int MainRecordingHost::DesktopWidth() { return platform::DesktopPixelSize().width(); }
int MainRecordingHost::DesktopHeight() { return platform::DesktopPixelSize().height(); }

// Returns 0 until SetWaveInDeviceCounter is called, and also when an empty function was set.
int MainRecordingHost::WaveInDeviceCount() { return waveInCount_ ? waveInCount_() : 0; }

std::string MainRecordingHost::TempWavPath() {
    return dlg_.WaveInCapture() ? dlg_.WaveInCapture()->TempWavPath() : std::string();
}

// Returns true when the interrupted take has been dealt with. A finisher that quits on request
// takes the two paths joined by one space. Without a video path nothing is kept and false is
// returned. Otherwise the files are offered as a left-over recording, stamped with the current
// time.
bool MainRecordingHost::TakeInterrupted(const std::string& text, const std::string& videoPath,
                                        const std::string& soundPath) {
    if (finishing::RecordFinisher* finisher = FinisherOf(dlg_))
        if (finisher->QuitIfRequested(videoPath + " " + soundPath)) return true;
    if (videoPath.empty()) return false;
    finishing::LeftRecording left;
    left.aviPath = videoPath;
    left.wavPath = soundPath;
    left.modified = std::time(nullptr);
    finishing::OfferLeftRecording(dlg_.Handle(), dlg_.Settings(), left, text);
    return true;
}

int MainRecordingHost::InstallClickHook() { return SetHook(dlg_.Handle()); }
void MainRecordingHost::RemoveClickHook() { UninstallMyHook(dlg_.Handle()); }

area::CRegionDlg* MainRecordingHost::RegionPage() const {
    // Page 0 is taken as the region page. When it is of another class, the area methods do
    // nothing.
    return qobject_cast<area::CRegionDlg*>(dlg_.Page(0));
}

recording::AreaTexts MainRecordingHost::TypedArea() {
    const area::CRegionDlg* page = RegionPage();
    // Without a region page, all four texts come back empty.
    if (!page) return {};
    using area::Box;
    return {page->BoxText(Box::Left), page->BoxText(Box::Top), page->BoxText(Box::Width),
            page->BoxText(Box::Height)};
}

void MainRecordingHost::EnableAreaControls(recording::AreaControls which, bool enable) {
    area::CRegionDlg* page = RegionPage();
    if (!page) return;
    page->EnableModeChoices(enable);
    // The mode choices follow enable for either value of which, but the region controls change
    // only for All.
    if (which == recording::AreaControls::All) page->EnableRegionControls(enable);
}

void MainRecordingHost::StatusSetPaused(bool paused) {
    if (recording::CShowStatusDlg* status = Status()) status->SetPausedLook(paused);
}

void MainRecordingHost::StatusShow() {
    if (QWidget* status = dlg_.StatusWindow()) {
        // showNormal also restores a minimised strip, and raise lifts it above other windows.
        status->showNormal();
        status->raise();
    }
}

void MainRecordingHost::StatusHide() {
    if (QWidget* status = dlg_.StatusWindow()) status->hide();
}

recording::PixelSize MainRecordingHost::StatusPixelSize(int width, int height) {
    // The origin at 0,0 keeps the result a pure size, scaled by the primary screen's factor.
    const QRect pixels = platform::ToScreenPixels(QRect(0, 0, width, height),
                                                  platform::ScaleOf(QGuiApplication::primaryScreen()));
    return {pixels.width(), pixels.height()};
}

void MainRecordingHost::StatusPlace(int x, int y, int width, int height) {
    if (QWidget* status = dlg_.StatusWindow()) {
        // x and y are in screen pixels. Raising after the move keeps the strip above the windows
        // it was placed over.
        platform::PlaceAtPixels(status, {x, y, width, height});
        status->raise();
    }
}

void MainRecordingHost::StatusRunClock(bool run) {
    recording::CShowStatusDlg* status = Status();
    if (!status) return;
    // Stopping kills the same timer id that starting set, so repeated calls never leave a second
    // clock running.
    if (run)
        status->SetTimer(recording::kStatusTimerId, recording::kStatusTimerMs);
    else
        status->KillTimer(recording::kStatusTimerId);
}

std::int64_t MainRecordingHost::StatusElapsedSeconds() {
    recording::CShowStatusDlg* status = Status();
    // Returns 0 when there is no strip.
    return status ? static_cast<std::int64_t>(status->ElapsedSeconds) : 0;
}

void MainRecordingHost::StatusResetElapsed() {
    if (recording::CShowStatusDlg* status = Status()) status->ResetElapsed();
}

void MainRecordingHost::StatusSetCountdown(std::int64_t seconds) {
    if (recording::CShowStatusDlg* status = Status()) status->SetCountdown(static_cast<std::uint64_t>(seconds));
}

void MainRecordingHost::StatusSetReplay(std::shared_ptr<recording::ReplayBuffer> buffer) {
    if (recording::CShowStatusDlg* status = Status()) status->SetReplay(std::move(buffer));
}

void MainRecordingHost::RecordingRuns(bool runs) { dlg_.RecordingRuns(runs); }

}  // namespace app
