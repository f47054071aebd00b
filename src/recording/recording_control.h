#pragma once
// RecordingControl: the start/pause/stop logic of the main window. It takes the RecordJob
// snapshot at Start, validates the area, installs the click hook, starts the recording thread,
// places and runs the status window, drives the flashing frame, and has the host show the state
// (RunState) and keep the Select Area controls off while a recording runs:
//   Idle (IsRecording 0, Running 0, Paused 0)   RunState::Idle
//   Recording (1, 1, 0)                         RunState::Recording
//   Paused (1, 1, 1)                            RunState::Paused
// A recording that reaches the time set ("Stop after") or the free-space floor stops itself
// (WM_USER_LIMITSTOP) and is stopped here exactly as by Stop. Before Start, a watched folder
// with less free space than the floor brings a box offering to start anyway; a recording started
// anyway stops when half of the space then free is used.
// An interruption (WM_USER_RECORDINTERRUPTED) returns to Idle as Stop does, and tells the user
// why and where the temporary files are kept; the files are left for the user.
// A Start while the previous recording thread has not yet posted its final message is refused
// (nothing changes; a log line says why) and may simply be given again. Once the recorder is
// closing (RefuseStarts) every Start is refused and logged.
// Thread contract: every operation runs on the user-interface thread; the recording thread sees
// pause and stop only through the job's Paused and Running flags. The control owns the thread:
// the previous one is joined when the next starts (it has ended by then), and StopAndJoin (also
// the destructor) stops a running recording and joins its thread, dismissing for the while the
// message boxes a worker waits for (platform::DismissWorkerBoxes), so the wait cannot hang.
// While a recording runs (and while it is paused) the screen is kept from blanking or locking;
// Stop, an interruption, a limit reached and StopAndJoin (the recorder's exit) let it go again.
// The frame window and the sound capture given to the control must outlive it.
#include "audio/sound_capture.h"
#include "platform/core/messages.h"
#include "platform/core/types.h"
#include "platform/desktop/screen_awake.h"
#include "recording/finished_recording.h"
#include "recording/record_job.h"
#include "recording/record_thread.h"
#include "recording/recording_host.h"
#include "recording/screen_gate.h"
#include "recording/stop_limits.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace recording {

class CFlashingWnd;

// Reads a decimal integer as the edit boxes' text is read: optional leading blanks and sign,
// then the leading digits; no digits gives 0.
int AreaTextToInt(const std::string& text);

class RecordingControl {
public:
    // `frameWindow` and `sound` may be null (no frame; no sound capture). `avi` is normally
    // RealAviApi().
    RecordingControl(RecordingHost& host, CFlashingWnd* frameWindow, AviApi& avi,
                     audio::SoundCapture* sound = nullptr);
    ~RecordingControl();
    RecordingControl(const RecordingControl&) = delete;
    RecordingControl& operator=(const RecordingControl&) = delete;

    RecordJob& Job() { return job_; }

    void OnStart();
    // Starts a replay recording (while idle): as Start, but the MP4 encoded while recording goes
    // to `buffer`, no time limit applies and no file is kept at its end. Job().Replay is set while
    // it runs; Stop ends it as any recording.
    void StartReplay(std::shared_ptr<ReplayBuffer> buffer);
    void OnPause();
    void OnStop();
    platform::LRESULT OnHotKey(platform::WPARAM id, platform::LPARAM lParam);
    platform::LRESULT OnRecordInterrupted(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnFlashFrame(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnLimitStop(platform::WPARAM wParam, platform::LPARAM lParam);
    // The desktop's monitors changed: a recording whose monitor went away goes on (black where
    // it was) and the log says so.
    void OnMonitorsChanged();
    // The recorder is closing: every later Start (button, tray, F8) is refused and logged.
    void RefuseStarts();
    // Stops the recording thread, if any, and waits for it to end; the files are then closed.
    void StopAndJoin();
    // From the main window's left and right button-down handlers.
    void OnButtonDown(bool rightButton) { MarkClick(job_, rightButton); }

    // Replaceable for tests: the blocking waits of Start (500 ms) and Stop (50 ms), and how the
    // recording thread is started (by default RecordThreadProc on a new thread).
    using SleepFunction = std::function<void(unsigned ms)>;
    using ThreadStarter = std::function<void(RecordEnvironment env)>;
    void SetSleep(SleepFunction sleep) { sleep_ = std::move(sleep); }
    void SetThreadStarter(ThreadStarter starter) { starter_ = std::move(starter); }
    // How the screen is kept awake (by default by asking the desktop).
    void SetScreenAwake(std::unique_ptr<platform::ScreenAwake> awake) { awake_ = std::move(awake); }
    // How free space is told (by default the file system's own count).
    void SetFreeSpace(FreeSpaceFn freeBytes) { freeBytes_ = std::move(freeBytes); }
    // The screen back end (by default the one this run uses).
    void SetScreenGate(ScreenGate gate) { screenGate_ = std::move(gate); }

private:
    void ReadArea();
    void LimitAreaForRecording();
    // Back to Idle from a Start that was refused before anything started.
    void RefuseStart();
    // The limits of the recording about to start; false when the user declined to start with
    // too little free space.
    bool PrepareLimits(StopLimits* limits);
    bool TakeArea(settings::RecordSettings& settings);
    void TakeMonitorArea(settings::RecordSettings& settings, const std::vector<Monitor>& monitors);
    // The snapshot of the settings the recording runs on.
    void CopySettings(settings::RecordSettings& settings, const StopLimits& limits);
    void ShowStatus();
    // What the recording thread about to start works with (a new recording number).
    RecordEnvironment Environment(StopLimits limits);
    // Steps of Stop that bring the window, the status window and the flags back to Idle.
    void BackToIdle();
    void ReportInterruption(int reason, bool current, const std::optional<FinishedRecording>& ended);
    void StartThread(RecordEnvironment env);
    void ReleaseThread();
    void KeepAwake(bool awake);

    RecordingHost& host_;
    CFlashingWnd* frameWindow_;
    AviApi& avi_;
    audio::SoundCapture* sound_;
    RecordJob job_;
    SleepFunction sleep_;
    ThreadStarter starter_;
    ScreenGate screenGate_ = ActiveScreenGate();
    FreeSpaceFn freeBytes_;
    std::unique_ptr<platform::ScreenAwake> awake_ = std::make_unique<platform::ScreenAwake>();
    std::thread thread_;
    platform::LPARAM recordingNumber_ = 0;  // of the last recording started
    bool refuseStarts_ = false;
    std::shared_ptr<ReplayBuffer> replayNext_;  // for the Start that StartReplay makes
};

// Routes the main window's WM_USER_RECORDINTERRUPTED, WM_USER_LIMITSTOP, WM_USER_FLASHFRAME and
// WM_HOTKEY to the control that `control` gives at the time; nothing happens (result 0) while it
// gives null.
void RouteRecordingMessages(platform::MessageWindow& mainWindow,
                            std::function<RecordingControl*()> control);

}  // namespace recording
