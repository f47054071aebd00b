#include "platform/wayland/screen_cast.h"

#include "platform/wayland/cast_screen_source.h"
#include "platform/wayland/pipewire_stream.h"
#include "platform/wayland/session_watch.h"
#include "platform/core/platform_log.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

using wayland::CastFault;
using wayland::CastSource;

constexpr int kAnswerMs = 120000;  // the user may take a while in the desktop's chooser
constexpr int kFirstFrameMs = 2000;

struct Cast {
    QString session;
    std::vector<wayland::CastPart> parts;  // one a stream; the first is the window's
    wayland::CastSourceKind kind;
    int width = 0, height = 0;  // the first stream's size as the portal gave it at Start
    unsigned cursorMode = 0, cursorModes = 0;  // asked for, and offered by the portal

    const std::shared_ptr<wayland::PipeWireStream>& First() const { return parts.front().stream; }
    bool Open() const {
        return std::any_of(parts.begin(), parts.end(), [](const wayland::CastPart& part) {
            return !part.stream->Ended();
        });
    }
};

struct CastState {
    CastTokenStore store;
    CastSource wanted = CastSource::Monitor;
    bool pointer = true;  // the desktop draws the pointer where it sends no metadata
    bool opening = false;
    bool askedAgain = false;  // the open cast is the user's second answer for an area: not asked a third time
    std::unique_ptr<wayland::SessionWatch> watch;
    std::mutex mutex;  // guards `cast` (read by the recording thread)
    Cast cast;
};

CastState& State() {
    static CastState state;
    return state;
}

Cast CurrentCast() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().cast;
}

void Replace(Cast cast) {
    Cast old;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        old = std::exchange(State().cast, std::move(cast));
    }
    if (!old.session.isEmpty()) wayland::ClosePortalSession(old.session);
}

void StoreToken(CastSource source, const wayland::PortalCast& started) {
    CastTokenStore& store = State().store;
    if (!store.save) return;
    if (!store.save(source, started.restoreToken))
        LogPlatformLine("Screen cast: the permission token could not be written to Config.ini");
}

// "PipeWire node N, monitor WxH at X,Y" (or ", a window WxH") for the log.
std::string Described(const wayland::PortalStream& stream, bool window) {
    std::string text = "PipeWire node " + std::to_string(stream.node) + (window ? ", a window " : ", monitor ") +
                       std::to_string(stream.width) + "x" + std::to_string(stream.height);
    if (!window) text += " at " + std::to_string(stream.x) + "," + std::to_string(stream.y);
    return text;
}

// A stream for each of the cast's; empty (and every connection closed) when one cannot be opened.
std::vector<wayland::CastPart> OpenStreams(const wayland::PortalCast& started, int frameRate) {
    std::vector<wayland::CastPart> parts;
    for (std::size_t i = 0; i < started.streams.size(); ++i) {
        const wayland::PortalStream& s = started.streams[i];
        std::string why;
        std::shared_ptr<wayland::PipeWireStream> stream =
            wayland::PipeWireStream::Open(s.pipewireFd, s.node, frameRate, &why);
        if (!stream) {
            LogPlatformLine("Screen cast not opened: " + why);
            for (std::size_t j = i + 1; j < started.streams.size(); ++j) close(started.streams[j].pipewireFd);
            return {};
        }
        parts.push_back({stream, {s.x, s.y, s.width, s.height}});
    }
    return parts;
}

// Opens a cast of `source` in place of the one open; `offerToken` false has the user asked.
CastFault OpenCast(CastSource source, int frameRate, bool offerToken = true) {
    CastState& state = State();
    state.opening = true;
    state.watch.reset();
    Replace({});
    const std::string token = offerToken && state.store.load ? state.store.load(source) : std::string();
    wayland::PortalCast started = wayland::StartPortalCast(source, token, kAnswerMs, state.pointer);
    state.opening = false;
    if (started.tokenRefused || started.fault == CastFault::None) StoreToken(source, started);
    if (started.fault != CastFault::None) {
        LogPlatformLine("Screen cast not opened: " + started.detail);
        return started.fault;
    }
    const bool window = source == CastSource::Window;
    std::vector<wayland::CastPart> parts = OpenStreams(started, frameRate);
    if (parts.empty()) {
        wayland::ClosePortalSession(started.session);
        return CastFault::NoStream;
    }
    std::string streams;
    for (const wayland::PortalStream& s : started.streams)
        streams += (streams.empty() ? "" : "; ") + Described(s, window);
    LogPlatformLine("Screen cast opened: " + streams +
             (started.cursorMetadata                               ? ", the pointer as metadata"
              : started.cursorMode == wayland::kCursorEmbedded ? ", the pointer embedded"
                                                               : ", the pointer hidden") +
             (token.empty() || started.tokenRefused ? ", chosen by the user"
                                                    : ", restored from the stored permission"));
    std::vector<std::weak_ptr<wayland::PipeWireStream>> weak;
    for (const wayland::CastPart& part : parts) weak.push_back(part.stream);
    state.watch = std::make_unique<wayland::SessionWatch>(started.session, [weak] {
        for (const auto& each : weak)
            if (auto ended = each.lock()) ended->End("the desktop ended the screen cast");
    });
    wayland::CastSourceKind kind;
    kind.window = window;
    kind.pointerMetadata = started.cursorMetadata;
    if (window) parts.front().monitor = {};
    const wayland::PortalStream& first = started.streams.front();
    Replace({started.session, parts, kind, first.width, first.height, started.cursorMode, started.cursorModes});
    for (const wayland::CastPart& part : parts) part.stream->WaitForFrame(kFirstFrameMs);
    return CastFault::None;
}

