#pragma once
// The screen as the cast's PipeWire streams show it, behind the ScreenSource seam: each grab
// converts the newest frame (a still screen gives the last one again). A monitor's areas are
// given in the compositor's logical coordinates and cut from the stream in its own pixels; with
// several monitors shared, each part of the area comes from the stream of the monitor it lies
// on, and what lies on none is black. A window's stream is fitted whole into the area's size,
// however the window's size changes.
// Where the stream carries the pointer as metadata, the source reports it, mapped the way the
// last grab mapped the picture; it is hidden while outside the stream.
// Thread contract: a source is used by one thread (the recording thread); the streams it shares
// with the cast guard themselves.
#include "platform/wayland/cursor_meta.h"
#include "platform/wayland/frame_pixels.h"
#include "platform/screen/screen_source.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::wayland {

class PipeWireStream;

// The cast's monitor in logical coordinates (0 × 0: take the stream's size).
struct MonitorArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// One stream of the cast and the monitor it shows (unused for a window).
struct CastPart {
    std::shared_ptr<PipeWireStream> stream;
    MonitorArea monitor;
};

struct CastSourceKind {
    bool window = false;          // the stream is one window: fitted, its position ignored
    bool pointerMetadata = false; // the pointer comes as metadata, not in the picture
};

std::unique_ptr<ScreenSource> MakeCastScreenSource(std::vector<CastPart> parts,
                                                   const CastSourceKind& kind);

// How a grab of the area (left, top, width, height) maps the stream's pixels.
struct CastMapping {
    PixelRect source;           // stream pixels shown
    int left = 0, top = 0, width = 0, height = 0;  // where they land, screen coordinates
    int frameWidth = 0, frameHeight = 0;
};

// The area (left, top, width, height) of the screen as 24-bit bottom-up rows, as
// ScreenSource::Grab gives it; false (black rows) without a frame of any part, or once every
// stream ended. `mappings`, when given, receives how each part's stream was mapped (one per part).
bool ReadCastArea(const std::vector<CastPart>& parts, const CastSourceKind& kind, int left, int top,
                  int width, int height, std::uint8_t* rows, int stride,
                  std::vector<CastMapping>* mappings = nullptr);

// The screen position of `pointer` under `mapping`; not visible outside the stream's frame.
ReportedPointer MapCastPointer(const CastPointer& pointer, const CastMapping& mapping);

}  // namespace platform::wayland
