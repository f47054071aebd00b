/*
 * Answers the control bus for the running recorder. The constructor hands the service two
 * callbacks, Run for commands and State for queries. Once Register succeeds, a 200 ms timer pushes
 * the state, and a saved-file listener queues each saved path back onto that timer's thread. Run
 * first checks that start-up is done, that no quit is under way and that the replay buffer is
 * idle. It then sends the command through the main window's own command ids and reads State again
 * to confirm the outcome.
 */
#include "app/remote_control.h"

#include "app/main_finish_host.h"
#include "app/main_recording_host.h"
#include "app/replay_control.h"
#include "app/rivive_zuzuve_dlg.h"
#include "companions/diary/diary.h"
#include "finishing/saved_file_message.h"
#include "recording/recording_control.h"
#include "resources/resource_ids.h"

namespace app {

namespace {

using platform::ControlAnswer;
using platform::ControlCommand;
using resources::main_window::IDC_PAUSE;
using resources::main_window::IDC_START;
using resources::main_window::IDC_STOP;

// Five state pushes a second while the service is registered.
constexpr int kStatePollMs = 200;

// Code 1 marks a refusal; every successful answer in this file carries 0.
ControlAnswer Refused(const std::string& why) { return {1, why}; }

}  // namespace

RemoteControl::RemoteControl(CRiviveZuzuveDlg& dlg)
    : dlg_(dlg),
      service_([this](ControlCommand command, int seconds) { return Run(command, seconds); },
               [this] { return State(); }) {
    // Hot keys, buttons, the tray and a limit reached change the state too: it is read often.
    poll_.setInterval(kStatePollMs);
    QObject::connect(&poll_, &QTimer::timeout, [this] { service_.TellState(); });
    // With poll_ as the queued call's context, lastSaved_ and the service are touched only on
    // poll_'s thread, and a post still pending when the timer is destroyed is dropped.
    finishing::SetSavedFileListener([context = &poll_, this](const std::string& path, std::int64_t seconds) {
        QMetaObject::invokeMethod(
            context,
            [this, path, seconds] {
                lastSaved_ = path;
                service_.TellFileSaved(path, seconds);
            },
            Qt::QueuedConnection);
    });
}

RemoteControl::~RemoteControl() {
    // The listener is cleared before the service is given up, so no new post is made against this
    // object.
    finishing::SetSavedFileListener({});
    service_.Unregister();
}

void RemoteControl::Register() {
    std::string why;
    // On failure the timer never starts, so no state is ever pushed.
    if (!service_.Register(&why)) {
        WriteLogLine("The control command cannot reach this recorder: " + why);
        return;
    }
    poll_.start();
}

void RemoteControl::Close() {
    poll_.stop();
    service_.Unregister();
}

platform::ControlState RemoteControl::State() const {
    platform::ControlState state;
    state.lastSavedFile = lastSaved_;
    state.saving = FinishPending(dlg_);
    state.replayBuffer = dlg_.Replay().Running();
    state.replayHeld = dlg_.Replay().Held();
    recording::RecordingControl* recording = dlg_.Recording();
    // A start still checking its area (a box may be asking) has not begun to record.
    if (!recording || !dlg_.Flags().IsRecording || !recording->Job().Running) return state;
    state.state = recording->Job().Paused ? "paused" : "recording";
    if (MainRecordingHost* host = dlg_.RecordingHost()) state.elapsedSeconds = host->StatusElapsedSeconds();
    return state;
}

// RunCommand runs the handler synchronously, so State afterwards shows its effect. The Start
// command also resumes a paused recording, hence the two answer texts.
ControlAnswer RemoteControl::StartOrResume(const char* done) {
    dlg_.RunCommand(IDC_START);
    service_.TellState();
    if (State().state == "recording") return {0, done};
    return Refused("the recording did not start: the recorder's window or log says why");
}

ControlAnswer RemoteControl::Stop() {
    dlg_.RunCommand(IDC_STOP);
    service_.TellState();
    if (State().state == "idle") return {0, platform::kStoppedAnswer};
    return Refused("the recording did not stop");
}

ControlAnswer RemoteControl::RunReplay(ControlCommand command, int seconds) {
    ReplayControl& replay = dlg_.Replay();
    // Any command other than ReplayStart or ReplayStop counts as a save here. Only an ok answer
    // that names a path, which only a save gives, reports a file.
    const ReplayAnswer answer = command == ControlCommand::ReplayStart ? replay.Start()
                                : command == ControlCommand::ReplayStop ? replay.Stop()
                                                                        : replay.Save(seconds);
    if (answer.ok && !answer.path.empty()) {
        lastSaved_ = answer.path;
        service_.TellFileSaved(answer.path, seconds);
    }
    service_.TellState();
    return {answer.ok ? 0 : 1, answer.text};
}

ControlAnswer RemoteControl::Run(ControlCommand command, int seconds) {
    // Recording() stays null until the window initialises, and every branch below dereferences it.
    if (!dlg_.Initialised() || !dlg_.Recording()) return Refused("the recorder is still starting");
    if (dlg_.Quitting()) return Refused("the recorder is closing");
    const std::string state = State().state;
    // What each state lets the buttons do: Start while idle (and to resume), Pause while
    // recording, Stop while recording or paused.
    const bool replaying = dlg_.Replay().Running();
    // While the buffer runs, only the three replay commands get through: a Pause, for example, is
    // refused here.
    if (replaying && command != ControlCommand::ReplayStart && command != ControlCommand::ReplayStop &&
        command != ControlCommand::SaveReplay)
        return Refused("the replay buffer runs: stop it (--replay-stop) before recording");
    switch (command) {
        case ControlCommand::Start:
            if (state == "recording") return Refused("already recording");
            // Idle with the job thread still active means the previous recording is still being
            // closed.
            if (state == "idle" && dlg_.Recording()->Job().ThreadActive)
                return Refused("the last recording is still being closed: try again in a moment");
            return StartOrResume(state == "paused" ? "recording resumed" : "recording started");
        case ControlCommand::Resume:
            if (state != "paused") return Refused(state == "idle" ? "not recording" : "not paused");
            return StartOrResume("recording resumed");
        case ControlCommand::Pause:
            if (state != "recording") return Refused(state == "idle" ? "not recording" : "already paused");
            dlg_.RunCommand(IDC_PAUSE);
            service_.TellState();
            if (State().state == "paused") return {0, "recording paused"};
            return Refused("the recording did not pause");
        case ControlCommand::Stop:
            if (state == "idle") return Refused("not recording");
            return Stop();
        case ControlCommand::Toggle:
            // Toggle reruns the full Start checks with seconds 0; from paused or recording it
            // stops.
            if (state == "idle") return Run(ControlCommand::Start, 0);
            return Stop();
        case ControlCommand::ReplayStart:
        case ControlCommand::ReplayStop:
        case ControlCommand::SaveReplay:
            return RunReplay(command, seconds);
    }
    // Reached only by a command value that matches no case above.
    return Refused("unknown command");
}

}  // namespace app
