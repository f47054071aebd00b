#pragma once
// The ScreenCast portal's dialogue over the session bus: CreateSession, SelectSources (monitors,
// as many as the user shares, or one window; the cursor as metadata, else embedded or hidden as
// the recording wants it; persisted until
// revoked where the interface knows restore tokens), Start (the desktop may ask the user), and
// OpenPipeWireRemote once for each stream. Every call has a timeout; each request's
// Response is subscribed to, under the handle token chosen for it, before the call is made.
// Thread contract: user-interface thread only. StartPortalCast runs a bounded nested event loop
// while it waits for the desktop, so the windows keep working; the caller guards against being
// entered again meanwhile.
#include <QString>
#include <string>
#include <vector>

namespace platform::wayland {

enum class CastFault {
    None,
    NoPortal,      // no desktop portal on the session bus (or no session bus)
    NoScreenCast,  // the portal offers no ScreenCast interface
    Cancelled,     // the user said no in the desktop's chooser
    Refused,       // the desktop refused or failed the cast
    TimedOut,      // no answer in time
    NoStream,      // the cast gave no PipeWire stream that could be opened
};

// Bits of AvailableSourceTypes and AvailableCursorModes.
constexpr unsigned kSourceMonitor = 1, kSourceWindow = 2;
constexpr unsigned kCursorHidden = 1, kCursorEmbedded = 2, kCursorMetadata = 4;

// What the desktop is asked to cast: a monitor, or one window its own picker chooses.
enum class CastSource { Monitor, Window };

struct ScreenCastOffer {
    unsigned version = 0;
    unsigned sourceTypes = 0;
    unsigned cursorModes = 0;
};

// One stream of a cast: a monitor (or the window) and the PipeWire connection to read it on.
struct PortalStream {
    int pipewireFd = -1;       // the caller's to close
    unsigned node = 0;
    int x = 0, y = 0;          // the monitor's position and size, logical coordinates
    int width = 0, height = 0; // (zeros when the portal did not give them)
};

struct PortalCast {
    CastFault fault = CastFault::None;
    std::string detail;        // for the log
    QString session;           // the session's object path
    std::vector<PortalStream> streams;  // at least one when the cast started
    bool cursorMetadata = false;  // the pointer comes as metadata (else embedded or hidden)
    unsigned cursorMode = 0;      // the mode asked for (kCursorHidden, ...)
    unsigned cursorModes = 0;     // the modes the portal offered
    std::string restoreToken;  // the token for the next run (empty: none given)
    bool tokenRefused = false; // the token offered was refused and the user was asked again
};

// The interface's properties; NoPortal or NoScreenCast with `detail` when they cannot be read.
CastFault ReadScreenCastOffer(ScreenCastOffer* offer, std::string* detail);

// The cursor mode to ask of a portal offering `offered`: metadata where it is offered (the
// recorder then draws the pointer or not); else embedded when `pointer` is wanted in the
// picture, hidden when not, as far as the portal offers them.
unsigned ChooseCursorMode(unsigned offered, bool pointer);

// Runs the dialogue for `source`, asking for the cursor mode ChooseCursorMode gives for
// `pointer`. `restoreToken` (may be empty) is offered where the interface knows tokens;
// a Start the desktop refuses with a token is tried once more without it. `answerMs` bounds each
// wait for a Response (the chooser's included).
PortalCast StartPortalCast(CastSource source, const std::string& restoreToken, int answerMs,
                           bool pointer = true);

// Closes the portal session (a call with a timeout; failures are logged).
void ClosePortalSession(const QString& session);

// Ends every wait StartPortalCast is in as unanswered (the recorder is closing).
void AbandonPortalWaits();

}  // namespace platform::wayland
