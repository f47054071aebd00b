#pragma once
// The PipeWire stream of a screen cast: connects to the remote the portal opened, negotiates a
// 32-bit video format on shared memory (or a LINEAR DMA-BUF, mapped; a DMA-BUF of another layout,
// or one that cannot be mapped, is refused for shared memory buffers), and keeps the newest
// frame's buffer back from the compositor until a newer one arrives, so that a reader converts
// straight from it without a copy of the whole frame. Where the desktop sends the pointer as
// cursor metadata it is read from every buffer, also from those that carry no new picture.
// Thread contract: the stream runs on a PipeWire thread loop of its own. Every public member may
// be called from any thread but that loop's; ReadNewest holds the loop's lock while `read` runs,
// so the frame cannot change or go under it. The destructor stops and joins the loop thread.
#include "platform/wayland/cursor_meta.h"
#include "platform/wayland/frame_pixels.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::wayland {

struct StreamCounters {
    long framesReceived = 0;  // buffers that carried a picture
    int width = 0, height = 0;  // the negotiated buffer size (0 before the format is known)
};

class PipeWireStream {
public:
    // Connects to the remote `fd` (taken over, closed also on failure) and its node `node`,
    // asking for `frameRate` frames a second at most. Null with the reason in `why`.
    static std::unique_ptr<PipeWireStream> Open(int fd, unsigned node, int frameRate,
                                                std::string* why);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;

    // Runs `read` on the newest frame; false (without calling it) before the first frame or once
    // the stream has ended.
    bool ReadNewest(const std::function<void(const FrameView&)>& read);
    // Waits up to `ms` for the first frame; true when there is one.
    bool WaitForFrame(int ms);
    // The stream will give no more frames: the desktop ended the cast, or PipeWire went away.
    bool Ended() const;
    // Marks the stream ended for `reason` (the first reason given is kept and logged).
    void End(const std::string& reason);
    StreamCounters Counters() const;
    // The pointer as the newest buffers' cursor metadata report it (not visible without any).
    CastPointer Pointer() const;

    struct Impl;

private:
    explicit PipeWireStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::wayland
