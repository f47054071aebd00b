#include "platform/wayland/screen_cast.h"

#include "platform/wayland/cast_screen_source.h"
#include "platform/wayland/pipewire_stream.h"
#include "platform/wayland/session_watch.h"
#include "platform/x11/x_errors.h"

#include <mutex>

namespace platform {

namespace {

using wayland::CastFault;
using wayland::CastSource;

constexpr int kAnswerMs = 120000;  // the user may take a while in the desktop's chooser
constexpr int kFirstFrameMs = 2000;

struct Cast {
    QString session;
    std::shared_ptr<wayland::PipeWireStream> stream;
    wayland::CastSourceKind kind;
    int width = 0, height = 0;  // the size the portal gave at Start
};

struct CastState {
    CastTokenStore store;
    CastSource wanted = CastSource::Monitor;
    bool opening = false;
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
        LogXLine("Screen cast: the permission token could not be written to Config.ini");
}

// Opens a cast of `source` in place of the one open.
CastFault OpenCast(CastSource source, int frameRate) {
    CastState& state = State();
    state.opening = true;
    state.watch.reset();
    Replace({});
    const std::string token = state.store.load ? state.store.load(source) : std::string();
    wayland::PortalCast started = wayland::StartPortalCast(source, token, kAnswerMs);
    state.opening = false;
    if (started.tokenRefused || started.fault == CastFault::None) StoreToken(source, started);
    if (started.fault != CastFault::None) {
        LogXLine("Screen cast not opened: " + started.detail);
        return started.fault;
    }
    std::string why;
    std::shared_ptr<wayland::PipeWireStream> stream =
        wayland::PipeWireStream::Open(started.pipewireFd, started.node, frameRate, &why);
    if (!stream) {
        LogXLine("Screen cast not opened: " + why);
        wayland::ClosePortalSession(started.session);
        return CastFault::NoStream;
    }
    const bool window = source == CastSource::Window;
    LogXLine("Screen cast opened: PipeWire node " + std::to_string(started.node) +
             (window ? ", a window " : ", monitor ") + std::to_string(started.width) + "x" +
             std::to_string(started.height) +
             (window ? "" : " at " + std::to_string(started.x) + "," + std::to_string(started.y)) +
             (started.cursorMetadata ? ", the pointer as metadata" : ", the pointer embedded") +
             (token.empty() || started.tokenRefused ? ", chosen by the user"
                                                    : ", restored from the stored permission"));
    std::weak_ptr<wayland::PipeWireStream> weak = stream;
    state.watch = std::make_unique<wayland::SessionWatch>(started.session, [weak] {
        if (auto ended = weak.lock()) ended->End("the desktop ended the screen cast");
    });
    wayland::CastSourceKind kind;
    kind.window = window;
    kind.pointerMetadata = started.cursorMetadata;
    if (!window) kind.monitor = {started.x, started.y, started.width, started.height};
    Replace({started.session, stream, kind, started.width, started.height});
    stream->WaitForFrame(kFirstFrameMs);
    return CastFault::None;
}

}  // namespace

void SetCastTokenStore(CastTokenStore store) { State().store = std::move(store); }

CastFault EnsureScreenCast(int frameRate) {
    CastState& state = State();
    if (state.opening) return CastFault::TimedOut;
    const Cast current = CurrentCast();
    const bool wantWindow = state.wanted == CastSource::Window;
    if (current.stream && !current.stream->Ended() && current.kind.window == wantWindow)
        return CastFault::None;
    return OpenCast(state.wanted, frameRate);
}

CastFault PickCastWindow(int frameRate, int* width, int* height) {
    CastState& state = State();
    if (state.opening) return CastFault::TimedOut;
    const CastFault fault = OpenCast(CastSource::Window, frameRate);
    if (fault != CastFault::None) return fault;
    state.wanted = CastSource::Window;
    const Cast cast = CurrentCast();
    const wayland::StreamCounters counters = cast.stream->Counters();
    // The first frame's size; the portal's when no frame came yet.
    *width = counters.width > 0 ? counters.width : cast.width;
    *height = counters.height > 0 ? counters.height : cast.height;
    return CastFault::None;
}

void UseMonitorCast() { State().wanted = CastSource::Monitor; }

bool CastEmbedsCursor() {
    const Cast cast = CurrentCast();
    return !(cast.stream && cast.kind.pointerMetadata);
}

bool CastOffersWindows() {
    static const bool offered = [] {
        wayland::ScreenCastOffer offer;
        std::string detail;
        return wayland::ReadScreenCastOffer(&offer, &detail) == CastFault::None &&
               (offer.sourceTypes & wayland::kSourceWindow) != 0;
    }();
    return offered;
}

std::unique_ptr<ScreenSource> OpenCastScreenSource(std::string* note) {
    const Cast cast = CurrentCast();
    if (!cast.stream) {
        if (note) *note = "Screen copy: no screen cast is open";
        return nullptr;
    }
    if (note)
        *note = cast.kind.window ? "Screen copy reads the picked window's PipeWire stream"
                                 : "Screen copy reads the screen cast's PipeWire stream";
    return wayland::MakeCastScreenSource(cast.stream, cast.kind);
}

CastCounters ScreenCastCounters() {
    const Cast cast = CurrentCast();
    if (!cast.stream) return {};
    const wayland::StreamCounters counters = cast.stream->Counters();
    return {counters.framesReceived, counters.width, counters.height};
}

void CloseScreenCast() {
    wayland::AbandonPortalWaits();
    State().watch.reset();
    Replace({});
}

}  // namespace platform
