#pragma once
// The control command's side of the recorder's control service (control_bus.h): whether a
// recorder answers on the session bus, its methods called with a deadline, and the saved-file
// signal awaited. No call waits longer than the deadline it is given.
// Thread contract: one thread (the command's main thread); needs a QCoreApplication.
#include <memory>
#include <string>

namespace platform {

struct ControlReply {
    enum Kind {
        Answered,    // code and text hold the recorder's answer
        NoBus,       // there is no session bus (text says why)
        NoRecorder,  // no recorder holds the service name (or it left the bus during the call)
        TimedOut,    // the recorder did not answer within the deadline
        Failed,      // the call failed otherwise (text says why)
    };
    Kind kind = Failed;
    int code = 0;
    std::string text;
};

class ControlClientReceiver;

class ControlClient {
public:
    ControlClient();
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    // False with the reason when there is no session bus.
    bool Connected(std::string* why) const;
    // A recorder holds the service name now.
    bool RecorderRuns() const;
    // Waits up to `ms` for a recorder to take the service name.
    bool WaitForRecorder(int ms) const;
    // Calls a command method ("Start", "Stop", ...) with a deadline; `seconds` >= 0 is sent as its
    // argument (SaveReplay).
    ControlReply Call(const std::string& method, int ms, int seconds = -1);
    // The one-line status, with a deadline.
    ControlReply Status(int ms);
    // Listens for FileSaved from now on; call before the command whose file is awaited.
    bool WatchSavedFiles();
    // Waits up to `ms` for the next FileSaved. False when none came: `*why` says whether the
    // recorder left the bus, ended its saving without a file, or the time ran out.
    enum class NoFile { TimedOut, Gone, NotSaved };
    bool WaitForSavedFile(int ms, std::string* path, NoFile* why);

private:
    std::unique_ptr<ControlClientReceiver> receiver_;
};

}  // namespace platform
