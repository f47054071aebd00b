#pragma once
// The control command: the recorder's executable run with --start, --stop, --pause, --resume,
// --toggle, --status, the replay-buffer commands, --help or --version talks to the running
// recorder on the session bus and ends. Exit codes: 0 done, 1 the recorder refused or did not
// answer in time (the reason on standard error), 2 no recorder runs. --start, --toggle and
// --replay-start start a recorder, minimised to the tray, when none runs.
// Thread contract: main thread, before any application object exists.
#include "platform/desktop/control_bus.h"

#include <string>
#include <vector>

namespace app {

// The recorder itself (no control option), started minimised to the tray when a command
// starts it.
constexpr const char* kTrayOption = "--tray";

struct ControlRequest {
    enum Kind { Recorder, Help, Version, Status, Command, Invalid };
    Kind kind = Recorder;
    platform::ControlCommand command = platform::ControlCommand::Start;
    int seconds = -1;   // --save-replay SECONDS
    bool tray = false;  // --tray given to the recorder
    std::string error;  // Invalid: what is wrong
};

ControlRequest ParseControlRequest(const std::vector<std::string>& args);
// The text of --help.
std::string ControlUsage();
// Runs a request other than Recorder; returns the exit code.
int RunControlRequest(const ControlRequest& request, int argc, char** argv);

}  // namespace app
