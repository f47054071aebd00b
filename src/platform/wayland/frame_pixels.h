#pragma once
// Turning a frame of the screen cast (32-bit pixels in the order the stream negotiated, rows
// `stride` bytes apart) into the 24-bit bottom-up rows ScreenSource::Grab gives, cut and, where
// the output is scaled, resampled from the stream's own pixels.
// Thread contract: pure functions on memory the caller owns.
#include <cstdint>

namespace platform::wayland {

// Byte order in memory, as PipeWire's video formats name them.
enum class PixelFormat { BGRx, RGBx, BGRA, RGBA, xRGB };

struct FrameView {
    const std::uint8_t* data = nullptr;
    int width = 0, height = 0;
    int stride = 0;  // bytes from one row to the next (the chunk's, never width × 4)
    PixelFormat format = PixelFormat::BGRx;
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The rectangle of stream pixels that shows `logical` (relative to the monitor's top-left, in the
// compositor's logical coordinates) of a monitor `logicalWidth` × `logicalHeight` whose buffers
// are `streamWidth` × `streamHeight`: edges are mapped through the ratio and rounded outwards.
PixelRect LogicalToStream(const PixelRect& logical, int logicalWidth, int logicalHeight,
                          int streamWidth, int streamHeight);

// The rectangle of stream pixels that, copied into `width` × `height`, shows a whole window
// `frameWidth` × `frameHeight`: a window that fits is centred pixel for pixel with black round
// it, a larger one is scaled down, keeping its proportions, and centred. The rectangle reaches
// past the frame where the output is padded.
PixelRect FitWindow(int frameWidth, int frameHeight, int width, int height);

// Writes the frame's `source` rectangle as `width` × `height` pixels (B, G, R) into `rows`,
// stored bottom-up `stride` bytes apart: copied pixel for pixel when the sizes agree, else taken
// from the nearest source pixel. Parts of `source` outside the frame read as black; row padding
// is zeroed.
void CopyToRows(const FrameView& frame, const PixelRect& source, int width, int height,
                std::uint8_t* rows, int stride);

// As CopyToRows, into the part `into` (top-left origin) of bottom-up rows `rowsHeight` high;
// nothing else of the rows, their padding included, is written. `into` lies within the rows.
void CopyIntoRows(const FrameView& frame, const PixelRect& source, const PixelRect& into,
                  std::uint8_t* rows, int stride, int rowsHeight);

// The part of an area (logical coordinates) that one monitor of the desktop shows: `into` is its
// place in the area's picture (top-left origin), `source` the pixels of that monitor's stream
// (`streamWidth` × `streamHeight`) that fill it. An empty `into` when the area misses the monitor.
struct AreaPart {
    PixelRect into, source;
};
AreaPart PartOnMonitor(const PixelRect& area, const PixelRect& monitor, int streamWidth,
                       int streamHeight);

}  // namespace platform::wayland
