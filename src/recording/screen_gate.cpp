/*
 * Builds the recording's screen gate for the display this run uses: an empty gate (every function
 * null) when the display does not read a cast, otherwise one whose functions go to the platform's
 * screen cast, with prepare turning the cast's fault into a message key.
 */
#include "recording/screen_gate.h"

#include "platform/screen/display_backend.h"
#include "platform/wayland/screen_cast.h"

namespace recording {

namespace {

using platform::wayland::CastFault;

// None gives null; Refused, TimedOut, NoStream and any value outside the switch share the general
// key.
const char* CastFaultKey(CastFault fault) {
    switch (fault) {
        case CastFault::None: return nullptr;
        case CastFault::NoPortal: return "CastNoPortal";
        case CastFault::NoScreenCast: return "CastNoScreenCast";
        case CastFault::Cancelled: return "CastCancelled";
        case CastFault::Refused:
        case CastFault::TimedOut:
        case CastFault::NoStream: break;
    }
    return "CastFailed";
}

}  // namespace

ScreenGate ActiveScreenGate() {
    if (!platform::Display().ReadsACast()) return {};
    ScreenGate gate;
    gate.castEmbedsCursor = [] { return platform::CastEmbedsCursor(); };
    gate.prepare = [](int frameRate, int left, int top, int width, int height, bool pointer) {
        const platform::CastArea area{left, top, width, height};
        return CastFaultKey(platform::EnsureScreenCast(
            frameRate, &area, pointer ? platform::CastPointer::Shown : platform::CastPointer::Hidden));
    };
    gate.open = [](std::string* note) { return platform::OpenCastScreenSource(note); };
    return gate;
}

}  // namespace recording