// Whether a monitor the cast shares holds the centre of `area` (a cast whose monitors' places
// are not known is taken to).
bool Shows(const Cast& cast, const CastArea& area) {
    const int x = area.left + area.width / 2, y = area.top + area.height / 2;
    for (const wayland::CastPart& part : cast.parts) {
        const wayland::MonitorArea& m = part.monitor;
        if (m.width <= 0 || m.height <= 0) return true;
        if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) return true;
    }
    return false;
}

// `pointer` becomes the wish for the casts opened from now on (Any keeps the last one).
void WantPointer(CastPointer pointer) {
    if (pointer != CastPointer::Any) State().pointer = pointer == CastPointer::Shown;
}

// True when `cast` draws the pointer otherwise than wished, and would draw it as wished once
// opened again (a cast with cursor metadata leaves the pointer to the recorder).
bool PointerAsNotWished(const Cast& cast) {
    if (cast.parts.empty() || cast.kind.pointerMetadata) return false;
    return wayland::ChooseCursorMode(cast.cursorModes, State().pointer) != cast.cursorMode;
}

}  // namespace

void SetCastTokenStore(CastTokenStore store) { State().store = std::move(store); }

CastFault EnsureScreenCast(int frameRate, const CastArea* area, CastPointer pointer) {
    CastState& state = State();
    if (state.opening) return CastFault::TimedOut;
    const Cast current = CurrentCast();
    const bool wantWindow = state.wanted == CastSource::Window;
    WantPointer(pointer);
    bool open = !current.parts.empty() && current.Open() && current.kind.window == wantWindow;
    if (open && PointerAsNotWished(current)) {
        LogPlatformLine(std::string("Screen cast: opened again for the desktop to ") +
                 (state.pointer ? "draw its pointer" : "leave its pointer out"));
        open = false;
    }
    if (open && (wantWindow || !area || Shows(current, *area))) return CastFault::None;
    if (!open) {
        state.askedAgain = false;
        const CastFault fault = OpenCast(state.wanted, frameRate);
        if (fault != CastFault::None || wantWindow || !area || Shows(CurrentCast(), *area)) return fault;
    }
    const std::string where = std::to_string(area->width) + "x" + std::to_string(area->height) + " at " +
                              std::to_string(area->left) + "," + std::to_string(area->top);
    if (state.askedAgain) {
        LogPlatformLine("Screen cast: the area " + where + " lies on no shared monitor; it records black");
        return CastFault::None;
    }
    LogPlatformLine("Screen cast: the area " + where + " lies on no monitor the desktop shares; asking which to share");
    const CastFault fault = OpenCast(CastSource::Monitor, frameRate, false);
    state.askedAgain = fault == CastFault::None;
    if (state.askedAgain && !Shows(CurrentCast(), *area))
        LogPlatformLine("Screen cast: the area " + where + " is still on no shared monitor; it records black");
    return fault;
}

CastFault PickCastWindow(int frameRate, int* width, int* height, CastPointer pointer) {
    CastState& state = State();
    if (state.opening) return CastFault::TimedOut;
    WantPointer(pointer);
    const CastFault fault = OpenCast(CastSource::Window, frameRate);
    if (fault != CastFault::None) return fault;
    state.wanted = CastSource::Window;
    const Cast cast = CurrentCast();
    const wayland::StreamCounters counters = cast.First()->Counters();
    // The first frame's size; the portal's when no frame came yet.
    *width = counters.width > 0 ? counters.width : cast.width;
    *height = counters.height > 0 ? counters.height : cast.height;
    return CastFault::None;
}

void UseMonitorCast() { State().wanted = CastSource::Monitor; }

bool CastEmbedsCursor() {
    const Cast cast = CurrentCast();
    return !(!cast.parts.empty() && cast.kind.pointerMetadata);
}

namespace {

// The portal's offer, read once (nothing offered without a portal).
const wayland::ScreenCastOffer& Offer() {
    static const wayland::ScreenCastOffer offer = [] {
        wayland::ScreenCastOffer read;
        std::string detail;
        return wayland::ReadScreenCastOffer(&read, &detail) == CastFault::None ? read : wayland::ScreenCastOffer{};
    }();
    return offer;
}

}  // namespace

bool CastOffersWindows() { return (Offer().sourceTypes & wayland::kSourceWindow) != 0; }

bool CastOffersCursorMetadata() { return (Offer().cursorModes & wayland::kCursorMetadata) != 0; }

std::unique_ptr<ScreenSource> OpenCastScreenSource(std::string* note) {
    const Cast cast = CurrentCast();
    if (cast.parts.empty()) {
        if (note) *note = "Screen copy: no screen cast is open";
        return nullptr;
    }
    if (note)
        *note = cast.kind.window      ? "Screen copy reads the picked window's PipeWire stream"
                : cast.parts.size() > 1 ? "Screen copy reads the screen cast's PipeWire streams, one a monitor"
                                        : "Screen copy reads the screen cast's PipeWire stream";
    return wayland::MakeCastScreenSource(cast.parts, cast.kind);
}

CastCounters ScreenCastCounters() {
    const Cast cast = CurrentCast();
    if (cast.parts.empty()) return {};
    const wayland::StreamCounters counters = cast.First()->Counters();
    return {counters.framesReceived, counters.width, counters.height};
}

void CloseScreenCast() {
    wayland::AbandonPortalWaits();
    State().watch.reset();
    Replace({});
}

}  // namespace platform
