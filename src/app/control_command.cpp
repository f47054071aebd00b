/*
 * Parses the command line into a ControlRequest and, for a status query or a command, carries it
 * out against the recorder on the session bus, turning the outcome into an exit code and a
 * message. The kOptions table drives parsing, the help text and the bus method name alike, so one
 * row per option keeps all three in step. RunOnBus first waits while a recorder holds the instance
 * lock but is not on the bus. For Start, Toggle and ReplayStart it launches a recorder when none
 * runs, then calls the method and, after a stop, waits for the saved file's path.
 * RunControlRequest makes a QCoreApplication only for Status and Command, and RunOnBus reads the
 * program's own path from it.
 */
#include "app/control_command.h"

#include "app/log_lines.h"
#include "platform/core/instance_lock.h"
#include "platform/core/launch.h"
#include "platform/core/version.h"
#include "platform/desktop/control_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace app {

namespace {

using platform::ControlCommand;
using platform::ControlReply;

// The program name put before every error message and used in --help and --version.
constexpr const char* kName = "rivive-zuzuve";
constexpr int kCallMs = 10000;        // a command, the Start's own half-second wait included
constexpr int kStartCallMs = 60000;   // a start that waits for the desktop's screen-sharing question
// Deadline of a Status call, which never starts a recorder.
constexpr int kStatusMs = 5000;
constexpr int kRecorderUpMs = 30000;  // a recorder started by the command takes the bus name
constexpr int kSavedFileMs = 120000;  // a stop's file: the join or copy of a long recording
constexpr int kStartingMs = 5000;     // a recorder that holds its lock and is not on the bus yet

// One row of the option table. Only Command rows use `command` and `method`; the Status, Help and
// Version rows carry ControlCommand::Start as filler.
struct Option {
    const char* name;
    ControlRequest::Kind kind;
    ControlCommand command;
    const char* method;
    const char* help;
};

// The rows' order here is the order of the lines in --help.
constexpr Option kOptions[] = {
    {"--start", ControlRequest::Command, ControlCommand::Start, "Start",
     "start recording (a paused recording resumes); starts the recorder if none runs"},
    {"--stop", ControlRequest::Command, ControlCommand::Stop, "Stop",
     "stop recording and print the saved file's path once it exists"},
    {"--pause", ControlRequest::Command, ControlCommand::Pause, "Pause", "pause the recording"},
    {"--resume", ControlRequest::Command, ControlCommand::Resume, "Resume", "resume a paused recording"},
    {"--toggle", ControlRequest::Command, ControlCommand::Toggle, "Toggle",
     "start recording, or stop it when recording or paused"},
    {"--replay-start", ControlRequest::Command, ControlCommand::ReplayStart, "ReplayStart",
     "start the replay buffer: it keeps the last seconds set on the Output page"},
    {"--replay-stop", ControlRequest::Command, ControlCommand::ReplayStop, "ReplayStop",
     "stop the replay buffer"},
    {"--save-replay", ControlRequest::Command, ControlCommand::SaveReplay, "SaveReplay",
     "[SECONDS]  save the last SECONDS (all it keeps when not given) to the automatic folder"},
    {"--status", ControlRequest::Status, ControlCommand::Start, "Status",
     "print the state, the elapsed time, the replay buffer and the last saved file"},
    {"--help", ControlRequest::Help, ControlCommand::Start, "", "print this help"},
    {"--version", ControlRequest::Version, ControlCommand::Start, "", "print the version"},
};

// The toolkit's own options that take a value (QApplication reads them).
bool ToolkitOptionWithValue(const std::string& arg) {
    // Each name listed here takes the next argument as its value, so the parser skips that
    // argument too; any other single-dash word is skipped alone.
    for (const char* name : {"-style", "-stylesheet", "-platform", "-platformpluginpath", "-platformtheme",
                             "-plugin", "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session",
                             "-display", "-geometry", "-title", "-name", "-visual", "-ncols", "-cmap"})
        if (arg == name) return true;
    return false;
}

// Exact, case-sensitive match on the option's name; null for an unknown argument.
const Option* Find(const std::string& arg) {
    for (const Option& option : kOptions)
        if (arg == option.name) return &option;
    return nullptr;
}

// Only Command rows are searched, because the Status, Help and Version rows also carry
// ControlCommand::Start; returns an empty string when no row matches.
const char* Method(ControlCommand command) {
    for (const Option& option : kOptions)
        if (option.kind == ControlRequest::Command && option.command == command) return option.method;
    return "";
}

// The commands that may launch a recorder when none runs; they also get the longer call deadline.
bool StartsRecorder(ControlCommand command) {
    return command == ControlCommand::Start || command == ControlCommand::Toggle ||
           command == ControlCommand::ReplayStart;
}

// Prints "name: text" to standard error and hands back `code`, so callers can return Fail(...)
// directly.
int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kName, text.c_str());
    return code;
}

