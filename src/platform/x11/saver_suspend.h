#pragma once
// The X server's own screen saver and display power saving (DPMS), held off for a while on a
// connection of its own (the server ends the suspension when that connection closes).
// Thread contract: one thread at a time (the user-interface thread).
#include <string>

struct _XDisplay;

namespace platform {

class SaverSuspend {
public:
    SaverSuspend() = default;
    ~SaverSuspend() { Resume(); }
    SaverSuspend(const SaverSuspend&) = delete;
    SaverSuspend& operator=(const SaverSuspend&) = delete;

    // Suspends the screen saver and turns DPMS off (when it was on); a line for the log, empty
    // when there is no X display.
    std::string Suspend();
    // Undoes Suspend; DPMS is turned on again only when Suspend turned it off.
    void Resume();

private:
    _XDisplay* display_ = nullptr;
    bool suspended_ = false;
    bool dpmsWasOn_ = false;
};

}  // namespace platform
