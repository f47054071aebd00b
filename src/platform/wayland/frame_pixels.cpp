/*
 * Converts screen-cast frames into 24-bit bottom-up rows. LogicalToStream and PartOnMonitor turn
 * logical areas into stream-pixel rectangles, and FitWindow picks the rectangle that letterboxes a
 * window. CopyToRows and CopyIntoRows then copy those pixels directly or sample the nearest ones,
 * writing black wherever the rectangle leaves the frame. OffsetsOf supplies the byte order, so one
 * copy loop serves every format.
 */
#include "platform/wayland/frame_pixels.h"

#include "platform/core/pack_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::wayland {

namespace {

// Blue, green and red positions in a 32-bit pixel; e.g. RGBx stores red first, so blue is at 2.
// BGRx and BGRA fall through to {0, 1, 2}.
ByteOrder32 OffsetsOf(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBx:
        case PixelFormat::RGBA: return {2, 1, 0};
        case PixelFormat::xRGB: return {3, 2, 1};
        case PixelFormat::BGRx:
        case PixelFormat::BGRA: break;
    }
    return {0, 1, 2};
}

// For each of `count` output positions, the source position it shows (nearest sample of
// [from, from + span)), or -1 outside [0, limit).
std::vector<int> SampleMap(int count, int from, int span, int limit) {
    std::vector<int> map(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Samples the centre of each output cell; e.g. count 4 over span 8 gives offsets 1, 3, 5
        // and 7.
        const int s = from + static_cast<int>((2LL * i + 1) * span / (2LL * count));
        map[static_cast<std::size_t>(i)] = s >= 0 && s < limit ? s : -1;
    }
    return map;
}

// Rounds toward minus infinity (FloorDiv) or plus infinity (CeilDiv) for negative numerators too,
// where plain / would truncate toward zero; e.g. FloorDiv(-3, 2) = -2 and CeilDiv(-3, 2) = -1. `b`
// must be positive.
int FloorDiv(long long a, long long b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }
int CeilDiv(long long a, long long b) { return static_cast<int>(a >= 0 ? (a + b - 1) / b : -((-a) / b)); }

}  // namespace

