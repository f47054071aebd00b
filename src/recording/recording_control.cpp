/*
 * RecordingControl runs recordings from the user-interface thread, and its OnStart goes in a fixed
 * order. It takes the area (the whole screen, a monitor, or the typed region), then the stop
 * limits, then the optional screen gate, copies the settings into job_, and hands a
 * RecordEnvironment to a new recording thread. Pause and Stop only change job_'s Paused and
 * Running flags, which that thread polls. Messages the thread posts back carry recordingNumber_,
 * so one from an earlier recording leaves a newer recording alone. The previous thread is joined
 * just before the next one starts, or at destruction, where its message boxes are dismissed first.
 */
#include "recording/recording_control.h"

#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/message_box.h"
#include "platform/core/paths.h"
#include "recording/flashing_wnd.h"
#include "recording/interruption_report.h"
#include "recording/recording_messages.h"
#include "recording/start_limits.h"
#include "recording/temp_files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace recording {

namespace {

// The user-interface thread waits this long through sleep_ just before starting the recording
// thread, after the main window may have been minimized.
constexpr unsigned kStartWaitMs = 500;
// BackToIdle waits this long after clearing Running, which is the longest gap the recording thread
// leaves between reads of it, before it hides the status window.
constexpr unsigned kStopWaitMs = 50;
// Size of the status window, passed to StatusPixelSize to be turned into pixels.
constexpr int kStatusWidth = 120;
constexpr int kStatusHeight = 25;

// The key is looked up in the "MsgBox" texts and shown in a modal OK box with a warning icon and
// an empty title.
void WarningBox(RecordingHost& host, const char* key) {
    platform::MessageBox(host.MainWindow(), GetText("MsgBox", key), "",
                         platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace

// Parses like atoi but saturates: leading whitespace is skipped, then an optional sign, then
// digits up to the first non-digit. "  -12abc" gives -12, "" or "abc" gives 0, "99999999999" gives
// INT_MAX, and "-99999999999" gives INT_MIN.
int AreaTextToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX+1 keeps long digit runs from overflowing the long long, and lets
        // "-2147483648" come out as exactly INT_MIN once negated.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    // Only a positive value can still be INT_MAX+1 here, and it is brought down to INT_MAX.
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

RecordingControl::RecordingControl(RecordingHost& host, CFlashingWnd* frameWindow, AviApi& avi,
                                   audio::SoundCapture* sound)
    : host_(host), frameWindow_(frameWindow), avi_(avi), sound_(sound) {
    // Default wait and thread start; OnStart goes through these members rather than calling the
    // platform directly.
    sleep_ = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    starter_ = [this](RecordEnvironment env) { StartThread(std::move(env)); };
}

// The thread holds a pointer to job_ (env.job), so it must be joined before job_ is destroyed.
RecordingControl::~RecordingControl() { StopAndJoin(); }

// After this, OnStart only logs and returns, and no new thread can be started.
void RecordingControl::RefuseStarts() { refuseStarts_ = true; }

// A thread still recording sees Running cleared within 50 ms; one closing its files may wait for
// a message box on this thread, which is dismissed for the while, so the join never hangs and
// the files are complete (or interrupted) when it returns.
void RecordingControl::StopAndJoin() {
    // Paused is cleared as well as Running, so a paused thread also sees the stop.
    job_.Paused = 0;
    job_.Running = 0;
    KeepAwake(false);
    if (!thread_.joinable()) return;
    const bool dismissed = platform::DismissWorkerBoxes();
    thread_.join();
    if (!dismissed) platform::AllowWorkerBoxes();
}

// Joins the thread of the previous recording, which has posted its final message and cleared
// ThreadActive: it is past everything shared and ends at once.
void RecordingControl::ReleaseThread() {
    if (thread_.joinable()) thread_.join();
}

void RecordingControl::StartThread(RecordEnvironment env) {
    // Assigning to a joinable std::thread terminates the program, which is why OnStart calls
    // ReleaseThread just before this.
    thread_ = std::thread(RecordThreadProc, std::move(env));
}

void RecordingControl::KeepAwake(bool awake) {
    // Without an awake_ object nothing is held. The lines that Hold or Release return are written
    // to the log.
    if (!awake_) return;
    const std::vector<std::string> lines =
        awake ? awake_->Hold("Rivive Zuzuve", "Recording the screen") : awake_->Release();
    for (const std::string& line : lines) WriteLogLine(line);
}

void RecordingControl::ReadArea() {
    // Text that is not a number becomes 0, which TakeArea refuses as "InvalidArea" when it is the
    // width or height.
    const AreaTexts typed = host_.TypedArea();
    job_.Left = AreaTextToInt(typed.left);
    job_.Top = AreaTextToInt(typed.top);
    job_.Width = AreaTextToInt(typed.width);
    job_.Height = AreaTextToInt(typed.height);
}

void RecordingControl::OnStart() {
    if (refuseStarts_) {
        WriteLogLine("Start refused: the recorder is closing");
        return;
    }
    host_.CancelConvert() = 0;
    host_.InvalidateMain(false);

    // A Start while recording and not paused does nothing. A Start while paused resumes the same
    // recording below.
    if (host_.IsRecording() && !job_.Paused) return;
    if (!host_.IsRecording()) {
        // The previous thread has not yet posted its final message, so joining it in ReleaseThread
        // could block on its closing files. The start is refused instead.
        if (job_.ThreadActive) {
            WriteLogLine("Start refused: the previous recording is still being closed");
            return;
        }
        // wParam 1 hides the flashing frame before a new recording.
        OnFlashFrame(1, 0);
    }
    // Set before any box below, so that a Stop given while a box is up clears it; the IsRecording
    // checks further on catch that case.
    host_.IsRecording() = 1;
    settings::RecordSettings& settings = host_.Settings();

    // Resuming starts no new thread: the running thread continues once it reads Paused as 0.
    if (job_.Paused) {
        job_.Paused = 0;
        host_.ShowRunState(RunState::Recording);
        if (settings.StartMinimize) host_.MinimizeMain();
        host_.StatusShow();
        host_.StatusRunClock(true);
        host_.StatusSetPaused(false);
        return;
    }

    host_.ShowRunState(RunState::Recording);

    // RefuseStart puts the run state back to Idle and clears IsRecording.
    if (!TakeArea(settings)) {
        RefuseStart();
        return;
    }
    StopLimits limits;
    if (!PrepareLimits(&limits)) {
        RefuseStart();
        return;
    }
    if (!host_.IsRecording()) return;  // stopped while the box was up
    // The desktop may ask the user first (a Wayland session's screen cast); the windows keep
    // working meanwhile, and a Stop given then is kept.
    if (screenGate_.prepare) {
        // prepare returns null on success, or a message key that is shown in a warning box.
        if (const char* fault = screenGate_.prepare(ClampFrameRate(settings.FrameRate), job_.Left, job_.Top,
                                                    job_.Width, job_.Height, settings.RecordMouse != 0)) {
            WarningBox(host_, fault);
            RefuseStart();
            return;
        }
        if (!host_.IsRecording()) return;
    }

    // Also sets job_.Running to 1, which must happen before the thread starts, since the thread
    // loops while it is set.
    CopySettings(settings, limits);

    // With no input device, only this recording goes without sound; the setting itself is kept.
    if (job_.RecordAudio && host_.WaveInDeviceCount() == 0) {
        WriteLogLine("waveInGetNumDevs() == 0,No audio input device!");
        WarningBox(host_, "NoAudioDevice");
        job_.RecordAudio = 0;
    }

    // The desktop draws its pointer into the cast (or leaves it out, the cursor not recorded).
    if (screenGate_.castEmbedsCursor && screenGate_.castEmbedsCursor()) {
        if (job_.RecordMouse)
            WriteLogLine("The screen cast shows the desktop's own cursor: no pointer, halo or click "
                         "marks are drawn");
        job_.RecordMouse = job_.HighLightMouse = job_.ClickHighMouse = 0;
    }

    // The click hook is installed at most once and stays until BackToIdle removes it.
    // HookInstalled holds what the install returned.
    if (host_.HookInstalled() == 0 && job_.ClickHighMouse)
        host_.HookInstalled() = host_.InstallClickHook();

    if (settings.StartMinimize) host_.MinimizeMain();
    sleep_(kStartWaitMs);

    // Environment numbers this recording, so the thread's messages carry the new number.
    RecordEnvironment env = Environment(std::move(limits));
    // Must come before starter_, which overwrites thread_. ThreadActive is then set before the
    // thread exists, so a Start after this recording ends waits for it.
    ReleaseThread();  // the previous thread, done with everything shared
    job_.ThreadActive = 1;
    starter_(std::move(env));
    host_.RecordingRuns(true);

    ShowStatus();
    KeepAwake(true);

    host_.EnableAreaControls(AreaControls::All, false);

    WriteLogLine("Start Record,Record Audio " + std::to_string(job_.RecordAudio) + ",Record Mouse " +
                 std::to_string(job_.RecordMouse));
    WriteLogLine("File Type is " + std::to_string(job_.VideoType) + " ");
    if (job_.Replay) WriteLogLine("The recording keeps the replay buffer, not a file");
}

// replayNext_ is read only during OnStart, by PrepareLimits (which sets no time limit) and by
// CopySettings (which sets job_.Replay). It is cleared afterwards so a later plain Start records
// to a file. A paused recording still counts as recording, so this never resumes one.
void RecordingControl::StartReplay(std::shared_ptr<ReplayBuffer> buffer) {
    if (host_.IsRecording()) {
        WriteLogLine("Replay buffer refused: a recording runs");
        return;
    }
    replayNext_ = std::move(buffer);
    OnStart();
    replayNext_.reset();
}

RecordEnvironment RecordingControl::Environment(StopLimits limits) {
    RecordEnvironment env;
    env.job = &job_;
    env.mainWindow = host_.MainWindow();
    env.frameWindow = frameWindow_;
    env.sound = sound_;
    env.avi = &avi_;
    env.openScreen = screenGate_.open;
    // The area is copied as job_ holds it now; later changes to job_'s area do not reach the
    // thread's copy.
    env.left = job_.Left;
    env.top = job_.Top;
    env.width = job_.Width;
    env.height = job_.Height;
    // Pre-increment makes the first recording 1, so 0 never names a recording; the handlers treat
    // lParam 0 as the current one.
    env.recordingNumber = ++recordingNumber_;
    env.limits = std::move(limits);
    return env;
}

// The area of the recording: the screen, or the region typed in (refused with a box when it is
// empty or too small).
bool RecordingControl::TakeArea(settings::RecordSettings& settings) {
    // Only TakeMonitorArea sets MonitorName again; an empty name makes OnMonitorsChanged do
    // nothing.
    job_.MonitorName.clear();
    const std::vector<Monitor> monitors = host_.Monitors();
    // Full Screen with one monitor records the whole screen size at 0,0.
    if (settings.RecordMode && monitors.size() > 1) {
        TakeMonitorArea(settings, monitors);
    } else if (settings.RecordMode) {
        job_.Left = 0;
        job_.Top = 0;
        job_.Width = host_.ScreenWidth();
        job_.Height = host_.ScreenHeight();
    } else {
        ReadArea();
        const char* refusal = nullptr;
        // An empty or non-numeric width gives 0 and "InvalidArea". A width of "-5" is below
        // kMinimumSide and gives "SmallArea".
        if (job_.Width == 0 || job_.Height == 0)
            refusal = "InvalidArea";
        else if (job_.Width < kMinimumSide || job_.Height < kMinimumSide)
            refusal = "SmallArea";
        if (refusal) {
            WarningBox(host_, refusal);
            return false;
        }
        // The settings keep what was typed; the recording takes what it can hold.
        settings.RecordLeft = job_.Left;
        settings.RecordTop = job_.Top;
        settings.RecordRight = job_.Width;
        settings.RecordBottom = job_.Height;
        LimitAreaForRecording();
    }
    return true;
}

// The monitor chosen, else (none chosen yet, or one that is not there now) the one the main
// window is on.
void RecordingControl::TakeMonitorArea(settings::RecordSettings& settings, const std::vector<Monitor>& monitors) {
    // No area comes back when no monitor is chosen or the chosen one is absent.
    std::optional<Area> area = ChosenArea(monitors, settings.RecordMonitor);
    if (!area) {
        std::string instead = host_.MainWindowMonitor();
        // Falls back to the first monitor when the main window's monitor is not in the list; this
        // branch runs only with more than one monitor, so index 0 exists.
        if (MonitorNamed(monitors, instead) < 0) instead = monitors[0].name;
        if (!settings.RecordMonitor.empty())
            WriteLogLine("Monitor " + settings.RecordMonitor + " is not there: " + instead + " is recorded");
        // The settings keep the substitute, so the next start finds it directly.
        settings.RecordMonitor = instead;
        area = ChosenArea(monitors, instead);
    }
    job_.MonitorName = settings.RecordMonitor;
    job_.Left = area->left;
    job_.Top = area->top;
    job_.Width = area->width;
    job_.Height = area->height;
}

void RecordingControl::OnMonitorsChanged() {
    // Only a recording of one named monitor is affected; kAllMonitors covers them all.
    if (!host_.IsRecording() || job_.MonitorName.empty() || job_.MonitorName == kAllMonitors) return;
    const std::vector<Monitor> monitors = host_.Monitors();
    if (MonitorNamed(monitors, job_.MonitorName) >= 0) return;
    WriteLogLine("Monitor " + job_.MonitorName + " went away: the recording goes on, black where it was");
    // Clearing the name makes later changes return early, so the loss is logged once.
    job_.MonitorName.clear();
}

void RecordingControl::CopySettings(settings::RecordSettings& settings, const StopLimits& limits) {
    job_.HighLightMouseCOLOR = settings.HighLightMouseCOLOR;
    job_.ClickHighMouseRightCOLOR = settings.ClickHighMouseRightCOLOR;
    job_.HighLightMouse = settings.HighLightMouse;
    job_.RecordMouse = settings.RecordMouse;
    job_.ClickHighMouseLeftCOLOR = settings.ClickHighMouseLeftCOLOR;
    job_.ClickHighMouse = settings.ClickHighMouse;
    // Scaled by 100: a VideoQuanlity of 75 becomes 7500.
    job_.Quality = settings.VideoQuanlity * 100;
    job_.VideoType = settings.VideoType;
    job_.EncodeWhileRecording = settings.EncodeWhileRecording;
    job_.HighLightSize = settings.HighLightSize;
    // A frame rate out of range (only from a hand-edited Config.ini) is brought into it.
    job_.FrameRate = ClampFrameRate(settings.FrameRate);
    if (job_.FrameRate != settings.FrameRate) {
        WriteLogLine("FrameRate " + std::to_string(settings.FrameRate) + " cannot be recorded: " +
                     std::to_string(job_.FrameRate) + " is used");
        // Writing the clamped rate back into the settings keeps the same log line from appearing
        // on every start.
        settings.FrameRate = job_.FrameRate;
    }
    // Integer division: 30 frames per second gives 33 ms, and 7 gives 142 ms.
    job_.MsPerFrame = 1000 / job_.FrameRate;
    job_.AutoSave = settings.AutoSave;
    job_.FlashingRect = settings.FlashingRect;
    job_.RecordMode = settings.RecordMode;
    // 0 when no time limit is set, including for a replay buffer.
    job_.StopAfterSeconds = limits.stopAfterMs / 1000;
    job_.Replay = replayNext_;
    // Clears the stop reason of the previous recording.
    job_.StoppedBy = 0;
    job_.Running = 1;
    job_.RecordAudio = settings.RecordAudio;
}

// Clear of the recorded picture (see StatusPlace); the time left when a time is set.
void RecordingControl::ShowStatus() {
    const std::vector<Monitor> monitors = host_.Monitors();
    const PixelSize size = host_.StatusPixelSize(kStatusWidth, kStatusHeight);
    // StatusPlace picks a place for the status window away from the recorded area on the given
    // monitors and screen.
    const Place place = StatusPlace({job_.Left, job_.Top, job_.Width, job_.Height}, monitors, host_.ScreenWidth(),
                                    host_.ScreenHeight(), size.width, size.height);
    host_.StatusPlace(place.x, place.y, size.width, size.height);
    // A countdown of 0 is passed when there is no time limit.
    host_.StatusSetCountdown(static_cast<std::int64_t>(job_.StopAfterSeconds));
    host_.StatusSetReplay(job_.Replay);
    host_.StatusShow();
    host_.StatusRunClock(true);
}

bool RecordingControl::PrepareLimits(StopLimits* limits) {
    const settings::RecordSettings& settings = host_.Settings();
    // A replay buffer runs until stopped: it keeps only its last seconds.
    if (settings.StopAfter && settings.StopAfterSeconds > 0 && !replayNext_)
        limits->stopAfterMs = static_cast<std::uint32_t>(settings.StopAfterSeconds) * 1000;
    // Without a free-space floor, no folder is checked.
    if (!settings.StopFreeSpace || settings.StopFreeSpaceMB <= 0) return true;
    limits->floorBytes = static_cast<std::uint64_t>(settings.StopFreeSpaceMB) * kMegabyte;
    // The temporary folder is always checked, and the auto-save folder too when files are saved
    // there.
    limits->folders.push_back(GetTempFolder());
    if (settings.AutoSave && !settings.AutoSaveDir.empty()) limits->folders.push_back(settings.AutoSaveDir);
    limits->freeBytes = freeBytes_;
    // Yields a folder that is under the floor, if there is one, together with its free bytes.
    const std::optional<LowFolder> low = FolderBelow(*limits, limits->floorBytes);
    if (!low) return true;

    const std::string freeMb = std::to_string(low->freeBytes / kMegabyte);
    WriteLogLine("Only " + freeMb + " MB free in " + low->folder + ", below " +
                 std::to_string(settings.StopFreeSpaceMB) + " MB");
    const std::string text =
        FilledText("MsgBox", "LowFreeSpace", {freeMb, low->folder, std::to_string(settings.StopFreeSpaceMB)});
    const int answer = platform::MessageBox(host_.MainWindow(), text, "",
                                            platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer != platform::IDYES) {
        WriteLogLine("Start refused: too little free space");
        return false;
    }
    // Started anyway: it stops when half of what is free now has been used.
    limits->floorBytes = low->freeBytes / 2;
    WriteLogLine("Started anyway: the recording stops below " +
                 std::to_string(limits->floorBytes / kMegabyte) + " MB free");
    return true;
}

void RecordingControl::RefuseStart() {
    host_.ShowRunState(RunState::Idle);
    host_.IsRecording() = 0;
}

// A region is recorded at its size, black beyond the screen; only one too large to hold is
// brought down. The log says either.
void RecordingControl::LimitAreaForRecording() {
    const Area wanted{job_.Left, job_.Top, job_.Width, job_.Height};
    const Area limited = LimitArea(wanted);
    const auto text = [](const Area& a) {
        return std::to_string(a.left) + "," + std::to_string(a.top) + " " + std::to_string(a.width) +
               "x" + std::to_string(a.height);
    };
    // Area is compared with == only, so "changed" is written as its negation.
    if (!(limited == wanted))
        WriteLogLine("Area " + text(wanted) + " is larger than the recorder can hold: " + text(limited) +
                     " is recorded");
    const int width = host_.DesktopWidth(), height = host_.DesktopHeight();
    if (ReachesBeyond(limited, width, height))
        WriteLogLine("Area " + text(limited) + " reaches beyond the " + std::to_string(width) + "x" +
                     std::to_string(height) + " screen: black is recorded there");
    job_.Left = limited.left;
    job_.Top = limited.top;
    job_.Width = limited.width;
    job_.Height = limited.height;
}

void RecordingControl::OnPause() {
    // Ignored unless a recording runs and is not already paused. The thread stays alive and only
    // reads Paused.
    if (!job_.Running || job_.Paused) return;
    host_.StatusSetPaused(true);
    job_.Paused = 1;
    host_.ShowRunState(RunState::Paused);
    host_.StatusRunClock(false);
    host_.InvalidateMain(false);
}

void RecordingControl::OnStop() {
    // OnLimitStop also ends up here when the recording stops itself.
    BackToIdle();
    WriteLogLine("Stop Rivive Zuzuve");
}

void RecordingControl::BackToIdle() {
    if (host_.HookInstalled() != 0) {
        host_.RemoveClickHook();
        host_.HookInstalled() = 0;
    }
    host_.StatusSetPaused(false);
    KeepAwake(false);
    host_.IsRecording() = 0;
    // Before Running is cleared: the recording thread copies it for the finishing when it ends.
    if (job_.Running)
        job_.RecordedSeconds = static_cast<std::int32_t>(host_.StatusElapsedSeconds() & 0xFFFFFFFF);
    job_.Paused = 0;
    job_.Running = 0;
    host_.ShowMainForeground();
    host_.ShowRunState(RunState::Idle);
    host_.StatusResetElapsed();
    host_.StatusRunClock(false);
    // Gives the thread one polling period to see Running cleared before the status window is
    // hidden.
    sleep_(kStopWaitMs);
    host_.StatusHide();
    // Full Screen leaves the region's controls off, as the page keeps them in that mode.
    host_.EnableAreaControls(job_.RecordMode ? AreaControls::ModeChoices : AreaControls::All, true);
    host_.InvalidateMain(true);
    host_.RecordingRuns(false);
}

// Hot keys other than the three known ones are ignored; the result is always 0.
platform::LRESULT RecordingControl::OnHotKey(platform::WPARAM id, platform::LPARAM) {
    switch (id) {
        case kHotKeyStart: OnStart(); break;
        case kHotKeyPause: OnPause(); break;
        case kHotKeyStop: OnStop(); break;
        default: break;
    }
    return 0;
}

platform::LRESULT RecordingControl::OnRecordInterrupted(platform::WPARAM wParam,
                                                       platform::LPARAM lParam) {
    WriteLogLine("OnRecordInterrupted!");
    // The message of an earlier recording leaves a recording started since alone.
    const bool current = lParam == 0 || lParam == recordingNumber_;
    if (current) {
        BackToIdle();
        host_.RestoreMainToTop();
    }
    // The end record of the interrupted recording, looked up by its number; it may be absent.
    const std::optional<FinishedRecording> ended = lParam != 0 ? TakeInterrupted(lParam) : std::nullopt;
    ReportInterruption(static_cast<int>(wParam), current, ended);
    return 0;
}

// The files are those the recording's end record names. Without one (a message that did not come
// from a recording thread), the current temporary names, and only for the current recording.
void RecordingControl::ReportInterruption(int reason, bool current, const std::optional<FinishedRecording>& ended) {
    std::string video = ended ? ended->tempAviPath : current ? TempAviPath() : std::string();
    // A file that no longer exists is not reported as kept.
    if (!video.empty() && !platform::FileExists(video)) video.clear();
    std::string sound = ended ? ended->tempWavPath
                        : !video.empty() && job_.RecordAudio ? host_.TempWavPath()
                                                             : std::string();
    // The sound file is reported only alongside a kept video, and only if it exists.
    if (video.empty() || (!sound.empty() && !platform::FileExists(sound))) sound.clear();
    std::vector<std::string> kept;
    for (const std::string* file : {&video, &sound})
        if (!file->empty()) kept.push_back(*file);

    std::string line = std::string("Recording interrupted: ") + InterruptionKey(reason);
    for (const std::string& file : kept) line += ", kept " + file;
    WriteLogLine(line);
    const std::string text = InterruptionText(reason, kept);
    // If the host takes the report (returns true), no box is shown.
    if (host_.TakeInterrupted(text, video, sound)) return;
    platform::MessageBox(host_.MainWindow(), text, "", platform::MB_OK | platform::MB_ICONWARNING);
}

// The recording stopped itself: the rest of Stop, unless Stop came first.
platform::LRESULT RecordingControl::OnLimitStop(platform::WPARAM, platform::LPARAM lParam) {
    // A limit stop from an earlier recording is ignored.
    if (lParam != 0 && lParam != recordingNumber_) return 0;
    // Stop came first, and BackToIdle has already run.
    if (!job_.Running) return 0;
    OnStop();
    return 0;
}

platform::LRESULT RecordingControl::OnFlashFrame(platform::WPARAM wParam, platform::LPARAM) {
    // wParam 0 shows the frame around the typed area, 1 hides it, and any other value does
    // nothing.
    if (wParam == 0) {
        ReadArea();
        if (!frameWindow_) return 0;
        frameWindow_->SetFrameArea(job_.Left, job_.Top, job_.Width, job_.Height);
        frameWindow_->ShowFrame();
        frameWindow_->PaintFrame(kFrameRed);
    } else if (wParam == 1 && frameWindow_) {
        frameWindow_->HideFrame();
    }
    return 0;
}

void RouteRecordingMessages(platform::MessageWindow& mainWindow,
                            std::function<RecordingControl*()> control) {
    using Handler = platform::LRESULT (RecordingControl::*)(platform::WPARAM, platform::LPARAM);
    const std::pair<std::uint32_t, Handler> routes[] = {
        {WM_USER_RECORDINTERRUPTED, &RecordingControl::OnRecordInterrupted},
        {WM_USER_LIMITSTOP, &RecordingControl::OnLimitStop},
        {WM_USER_FLASHFRAME, &RecordingControl::OnFlashFrame},
        {platform::WM_HOTKEY, &RecordingControl::OnHotKey},
    };
    for (const auto& [message, handler] : routes)
        mainWindow.On(message, [control, handler](platform::WPARAM w, platform::LPARAM l) {
            RecordingControl* target = control();
            return target ? (target->*handler)(w, l) : 0;
        });
}

}  // namespace recording