// An answer that is no answer of the recorder's: the exit code and what to say.
int Unanswered(const ControlReply& reply, int deadlineMs) {
    switch (reply.kind) {
        case ControlReply::NoRecorder:
            // A held lock with no bus name means the recorder has left the bus but not yet exited,
            // so this is exit 1 rather than 2.
            if (platform::InstanceLockHeld(kAppName)) return Fail(1, "the recorder is closing");
            return Fail(2, "no recorder is running");
        case ControlReply::NoBus: return Fail(2, "no session bus: " + reply.text);
        case ControlReply::TimedOut:
            // The deadline is shown in whole seconds: 10000 ms prints "10 s", 5000 ms prints "5
            // s".
            return Fail(1, "the recorder did not answer within " + std::to_string(deadlineMs / 1000) +
                               " s (it may be saving a recording or waiting for an answer in one of its windows)");
        default: return Fail(1, "the call failed: " + reply.text);
    }
}

int RunOnBus(const ControlRequest& request) {
    platform::ControlClient client;
    std::string why;
    if (!client.Connected(&why)) return Fail(2, "no session bus, so no recorder can be reached: " + why);

    // Status is never a starting request, even though its row carries ControlCommand::Start.
    const bool starts = request.kind == ControlRequest::Command && StartsRecorder(request.command);
    // A recorder holds its lock from its start to its end and is on the bus in between: one that
    // is starting is waited for, one that is closing is waited out (a start then starts another).
    const QDeadlineTimer deadline(starts ? kRecorderUpMs : kStartingMs);
    // Polls every 100 ms and leaves as soon as the recorder answers on the bus or the lock is
    // free. The wait is at most 30 s for a starting command and 5 s otherwise.
    while (!client.RecorderRuns() && platform::InstanceLockHeld(kAppName)) {
        if (deadline.hasExpired())
            return Fail(1, "a recorder runs but does not answer on the session bus (it is closing, or was "
                           "started without this session bus)");
        QThread::msleep(100);
    }
    // No recorder is on the bus and no lock is held, so none runs.
    if (!client.RecorderRuns()) {
        if (!starts) return Fail(2, "no recorder is running");
        // Relaunches this same executable with only --tray; ParseControlRequest treats --tray as
        // no command, so the new process becomes the recorder.
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        if (!platform::StartProgram(self, {kTrayOption})) return Fail(1, "the recorder cannot be started: " + self);
        if (!client.WaitForRecorder(kRecorderUpMs))
            return Fail(1, "the recorder was started but did not come up on the session bus within " +
                               std::to_string(kRecorderUpMs / 1000) + " s");
    }

    // Status needs no method lookup and no saved-file handling; its reply text is printed as is.
    if (request.kind == ControlRequest::Status) {
        const ControlReply reply = client.Status(kStatusMs);
        if (reply.kind != ControlReply::Answered) return Unanswered(reply, kStatusMs);
        std::printf("%s\n", reply.text.c_str());
        return 0;
    }

    // Toggle may stop or start; which one it did is known only from the reply text further down.
    const bool mayStop = request.command == ControlCommand::Stop || request.command == ControlCommand::Toggle;
    // The watch is set up before the call, so a saved-file signal sent right after the stop answer
    // cannot come before the watch exists.
    if (mayStop && !client.WatchSavedFiles()) return Fail(1, "the saved-file signal cannot be watched");
    // SaveReplay always takes its seconds: 0 is the whole buffer.
    const int seconds = request.command == ControlCommand::SaveReplay ? std::max(request.seconds, 0) : -1;
    const int deadlineMs = starts ? kStartCallMs : kCallMs;
    const ControlReply reply = client.Call(Method(request.command), deadlineMs, seconds);
    if (reply.kind != ControlReply::Answered) return Unanswered(reply, deadlineMs);
    // An answered call with a nonzero code is a refusal; its text is the reason, and the exit code
    // is 1.
    if (reply.code != 0) return Fail(1, reply.text);
    std::printf("%s\n", reply.text.c_str());
    // The answer must appear now, even when piped, because the wait for the saved file below may
    // take up to two minutes.
    std::fflush(stdout);
    // Only the stopped answer leads to a saved file. A Toggle that started recording, or any other
    // answer, ends here with 0.
    if (!mayStop || reply.text != platform::kStoppedAnswer) return 0;

    std::string path;
    // Starts as TimedOut, so a failed wait that leaves it unset ends in the timeout message.
    platform::ControlClient::NoFile noFile = platform::ControlClient::NoFile::TimedOut;
    // On success the file's path is printed as a second line after the recorder's answer.
    if (client.WaitForSavedFile(kSavedFileMs, &path, &noFile)) {
        std::printf("%s\n", path.c_str());
        return 0;
    }
    switch (noFile) {
        case platform::ControlClient::NoFile::Gone:
            return Fail(1, "the recorder ended before the recording was saved (it is kept for its next start)");
        case platform::ControlClient::NoFile::NotSaved:
            return Fail(1, "the recording was not saved: the recorder's window or log says why");
        case platform::ControlClient::NoFile::TimedOut: break;
    }
    // Reached for TimedOut: 120000 ms prints "120 s".
    return Fail(1, "the recording was not saved within " + std::to_string(kSavedFileMs / 1000) +
                       " s (a Save As dialog or a conversion may still be open in the recorder)");
}

}  // namespace

