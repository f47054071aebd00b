#pragma once
// Keeps the screen from blanking or locking while a recording runs: the desktop is asked through
// org.freedesktop.ScreenSaver.Inhibit on the session bus, else through the desktop portal's
// Inhibit (idle); on X11 the server's own screen saver and DPMS are suspended as well. Release
// gives everything back; so does the destructor.
// Thread contract: user-interface thread only.
#include "platform/x11/saver_suspend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ScreenAwake {
public:
    ScreenAwake() = default;
    virtual ~ScreenAwake() { ReleaseAll(); }
    ScreenAwake(const ScreenAwake&) = delete;
    ScreenAwake& operator=(const ScreenAwake&) = delete;

    // Holds the screen awake (nothing when already held); returns lines for the log saying how,
    // or that there is no session bus to ask.
    virtual std::vector<std::string> Hold(const std::string& application, const std::string& reason);
    // Lets the screen blank again; lines for the log when something was given back.
    virtual std::vector<std::string> Release() { return ReleaseAll(); }
    bool Held() const { return held_; }

private:
    std::vector<std::string> ReleaseAll();

    bool held_ = false;
    std::uint32_t cookie_ = 0;  // of org.freedesktop.ScreenSaver, 0: none
    std::string portalRequest_;  // the portal's request object, empty: none
    SaverSuspend saver_;
};

}  // namespace platform