PixelRect LogicalToStream(const PixelRect& logical, int logicalWidth, int logicalHeight,
                          int streamWidth, int streamHeight) {
    // An unknown logical size, or equal sizes, means no scaling, so the rectangle is returned
    // unchanged.
    if (logicalWidth <= 0 || logicalHeight <= 0 ||
        (logicalWidth == streamWidth && logicalHeight == streamHeight))
        return logical;
    // E.g. logical width 1280 and stream 1920: x from 1 to 2 becomes floor(1.5)=1 to ceil(3)=3,
    // widened outward so partial pixels are included.
    const int x0 = FloorDiv(1LL * logical.x * streamWidth, logicalWidth);
    const int y0 = FloorDiv(1LL * logical.y * streamHeight, logicalHeight);
    const int x1 = CeilDiv(1LL * (logical.x + logical.width) * streamWidth, logicalWidth);
    const int y1 = CeilDiv(1LL * (logical.y + logical.height) * streamHeight, logicalHeight);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect FitWindow(int frameWidth, int frameHeight, int width, int height) {
    // A window that fits gets a negative offset of half the padding; e.g. frame 600 into 800 gives
    // x = -100, so the copy reads black there.
    if (frameWidth <= width && frameHeight <= height)
        return {(frameWidth - width) / 2, (frameHeight - height) / 2, width, height};
    // Scaled by the smaller of width / frameWidth and height / frameHeight.
    if (1LL * frameWidth * height >= 1LL * frameHeight * width) {
        const int span = static_cast<int>((1LL * height * frameWidth + width / 2) / width);
        return {0, (frameHeight - span) / 2, frameWidth, span};
    }
    const int span = static_cast<int>((1LL * width * frameHeight + height / 2) / height);
    return {(frameWidth - span) / 2, 0, span, frameHeight};
}

void CopyToRows(const FrameView& frame, const PixelRect& source, int width, int height,
                std::uint8_t* rows, int stride) {
    // Zeroes each row's padding past width×3 bytes, since CopyIntoRows writes only pixels.
    if (width <= 0 || height <= 0) return;
    const std::size_t used = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memset(rows + static_cast<std::size_t>(y) * stride + used, 0, static_cast<std::size_t>(stride) - used);
    CopyIntoRows(frame, source, {0, 0, width, height}, rows, stride, height);
}

void CopyIntoRows(const FrameView& frame, const PixelRect& source, const PixelRect& into,
                  std::uint8_t* rows, int stride, int rowsHeight) {
    const int width = into.width, height = into.height;
    if (width <= 0 || height <= 0) return;
    const ByteOrder32 o = OffsetsOf(frame.format);
    const std::size_t used = static_cast<std::size_t>(width) * 3;
    // With equal sizes rows go through PackRow32To24; otherwise the column map is built once and
    // reused for every row.
    const bool scaled = source.width != width || source.height != height;
    const std::vector<int> columns =
        scaled ? SampleMap(width, source.x, source.width, frame.width) : std::vector<int>();
    // Unscaled: the output columns [first, last) come straight from the frame.
    const int first = std::clamp(-source.x, 0, width);
    const int last = std::clamp(frame.width - source.x, first, width);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so row y of `into` is buffer row rowsHeight-1-into.y-y.
        std::uint8_t* out = rows + static_cast<std::size_t>(rowsHeight - 1 - into.y - y) * stride +
                            static_cast<std::size_t>(into.x) * 3;
        const int rowIn =
            source.y + (scaled ? static_cast<int>((2LL * y + 1) * source.height / (2LL * height)) : y);
        // Rows above or below the frame, and a frame with no data, become black.
        if (!frame.data || rowIn < 0 || rowIn >= frame.height) {
            std::memset(out, 0, used);
            continue;
        }
        const std::uint8_t* in = frame.data + static_cast<std::size_t>(rowIn) * frame.stride;
        if (!scaled) {
            std::memset(out, 0, static_cast<std::size_t>(first) * 3);
            PackRow32To24(in + static_cast<std::ptrdiff_t>(source.x + first) * 4, out + first * 3,
                          last - first, o);
            std::memset(out + static_cast<std::size_t>(last) * 3, 0,
                        static_cast<std::size_t>(width - last) * 3);
            continue;
        }
        for (int x = 0; x < width; ++x, out += 3) {
            const int sx = columns[static_cast<std::size_t>(x)];
            // -1 from SampleMap marks a column outside the frame.
            if (sx < 0) {
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            const std::uint8_t* p = in + static_cast<std::size_t>(sx) * 4;
            out[0] = p[o.b];
            out[1] = p[o.g];
            out[2] = p[o.r];
        }
    }
}

// `into` is the intersection relative to the area, and the same rectangle relative to the monitor
// goes through LogicalToStream. E.g. area (1800, 0, 200×100) on monitor (1920, 0, 1920×1080) gives
// `into` (120, 0, 80×100) and shown (0, 0, 80×100).
AreaPart PartOnMonitor(const PixelRect& area, const PixelRect& monitor, int streamWidth,
                       int streamHeight) {
    const int left = std::max(area.x, monitor.x), top = std::max(area.y, monitor.y);
    const int right = std::min(area.x + area.width, monitor.x + monitor.width);
    const int bottom = std::min(area.y + area.height, monitor.y + monitor.height);
    if (right <= left || bottom <= top) return {};
    const PixelRect shown{left - monitor.x, top - monitor.y, right - left, bottom - top};
    return {{left - area.x, top - area.y, right - left, bottom - top},
            LogicalToStream(shown, monitor.width, monitor.height, streamWidth, streamHeight)};
}

}  // namespace platform::wayland