// Scans every argument: --tray may come with or without a command, -h stands for --help, and a
// second command is an error. With no command the kind stays Recorder.
ControlRequest ParseControlRequest(const std::vector<std::string>& args) {
    ControlRequest request;
    bool chosen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == kTrayOption) {
            request.tray = true;
            continue;
        }
        const Option* option = arg == "-h" ? Find("--help") : Find(arg);
        if (!option) {
            // Single-dash options are the toolkit's (-display, -style); anything else is a mistake.
            if (arg.rfind("--", 0) == 0 || arg.empty() || arg[0] != '-') {
                request.kind = ControlRequest::Invalid;
                request.error = "unknown option '" + arg + "'";
                return request;
            }
            // For example, "-style Fusion" consumes "Fusion" so it is not taken for a plain word.
            if (ToolkitOptionWithValue(arg)) ++i;
            continue;
        }
        // For example, "--start --stop" fails when it reaches --stop.
        if (chosen) {
            request.kind = ControlRequest::Invalid;
            request.error = "one command at a time ('" + arg + "' follows another)";
            return request;
        }
        chosen = true;
        request.kind = option->kind;
        request.command = option->command;
        // The seconds value is optional: it is read only when a following argument exists and does
        // not start with '-'. "--save-replay --tray" therefore leaves seconds at -1.
        if (option->command == ControlCommand::SaveReplay && option->kind == ControlRequest::Command &&
            i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') {
            const std::string& value = args[++i];
            // At most six digits, so stoi cannot overflow and the largest value is 999999.
            // "1234567", "12a" and "-5" never pass; "0" and "000" pass this test but are rejected
            // as zero.
            const bool digits = value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoi(value) == 0) {
                request.kind = ControlRequest::Invalid;
                request.error = "--save-replay wants a number of seconds from 1 to 999999, not '" + value + "'";
                return request;
            }
            request.seconds = std::stoi(value);
        }
    }
    return request;
}

std::string ControlUsage() {
    std::string text = std::string("Usage: ") + kName +
                       " [COMMAND]\n"
                       "Without a command the recorder starts (" + kTrayOption +
                       ": minimised to the tray). A command is sent to the\n"
                       "recorder running in this desktop session over the session bus:\n\n";
    for (const Option& option : kOptions) {
        char line[256];
        // Option names are padded to 15 columns; a row longer than 255 characters would be cut by
        // snprintf.
        std::snprintf(line, sizeof line, "  %-15s %s\n", option.name, option.help);
        text += line;
    }
    text +=
        "\nExit status: 0 done; 1 the recorder refused (the reason is printed) or did not answer\n"
        "in time; 2 no recorder is running (--start, --toggle and --replay-start start one).\n";
    return text;
}

// Help, Version and Invalid are answered without any application object.
int RunControlRequest(const ControlRequest& request, int argc, char** argv) {
    switch (request.kind) {
        case ControlRequest::Help: std::fputs(ControlUsage().c_str(), stdout); return 0;
        case ControlRequest::Version:
            std::printf("%s %s\n", kName, platform::GetVersionText().c_str());
            return 0;
        case ControlRequest::Invalid: return Fail(1, request.error + " (see --help)");
        case ControlRequest::Status:
        case ControlRequest::Command: {
            // argc and argv are passed on so the toolkit reads its own single-dash options; the
            // application lives only for this call.
            QCoreApplication application(argc, argv);
            return RunOnBus(request);
        }
        // main calls this only for kinds other than Recorder, so this case just falls through to
        // 0.
        case ControlRequest::Recorder: break;
    }
    return 0;
}

}  // namespace app
