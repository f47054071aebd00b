#pragma once
// The recorder's control service on the session bus: the methods a control command calls
// (Start, Stop, Pause, Resume, Toggle, ReplayStart, ReplayStop, SaveReplay, Status), the state
// as properties (State, ElapsedSeconds, ReplayBuffer, LastSavedFile, Saving) and the signals
// StateChanged(state, elapsed) and FileSaved(path, seconds). Introspectable like any Qt object
// on the bus. Each command method answers (code, text): 0 done, 1 refused with the reason.
// Thread contract: created, called and destroyed on the user-interface thread; the methods run
// there too, from whatever event loop is running (a message box's included).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

constexpr const char* kControlService = "org.rivivezuzuve.Recorder";
constexpr const char* kControlPath = "/org/rivivezuzuve/Recorder";
constexpr const char* kControlInterface = "org.rivivezuzuve.Recorder";

// The answer text of a stop done: the command then waits for the saved file.
constexpr const char* kStoppedAnswer = "recording stopped";

enum class ControlCommand { Start, Stop, Pause, Resume, Toggle, ReplayStart, ReplayStop, SaveReplay };

struct ControlAnswer {
    int code = 0;  // 0 done, 1 refused
    std::string text;
};

struct ControlState {
    std::string state = "idle";  // "idle", "recording" or "paused"
    std::int64_t elapsedSeconds = 0;
    bool replayBuffer = false;
    std::string lastSavedFile;
    bool saving = false;  // a stopped recording is still being closed or saved
    std::string replayHeld;  // what the running buffer holds, for the status line
};

// One line: the state, the elapsed time (H:MM:SS), whether the replay buffer runs and the last
// saved file.
std::string ControlStatusLine(const ControlState& state);

class ControlAdaptor;

class ControlService {
public:
    using RunFn = std::function<ControlAnswer(ControlCommand command, int seconds)>;
    using StateFn = std::function<ControlState()>;
    ControlService(RunFn run, StateFn state);
    ~ControlService();
    ControlService(const ControlService&) = delete;
    ControlService& operator=(const ControlService&) = delete;

    // Puts the object on the session bus and claims the service name; false with the reason when
    // there is no session bus or another process holds the name.
    bool Register(std::string* why);
    // Gives the name up: from now on a command finds no recorder.
    void Unregister();
    // Emits StateChanged and the properties' change when the state differs from the last one told.
    void TellState();
    void TellFileSaved(const std::string& path, std::int64_t seconds);

private:
    std::unique_ptr<ControlAdaptor> object_;
    bool registered_ = false;
    std::string toldState_ = "idle";
};

}  // namespace platform
