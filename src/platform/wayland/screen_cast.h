#pragma once
// The recorder's one screen cast on the portal back end: opened when the screen is first needed
// (the desktop may ask the user), kept open between recordings, closed at exit. Its restore
// token goes to the store the settings install, replaced after every Start (tokens are
// single-use), so the user chooses once.
// Thread contract: EnsureScreenCast, CastOffersWindows and CloseScreenCast run on
// the user-interface thread; OpenCastScreenSource on any thread. The source holds the
// stream it reads, so closing the cast under a recording only ends that recording's frames.
#include "platform/wayland/portal_screencast.h"
#include "platform/x11/screen_source.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

// Where the restore token is kept (Config.ini): read before a cast opens, written after.
struct CastTokenStore {
    std::function<std::string()> load;
    std::function<bool(const std::string&)> save;
};
void SetCastTokenStore(CastTokenStore store);

// Opens the cast unless one is open and streaming; None when the screen can be read.
// `frameRate` is the most frames a second asked of the desktop. Refused while a cast is
// being opened (TimedOut, nothing asked).
wayland::CastFault EnsureScreenCast(int frameRate);

// True when the portal offers windows as sources (read once; false without a portal).
bool CastOffersWindows();

// A screen source on the open cast, or null (with `note` saying why) when none is open.
std::unique_ptr<ScreenSource> OpenCastScreenSource(std::string* note);

// Frames the open cast's stream has delivered so far, and its buffer size (zeros without a cast).
struct CastCounters {
    long framesDelivered = 0;
    int width = 0, height = 0;
};
CastCounters ScreenCastCounters();

// Ends the cast (and any wait for the desktop in progress).
void CloseScreenCast();

}  // namespace platform
