// The pointer read from a screen cast's cursor metadata, as a desktop lays it out in a buffer.
#include "platform/wayland/cursor_meta.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>
#pragma GCC diagnostic pop

namespace {

using platform::wayland::ApplyCursorMeta;
using platform::wayland::CastPointer;

// One buffer's cursor metadata: the cursor, then (optionally) a bitmap of w × h pixels in
// `format` whose every pixel is `pixel` (4 bytes in memory order), rows `pad` bytes longer.
struct Meta {
    std::vector<std::uint8_t> bytes;
    Meta(std::uint32_t id, int x, int y, int hx, int hy) : bytes(sizeof(spa_meta_cursor) + 4096, 0) {
        spa_meta_cursor c{};
        c.id = id;
        c.position = {x, y};
        c.hotspot = {hx, hy};
        std::memcpy(bytes.data(), &c, sizeof c);
    }
    Meta& Bitmap(std::uint32_t format, int w, int h, std::array<std::uint8_t, 4> pixel, int pad = 0,
                 bool withPixels = true) {
        auto* c = reinterpret_cast<spa_meta_cursor*>(bytes.data());
        c->bitmap_offset = sizeof(spa_meta_cursor);
        auto* b = reinterpret_cast<spa_meta_bitmap*>(bytes.data() + c->bitmap_offset);
        b->format = format;
        b->size = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
        b->stride = w * 4 + pad;
        b->offset = withPixels ? sizeof(spa_meta_bitmap) : 0;
        std::uint8_t* p = reinterpret_cast<std::uint8_t*>(b) + sizeof(spa_meta_bitmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::memcpy(p + y * b->stride + x * 4, pixel.data(), 4);
        return *this;
    }
    bool ApplyTo(CastPointer* pointer, std::size_t size = 0) const {
        return ApplyCursorMeta(bytes.data(), size ? size : bytes.size(), pointer);
    }
};

TEST(CursorMetadata, PositionHotspotAndPictureInEachPixelOrder) {
    // A half-transparent orange (R 200, G 100, B 0, alpha 128) in each order a desktop may use.
    struct Case {
        std::uint32_t format;
        std::array<std::uint8_t, 4> bytes;
    } cases[] = {
        {SPA_VIDEO_FORMAT_BGRA, {0, 100, 200, 128}},
        {SPA_VIDEO_FORMAT_RGBA, {200, 100, 0, 128}},
        {SPA_VIDEO_FORMAT_ARGB, {128, 200, 100, 0}},
        {SPA_VIDEO_FORMAT_ABGR, {128, 0, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CastPointer pointer;
        ASSERT_TRUE(Meta(7, 300, 200, 3, 5).Bitmap(c.format, 6, 4, c.bytes, 8).ApplyTo(&pointer));
        EXPECT_TRUE(pointer.visible);
        EXPECT_EQ(pointer.x, 300);
        EXPECT_EQ(pointer.y, 200);
        ASSERT_TRUE(pointer.image);
        EXPECT_EQ(pointer.image->width, 6);
        EXPECT_EQ(pointer.image->height, 4);
        EXPECT_EQ(pointer.image->xHotspot, 3);
        EXPECT_EQ(pointer.image->yHotspot, 5);
        ASSERT_EQ(pointer.image->argb.size(), 24u);
        // Premultiplied: no channel above the alpha.
        EXPECT_EQ(pointer.image->argb[23], 0x80806400u);
    }
}

TEST(CursorMetadata, APictureIsKeptUntilANewOneAndTheCursorCanBeHidden) {
    CastPointer pointer;
    ASSERT_TRUE(Meta(1, 10, 10, 1, 1).Bitmap(SPA_VIDEO_FORMAT_BGRA, 8, 8, {0, 0, 0, 255}).ApplyTo(&pointer));
    const auto first = pointer.image;
    // A move with no bitmap: the position changes, the picture and hotspot stay.
    ASSERT_TRUE(Meta(1, 50, 60, 9, 9).ApplyTo(&pointer));
    EXPECT_EQ(pointer.image, first);
    EXPECT_EQ(pointer.image->xHotspot, 1);
    EXPECT_EQ(pointer.x, 50);
    EXPECT_TRUE(pointer.visible);
    // A bitmap whose format is 0 brings nothing new either.
    ASSERT_TRUE(Meta(1, 51, 60, 0, 0).Bitmap(0, 8, 8, {0, 0, 0, 255}).ApplyTo(&pointer));
    EXPECT_EQ(pointer.image, first);
    // A new shape.
    ASSERT_TRUE(Meta(1, 52, 60, 6, 10).Bitmap(SPA_VIDEO_FORMAT_BGRA, 12, 20, {255, 0, 0, 255}).ApplyTo(&pointer));
    EXPECT_NE(pointer.image, first);
    EXPECT_EQ(pointer.image->width, 12);
    EXPECT_EQ(pointer.image->xHotspot, 6);
    // An invalid cursor (id 0) hides it; a bitmap without pixels is an invisible pointer.
    ASSERT_TRUE(Meta(0, 52, 60, 0, 0).ApplyTo(&pointer));
    EXPECT_FALSE(pointer.visible);
    ASSERT_TRUE(Meta(1, 52, 60, 0, 0).ApplyTo(&pointer));
    EXPECT_TRUE(pointer.visible);
    ASSERT_TRUE(Meta(1, 52, 60, 0, 0)
                    .Bitmap(SPA_VIDEO_FORMAT_BGRA, 12, 20, {0, 0, 0, 0}, 0, false)
                    .ApplyTo(&pointer));
    EXPECT_FALSE(pointer.visible);
    // Before any picture came the pointer is shown (as the standard arrow).
    CastPointer fresh;
    ASSERT_TRUE(Meta(3, 5, 5, 0, 0).ApplyTo(&fresh));
    EXPECT_TRUE(fresh.visible);
    EXPECT_FALSE(fresh.image);
}

TEST(CursorMetadata, MetadataThatDoesNotHoldWhatItClaimsChangesNothing) {
    CastPointer pointer;
    pointer.visible = true;
    pointer.x = 1;
    const Meta good = Meta(1, 99, 99, 0, 0).Bitmap(SPA_VIDEO_FORMAT_BGRA, 16, 16, {1, 2, 3, 255});
    struct Case {
        const char* what;
        Meta meta;
        std::size_t size;
    } cases[] = {
        {"shorter than a cursor", good, sizeof(spa_meta_cursor) - 1},
        {"the bitmap past the end", good, sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + 16 * 16 * 4 - 1},
        {"an unknown pixel format", Meta(1, 99, 99, 0, 0).Bitmap(SPA_VIDEO_FORMAT_NV12, 4, 4, {}), 0},
        {"a stride shorter than a row", [] {
             Meta m(1, 99, 99, 0, 0);
             m.Bitmap(SPA_VIDEO_FORMAT_BGRA, 4, 4, {});
             reinterpret_cast<spa_meta_bitmap*>(m.bytes.data() + sizeof(spa_meta_cursor))->stride = 8;
             return m;
         }(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.meta.ApplyTo(&pointer, c.size));
        EXPECT_EQ(pointer.x, 1);
        EXPECT_FALSE(pointer.image);
    }
    EXPECT_FALSE(ApplyCursorMeta(nullptr, 100, &pointer));
}

}  // namespace
