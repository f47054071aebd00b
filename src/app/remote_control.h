#pragma once
// RemoteControl: the running recorder's side of the control command. It puts the control service
// on the session bus and runs each command through the main window's own Start, Pause and Stop
// commands, refusing what the buttons' states refuse (Stop while idle, Pause while paused).
// The state is told to the bus when it changes, and each saved file when its message shows.
// Thread contract: user-interface thread; the saved-file listener it installs posts to it.
#include "platform/desktop/control_bus.h"

#include <QTimer>
#include <string>

namespace app {

class CRiviveZuzuveDlg;

class RemoteControl {
public:
    explicit RemoteControl(CRiviveZuzuveDlg& dlg);
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    // Claims the service; a failure is logged and the recorder runs on without it.
    void Register();
    // Gives the service up (the recorder is closing): commands then find no recorder.
    void Close();

    platform::ControlAnswer Run(platform::ControlCommand command, int seconds);
    platform::ControlState State() const;

private:
    platform::ControlAnswer StartOrResume(const char* done);
    platform::ControlAnswer Stop();
    platform::ControlAnswer RunReplay(platform::ControlCommand command, int seconds);

    CRiviveZuzuveDlg& dlg_;
    platform::ControlService service_;
    QTimer poll_;  // also the context of the saved-file posts: none runs once it is gone
    std::string lastSaved_;
};

}  // namespace app
