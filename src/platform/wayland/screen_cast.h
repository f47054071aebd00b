#pragma once
// The recorder's one screen cast on the portal back end: opened when the screen is first needed
// (the desktop may ask the user), kept open between recordings, closed at exit. It casts the
// monitors the user shares (one stream each), or the window the user picked through the desktop
// (Select Window) until another area is chosen. An area on no shared monitor has the user asked
// again. Each kind's restore token goes to the store the settings install, replaced after
// every Start (tokens are single-use), so the user chooses once.
// Thread contract: EnsureScreenCast, PickCastWindow, UseMonitorCast, CastOffersWindows,
// CastOffersCursorMetadata, CastEmbedsCursor and CloseScreenCast run on the user-interface thread; OpenCastScreenSource on any thread. The source holds the
// stream it reads, so closing the cast under a recording only ends that recording's frames.
#include "platform/wayland/portal_screencast.h"
#include "platform/screen/screen_source.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

// Where the restore token is kept (Config.ini): read before a cast opens, written after.
struct CastTokenStore {
    std::function<std::string(wayland::CastSource)> load;
    std::function<bool(wayland::CastSource, const std::string&)> save;
};
void SetCastTokenStore(CastTokenStore store);

// An area of the desktop in logical coordinates (XWayland's).
struct CastArea {
    int left = 0, top = 0, width = 0, height = 0;
};

// Whether the desktop is to draw the pointer into the picture where it does not send it as
// metadata; Any keeps what was last asked (at first: drawn).
enum class CastPointer { Any, Shown, Hidden };

// Opens the cast unless one is open and streaming; None when the screen can be read.
// `frameRate` is the most frames a second asked of the desktop. With `area`, a monitor cast
// whose shared monitors do not hold the area's centre is opened again, the user asked which to
// share (once: what is still not shared records black). A cast without cursor metadata whose
// pointer is drawn other than `pointer` asks is opened again with the stored permission.
// Refused while a cast is being opened (TimedOut, nothing asked).
wayland::CastFault EnsureScreenCast(int frameRate, const CastArea* area = nullptr,
                                    CastPointer pointer = CastPointer::Any);

// Opens a cast of one window the desktop's picker chooses, and records that window from now on;
// None with its size (the first frame's) when it streams.
wayland::CastFault PickCastWindow(int frameRate, int* width, int* height, CastPointer pointer = CastPointer::Any);
// Records the monitor again (a cast of the window is replaced at the next EnsureScreenCast).
void UseMonitorCast();

// True when the portal offers windows as sources (read once; false without a portal).
bool CastOffersWindows();
// True when the portal sends the pointer as metadata, so that the recorder draws it (and a halo
// and click marks round it); read once, false without a portal.
bool CastOffersCursorMetadata();
// True unless the open cast carries the pointer as metadata: the picture has the desktop's own
// cursor in it (or none), and no pointer is to be drawn.
bool CastEmbedsCursor();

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
