/*
 * Turns one buffer's cursor metadata into a CastPointer. ApplyCursorMeta copies the fixed header
 * out of the raw bytes and bounds-checks the bitmap offset, then ReadBitmap validates size, stride
 * and format and converts each pixel to packed ARGB using ChannelOffsets. A buffer without a new
 * picture keeps the previous one through the shared pointer, so the caller must pass the same
 * CastPointer for every buffer.
 */
#include "platform/wayland/cursor_meta.h"

#include <algorithm>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>
#pragma GCC diagnostic pop

namespace platform::wayland {

namespace {

// Byte offsets of blue, green, red and alpha in a bitmap pixel; false for a format not read.
bool ChannelOffsets(std::uint32_t format, int* b, int* g, int* r, int* a) {
    // Positions of each byte within a pixel; e.g. for RGBA red is at p[0] and alpha at p[3]. Any
    // format not listed, including those without alpha, is rejected.
    switch (format) {
        case SPA_VIDEO_FORMAT_BGRA: *b = 0, *g = 1, *r = 2, *a = 3; return true;
        case SPA_VIDEO_FORMAT_RGBA: *r = 0, *g = 1, *b = 2, *a = 3; return true;
        case SPA_VIDEO_FORMAT_ARGB: *a = 0, *r = 1, *g = 2, *b = 3; return true;
        case SPA_VIDEO_FORMAT_ABGR: *a = 0, *b = 1, *g = 2, *r = 3; return true;
        default: return false;
    }
}

// The picture of a bitmap `available` bytes long; an empty image for an invisible one. False
// when the bitmap is malformed.
bool ReadBitmap(const spa_meta_bitmap& bitmap, std::size_t available, CursorImage* image) {
    // A zero offset or zero size means the cursor has no picture: the image stays empty, and
    // ApplyCursorMeta then reports the pointer as not visible.
    if (bitmap.offset == 0 || bitmap.size.width == 0 || bitmap.size.height == 0) return true;
    int b, g, r, a;
    if (!ChannelOffsets(bitmap.format, &b, &g, &r, &a)) return false;
    const std::size_t w = bitmap.size.width, h = bitmap.size.height;
    // The last row counts only w×4 bytes, not a full stride; e.g. w=h=32 and stride 128 need
    // offset + 128·31 + 128 = offset + 4096 bytes.
    if (w > 1024 || h > 1024 || bitmap.stride < 0 || static_cast<std::size_t>(bitmap.stride) < w * 4 ||
        bitmap.offset < sizeof(spa_meta_bitmap) ||
        bitmap.offset + static_cast<std::size_t>(bitmap.stride) * (h - 1) + w * 4 > available)
        return false;
    image->width = static_cast<int>(w);
    image->height = static_cast<int>(h);
    image->argb.resize(w * h);
    // The bitmap's offset counts from the bitmap header itself, not from the start of the
    // metadata.
    const auto* base = reinterpret_cast<const std::uint8_t*>(&bitmap) + bitmap.offset;
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* p = base + y * static_cast<std::size_t>(bitmap.stride);
        for (std::size_t x = 0; x < w; ++x, p += 4) {
            // Premultiplied: no colour brighter than its alpha.
            const std::uint32_t alpha = p[a];
            // Alpha 128 with red 200 stores red 128.
            const auto channel = [&](int at) { return std::min<std::uint32_t>(p[at], alpha); };
            // Packed as 0xAARRGGBB.
            image->argb[y * w + x] = alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
    return true;
}

}  // namespace

bool ApplyCursorMeta(const void* meta, std::size_t size, CastPointer* pointer) {
    if (!meta || size < sizeof(spa_meta_cursor)) return false;
    spa_meta_cursor cursor;
    // memcpy reads the header without requiring `meta` to be aligned for spa_meta_cursor.
    std::memcpy(&cursor, meta, sizeof cursor);
    // Id 0: no valid cursor; only visibility changes, and position and picture are kept.
    if (cursor.id == 0) {
        pointer->visible = false;
        return true;
    }
    // Starts from the previous picture, so a buffer that carries only a position keeps showing it.
    std::shared_ptr<const CursorImage> image = pointer->image;
    if (cursor.bitmap_offset != 0) {
        if (cursor.bitmap_offset < sizeof(spa_meta_cursor) ||
            cursor.bitmap_offset + sizeof(spa_meta_bitmap) > size)
            return false;
        const auto* bitmap = reinterpret_cast<const spa_meta_bitmap*>(
            static_cast<const std::uint8_t*>(meta) + cursor.bitmap_offset);
        // Format 0 means no new picture in this buffer.
        if (bitmap->format != 0) {
            auto fresh = std::make_shared<CursorImage>();
            // Nothing has been written to `pointer` yet, so a failure leaves it as it was.
            if (!ReadBitmap(*bitmap, size - cursor.bitmap_offset, fresh.get())) return false;
            fresh->xHotspot = cursor.hotspot.x;
            fresh->yHotspot = cursor.hotspot.y;
            image = std::move(fresh);
        }
    }
    pointer->image = std::move(image);
    pointer->x = cursor.position.x;
    pointer->y = cursor.position.y;
    // With no picture ever received, the position alone counts as visible; an empty picture hides
    // it.
    pointer->visible = !pointer->image || !pointer->image->argb.empty();
    return true;
}

}  // namespace platform::wayland
