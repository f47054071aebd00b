#include "platform/wayland/screen_cast.h"

#include "platform/wayland/cast_screen_source.h"
#include "platform/wayland/pipewire_stream.h"
#include "platform/wayland/session_watch.h"
#include "platform/x11/x_errors.h"

#include <mutex>

namespace platform {

namespace {

using wayland::CastFault;

constexpr int kAnswerMs = 120000;  // the user may take a while in the desktop's chooser
constexpr int kFirstFrameMs = 2000;

struct Cast {
    QString session;
    std::shared_ptr<wayland::PipeWireStream> stream;
    wayland::MonitorArea monitor;
};

struct CastState {
    CastTokenStore store;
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

void StoreToken(const wayland::PortalCast& started) {
    CastTokenStore& store = State().store;
    if (!store.save) return;
    if (!store.save(started.restoreToken))
        LogXLine("Screen cast: the permission token could not be written to Config.ini");
}

}  // namespace

void SetCastTokenStore(CastTokenStore store) { State().store = std::move(store); }

CastFault EnsureScreenCast(int frameRate) {
    CastState& state = State();
    if (state.opening) return CastFault::TimedOut;
    const Cast current = CurrentCast();
    if (current.stream && !current.stream->Ended()) return CastFault::None;
    state.opening = true;
    state.watch.reset();
    Replace({});
    const std::string token = state.store.load ? state.store.load() : std::string();
    wayland::PortalCast started = wayland::StartPortalCast(token, kAnswerMs);
    state.opening = false;
    if (started.tokenRefused || started.fault == CastFault::None) StoreToken(started);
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
    LogXLine("Screen cast opened: PipeWire node " + std::to_string(started.node) + ", monitor " +
             std::to_string(started.width) + "x" + std::to_string(started.height) + " at " +
             std::to_string(started.x) + "," + std::to_string(started.y) +
             (token.empty() || started.tokenRefused ? ", chosen by the user"
                                                    : ", restored from the stored permission"));
    std::weak_ptr<wayland::PipeWireStream> weak = stream;
    state.watch = std::make_unique<wayland::SessionWatch>(started.session, [weak] {
        if (auto ended = weak.lock()) ended->End("the desktop ended the screen cast");
    });
    Replace({started.session, stream,
             {started.x, started.y, started.width, started.height}});
    stream->WaitForFrame(kFirstFrameMs);
    return CastFault::None;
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
    if (note) *note = "Screen copy reads the screen cast's PipeWire stream";
    return wayland::MakeCastScreenSource(cast.stream, cast.monitor);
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
