#pragma once
// The screen as the cast's PipeWire stream shows it, behind the ScreenSource seam: each grab
// converts the newest frame (a still screen gives the last one again); areas are given in the
// compositor's logical coordinates and cut from the stream in its own pixels.
// Thread contract: a source is used by one thread (the recording thread); the stream it shares
// with the cast guards itself.
#include "platform/x11/screen_source.h"

#include <cstdint>
#include <memory>

namespace platform::wayland {

class PipeWireStream;

// The cast's monitor in logical coordinates (0 × 0: take the stream's size).
struct MonitorArea {
    int x = 0, y = 0, width = 0, height = 0;
};

std::unique_ptr<ScreenSource> MakeCastScreenSource(std::shared_ptr<PipeWireStream> stream,
                                                   const MonitorArea& monitor);

// The area (left, top, width, height) of the screen as 24-bit bottom-up rows, as
// ScreenSource::Grab gives it; false (black rows) without a frame or once the stream ended.
bool ReadCastArea(PipeWireStream& stream, const MonitorArea& monitor, int left, int top,
                  int width, int height, std::uint8_t* rows, int stride);

}  // namespace platform::wayland
