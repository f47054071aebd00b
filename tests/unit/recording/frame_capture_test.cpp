/*
 * Checks how frames are built: the row stride and header of a DIB, where the halo disc sits and
 * how it colours the frame, how click marks count down, and how FrameCapturer turns a FakeScreen
 * grab into a bottom-up DIB. The capturer tests also cover the cursor and halo drawn into the
 * frame, the frame-window fills around region grabs, logging of unreadable or lost screens, and
 * reuse of freed buffers. The read-back helpers return plain 0x00RRGGBB values from either a
 * Bitmap or a DIB, so each expectation is a single number. CaptureFrameTest paints each screen
 * pixel from its own coordinates, so a read-back value shows which screen point landed at a given
 * place in the frame.
 */
#include "fakes.h"
#include "platform/media/avi_writer.h"
#include "recording/flashing_wnd.h"
#include "recording/frame_capture.h"

#include <gtest/gtest.h>

using namespace recording;

namespace {

// The stride comes from DibStride, so row padding bytes are 0xFF as well.
Bitmap WhiteBitmap(int width, int height) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.stride = DibStride(width, 24);
    b.bits.assign(static_cast<std::size_t>(b.stride) * height, 0xFF);
    return b;
}

// Reads the three bytes at b.Pixel in blue, green, red order and repacks them as 0x00RRGGBB.
std::uint32_t RGB(Bitmap& b, int x, int y) {  // 0x00RRGGBB
    std::uint8_t* p = b.Pixel(x, y);
    return p[2] << 16 | p[1] << 8 | p[0];
}

// y counts from the top of the picture. The 40-byte header is skipped and rows are stored
// bottom-up, so with biHeight 40, y=0 reads row 39. This only fits 24-bit DIBs that have no colour
// table.
std::uint32_t DibRGB(const std::uint8_t* dib, int x, int y) {
    const auto* h = reinterpret_cast<const platform::media::BITMAPINFOHEADER*>(dib);
    int stride = DibStride(h->biWidth, 24);
    const std::uint8_t* p = dib + 40 + static_cast<std::size_t>(h->biHeight - 1 - y) * stride + x * 3;
    return p[2] << 16 | p[1] << 8 | p[0];
}

// The halo of the examples: 40 pixels across, tinting yellow (blue reduced).
struct HaloJob : RecordJob {
    // The colour constants read back with their bytes swapped: 0x0000FF on white reads as
    // 0xFF0000, and 0x7DFFFF reads as 0xFFFF7D.
    HaloJob() {
        HighLightSize = 40;
        HighLightMouseCOLOR = 0x7DFFFF;
        ClickHighMouseLeftCOLOR = 0x0000FF;
        ClickHighMouseRightCOLOR = 0xFF0000;
    }
};

}  // namespace

// The stride is width × bits / 8 rounded up to a multiple of 4. For example, 101 × 3 = 303 becomes
// 304, and 3 pixels at 8 bits = 3 bytes becomes 4.
TEST(DibLayout, StrideAndHeaderFollowTheBitmapInfoRules) {
    struct Case {
        int width, bits, stride;
    } cases[] = {{101, 24, 304}, {100, 24, 300}, {1, 24, 4}, {4, 24, 12}, {101, 32, 404}, {3, 8, 4}};
    for (const Case& c : cases) EXPECT_EQ(DibStride(c.width, c.bits), c.stride) << c.width;

    Bitmap b = WhiteBitmap(101, 7);
    std::uint8_t* dib = Bitmap2Dib(b, 24, {});
    ASSERT_NE(dib, nullptr);
    const auto* h = reinterpret_cast<const platform::media::BITMAPINFOHEADER*>(dib);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 101);
    EXPECT_EQ(h->biHeight, 7);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_EQ(h->biCompression, 0u);
    // stride × height = 304 × 7 = 2128 bytes.
    EXPECT_EQ(h->biSizeImage, 304u * 7);
    EXPECT_EQ(h->biClrUsed, 0u);
    EXPECT_EQ(DibSize(101, 7, 24), 40u + 304 * 7);
    // 8-bit DIBs carry a colour table of 256 four-byte entries after the header: 40 + 1024 + 4 × 2
    // rows.
    EXPECT_EQ(DibSize(3, 2, 8), 40u + 256 * 4 + 4 * 2);
    std::free(dib);
}

TEST(DibLayout, UnavailableMemoryGivesNoFrame) {
    Bitmap b = WhiteBitmap(16, 16);
    // An allocator that returns null stands for memory that cannot be had.
    EXPECT_EQ(Bitmap2Dib(b, 24, [](std::size_t) -> void* { return nullptr; }), nullptr);
}

TEST(HaloDisc, DiameterIsCentredInTheTile) {
    struct Case {
        int size, row, from, to;
    } cases[] = {
        {40, 63, 44, 84}, {40, 64, 44, 84}, {41, 63, 43, 84}, {41, 64, 43, 84},
        {40, 43, 0, 0},   {40, 84, 0, 0},   {0, 64, 0, 0},    {200, 64, 0, 128},
    };
    // The disc sits in a 128-row tile. Size 40 covers rows 44 to 83 and, on the middle rows,
    // columns from 44 to 84; size 41 starts one column earlier, at 43. Rows outside the disc and
    // size 0 give from = to = 0, and size 200 is cut to the whole tile, 0 to 128.
    for (const Case& c : cases) {
        std::vector<DiscSpan> disc = HaloDisc(c.size);
        EXPECT_EQ(disc[c.row].from, c.from) << "size " << c.size << " row " << c.row;
        EXPECT_EQ(disc[c.row].to, c.to) << "size " << c.size << " row " << c.row;
    }
    // The disc of 40 spans rows 44 to 83.
    std::vector<DiscSpan> disc = HaloDisc(40);
    EXPECT_LT(disc[44].from, disc[44].to);
    EXPECT_LT(disc[83].from, disc[83].to);
}

TEST(DrawCursorHalo, AndLeavesOnlyTheColourBitsOfTheHalo) {
    struct Case {
        std::int32_t clickState;
        std::uint32_t expected;  // white AND the colour, as 0x00RRGGBB
    } cases[] = {
        {0, 0xFFFF7D},  // 0x7DFFFF: blue reduced, yellow tint
        {1, 0xFF0000},  // left 0x0000FF: only red
        {2, 0x0000FF},  // right 0xFF0000: only blue
    };
    // The halo is ANDed into the frame, so on white the result equals the colour. The tile's
    // origin is (10, 20), so its centre (64, 64) is pixel (74, 84), and x=54 is the disc's first
    // column on that row.
    for (const Case& c : cases) {
        HaloJob job;
        Bitmap b = WhiteBitmap(200, 200);
        DrawCursorHalo(job, c.clickState, b.Rows(), 10, 20);
        EXPECT_EQ(RGB(b, 10 + 64, 20 + 64), c.expected) << c.clickState;
        EXPECT_EQ(RGB(b, 10 + 44, 20 + 64), c.expected) << c.clickState;
        // Tile column 43 is one left of the disc's from of 44.
        EXPECT_EQ(RGB(b, 10 + 43, 20 + 64), 0xFFFFFFu) << "outside the disc stays";
        EXPECT_EQ(RGB(b, 10, 20), 0xFFFFFFu) << "the tile's white leaves the frame unchanged";
    }
}

TEST(DrawCursorHalo, TileIsCutAtTheFrameEdges) {
    HaloJob job;
    Bitmap b = WhiteBitmap(30, 30);
    // The tile starts at 15-64, which puts its centre on (15, 15). Only the part inside the 30 ×
    // 30 frame is drawn.
    DrawCursorHalo(job, 0, b.Rows(), 15 - 64, 15 - 64);  // pointer at (15, 15)
    EXPECT_EQ(RGB(b, 15, 15), 0xFFFF7Du);
    // (0, 0) lies √(15² + 15²) ≈ 21.2 from the centre, past the radius of 20.
    EXPECT_EQ(RGB(b, 0, 0), 0xFFFFFFu);  // distance > 20 from the centre
    Bitmap far = WhiteBitmap(30, 30);
    // A tile that starts beyond the frame's far corner changes no byte at all.
    DrawCursorHalo(job, 0, far.Rows(), 500, 500);
    EXPECT_EQ(far.bits, WhiteBitmap(30, 30).bits);
}

TEST(DrawCursorHalo, FirstClickIsMarkedInThreeFramesLaterOnesInTwo) {
    HaloJob job;
    auto frameColour = [&job] {
        Bitmap b = WhiteBitmap(128, 128);
        // The lambda reads ClickState and passes it in, while DrawCursorHalo counts it down on job
        // itself. Each frame therefore sees the state that the previous frame left behind.
        DrawCursorHalo(job, job.ClickState.load(), b.Rows(), 0, 0);
        return RGB(b, 64, 64);
    };
    job.ClickState = 1;
    std::vector<std::uint32_t> first;
    for (int i = 0; i < 4; ++i) first.push_back(frameColour());
    EXPECT_EQ(first, (std::vector<std::uint32_t>{0xFF0000, 0xFF0000, 0xFF0000, 0xFFFF7D}));

    // This click comes after the first has run out, so it counts as a later one and lasts two
    // frames.
    job.ClickState = 2;
    std::vector<std::uint32_t> second;
    for (int i = 0; i < 3; ++i) second.push_back(frameColour());
    EXPECT_EQ(second, (std::vector<std::uint32_t>{0x0000FF, 0x0000FF, 0xFFFF7D}));
    // Once a count runs out, the state is set back to 0, so the plain halo follows.
    EXPECT_EQ(job.ClickState.load(), 0);
}

TEST(MarkClick, SetsTheClickOnlyWhenClickMarkingIsOn) {
    RecordJob job;
    // While ClickHighMouse is 0, MarkClick changes nothing.
    MarkClick(job, false);
    EXPECT_EQ(job.ClickState.load(), 0);
    job.ClickHighMouse = 1;
    MarkClick(job, false);
    EXPECT_EQ(job.ClickState.load(), 1);
    MarkClick(job, true);
    // true gives state 2, which the halo draws in the right-click colour.
    EXPECT_EQ(job.ClickState.load(), 2);
}

class CaptureFrameTest : public ::testing::Test {
protected:
    CaptureFrameTest() {
        // Columns in three colours, so that orientation and offsets show.
        screen.colour = [](int x, int y) -> std::uint32_t { return (x % 256) << 16 | (y % 256) << 8 | 0x40; };
        cursor.width = 2;
        cursor.height = 2;
        cursor.xHotspot = 1;
        cursor.yHotspot = 1;
        // All four pixels are opaque black, so drawn cursor pixels read back as 0.
        cursor.argb = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
        job.RecordMode = 0;
        job.FlashingRect = 1;
    }
    std::vector<std::string> frameCalls;
    // frameCalls is declared just above frame, so it already exists when the host is given its
    // address.
    CFlashingWnd frame{1920, 1080, std::make_unique<rectest::FakeFrameHost>(&frameCalls)};
    rectest::FakeScreen screen;
    platform::CursorImage cursor;
    HaloJob job;
};

TEST_F(CaptureFrameTest, FrameHoldsTheAreaBottomUpWithCursorAtItsHotspot) {
    FrameCapturer capturer(screen, cursor, nullptr);
    job.RecordMouse = 1;
    job.HighLightMouse = 0;
    screen.pointer = {110, 60};
    // The area starts at (100, 50), so the pointer at (110, 60) is (10, 10) in the frame.
    std::uint8_t* dib = capturer.CaptureFrame(job, 100, 50, 101, 40);
    ASSERT_NE(dib, nullptr);
    const auto* h = reinterpret_cast<const platform::media::BITMAPINFOHEADER*>(dib);
    EXPECT_EQ(h->biWidth, 101);
    EXPECT_EQ(h->biHeight, 40);
    // The top-left is screen point (100, 50) and the bottom-right is (200, 89), which checks both
    // the offset and the row order.
    EXPECT_EQ(DibRGB(dib, 0, 0), (100u << 16) | (50u << 8) | 0x40);
    EXPECT_EQ(DibRGB(dib, 100, 39), (200u << 16) | (89u << 8) | 0x40);
    // The 2 × 2 black cursor with hotspot (1, 1) covers (9..10, 9..10) of the frame.
    EXPECT_EQ(DibRGB(dib, 9, 9), 0u);
    EXPECT_EQ(DibRGB(dib, 10, 10), 0u);
    // (11, 11) and (8, 8) lie just outside the cursor's two covered pixels on each side.
    EXPECT_NE(DibRGB(dib, 11, 11), 0u);
    EXPECT_NE(DibRGB(dib, 8, 8), 0u);
    capturer.FreeFrame(dib);
}

TEST_F(CaptureFrameTest, WithoutRecordMouseNothingIsDrawnAndClicksWait) {
    FrameCapturer capturer(screen, cursor, nullptr);
    screen.colour = [](int, int) { return 0xFFFFFFu; };
    screen.pointer = {120, 70};
    job.RecordMouse = 0;
    job.HighLightMouse = 1;
    job.ClickState = 1;
    std::uint8_t* dib = capturer.CaptureFrame(job, 100, 50, 64, 64);
    ASSERT_NE(dib, nullptr);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(DibRGB(dib, x, y), 0xFFFFFFu) << x << "," << y;
    // Without RecordMouse the pending click is not counted down and stays 1.
    EXPECT_EQ(job.ClickState.load(), 1);
    capturer.FreeFrame(dib);
}

TEST_F(CaptureFrameTest, HaloIsCentredOnThePointerUnderTheCursor) {
    FrameCapturer capturer(screen, cursor, nullptr);
    screen.colour = [](int, int) { return 0xFFFFFFu; };
    // The grab starts at (100, 50), so the pointer at (150, 100) is frame point (50, 50), the
    // disc's centre.
    screen.pointer = {150, 100};
    job.RecordMouse = 1;
    job.HighLightMouse = 1;
    std::uint8_t* dib = capturer.CaptureFrame(job, 100, 50, 120, 120);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DibRGB(dib, 50 + 15, 50), 0xFFFF7Du);  // inside the disc, right of the cursor
    // With a radius of 20, column 30 is the disc's first and column 29 lies outside it.
    EXPECT_EQ(DibRGB(dib, 50 - 20, 50), 0xFFFF7Du);  // leftmost column of the disc
    EXPECT_EQ(DibRGB(dib, 50 - 21, 50), 0xFFFFFFu);
    // Hotspot (1, 1) puts the cursor's top-left at (49, 49). The cursor is drawn after the halo,
    // so that pixel is black.
    EXPECT_EQ(DibRGB(dib, 49, 49), 0u);  // cursor drawn over the halo
    capturer.FreeFrame(dib);
}

TEST_F(CaptureFrameTest, AGrabThatReadsNothingIsLoggedWhenItBeginsAndWhenItEnds) {
    FrameCapturer capturer(screen, cursor, nullptr);
    job.RecordMouse = 0;
    rectest::LogTail log;
    // Unreadable runs start at index 1 and index 6, and readable grabs come back at index 4. That
    // gives two "failed" lines and one "works again" line.
    const bool readable[] = {true, false, false, false, true, true, false};
    for (bool r : readable) {
        screen.readable = r;
        std::uint8_t* dib = capturer.CaptureFrame(job, 100, 50, 8, 8);
        ASSERT_NE(dib, nullptr) << "a frame all the same";
        if (!r) {
            EXPECT_EQ(DibRGB(dib, 3, 3), 0u);
        }
        capturer.FreeFrame(dib);
    }
    auto count = [&log](const std::string& line) {
        const std::string text = log.Text();
        int n = 0;
        // Each search starts one character past the last match, so every occurrence is counted.
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Screen grab failed"), 2) << log.Text();
    EXPECT_EQ(count("Screen grab works again"), 1) << log.Text();
}

// A screen lost for good (the desktop ended the portal's cast) gives no frame, not a black one,
// and the capturer says why.
TEST_F(CaptureFrameTest, AScreenLostLikeAnEndedPortalCastGivesNoFrame) {
    FrameCapturer capturer(screen, cursor, nullptr);
    rectest::LogTail log;
    // One good grab first, so SourceLost is known to start out false.
    std::uint8_t* dib = capturer.CaptureFrame(job, 100, 50, 8, 8);
    ASSERT_NE(dib, nullptr);
    capturer.FreeFrame(dib);
    EXPECT_FALSE(capturer.SourceLost());
    screen.readable = false;
    screen.lost = true;
    // Unreadable and lost together give null instead of a black frame.
    EXPECT_EQ(capturer.CaptureFrame(job, 100, 50, 8, 8), nullptr);
    EXPECT_TRUE(capturer.SourceLost());
    EXPECT_TRUE(log.Has("the screen cast ended")) << log.Text();
}

TEST_F(CaptureFrameTest, RegionGrabIsBracketedByTheFlashColours) {
    FrameCapturer capturer(screen, cursor, &frame);
    frame.SetFrameArea(100, 50, 64, 64);
    screen.onGrab = [this] { frameCalls.push_back("grab"); };
    frameCalls.clear();
    capturer.FreeFrame(capturer.CaptureFrame(job, 100, 50, 64, 64));
    // The filled rectangle is the area grown by 8 on the left and top and by 7 past its far edges:
    // 100 - 8 = 92 and 164 + 7 = 171. One colour is used before the grab and another after it.
    EXPECT_EQ(frameCalls, (std::vector<std::string>{"fill 92,42,171,121 B4FFFF", "grab",
                                                    "fill 92,42,171,121 50FF00"}));

    frameCalls.clear();
    job.RecordMode = 1;  // full screen never flashes
    capturer.FreeFrame(capturer.CaptureFrame(job, 100, 50, 64, 64));
    job.RecordMode = 0;
    job.FlashingRect = 0;
    capturer.FreeFrame(capturer.CaptureFrame(job, 100, 50, 64, 64));
    // Full-screen mode and FlashingRect 0 each skip both fills, leaving only the grab entries.
    EXPECT_EQ(frameCalls, (std::vector<std::string>{"grab", "grab"}));
}

TEST_F(CaptureFrameTest, HeldFramesAreNeverOverwrittenAndFreedOnesAreReused) {
    FrameCapturer capturer(screen, cursor, nullptr);
    int colour = 0x111111;
    screen.colour = [&colour](int, int) { return static_cast<std::uint32_t>(colour); };
    std::uint8_t* a = capturer.CaptureFrame(job, 0, 0, 32, 32);
    colour = 0x222222;
    std::uint8_t* b = capturer.CaptureFrame(job, 0, 0, 32, 32);
    // Two frames held at once get separate buffers, each keeping its own colour.
    ASSERT_NE(a, b);
    EXPECT_EQ(DibRGB(a, 5, 5), 0x111111u);
    EXPECT_EQ(DibRGB(b, 5, 5), 0x222222u);
    capturer.FreeFrame(b);
    capturer.FreeFrame(a);

    int allocations = 0;
    // The counting allocator shows the buffer reuse: five capture-and-free cycles at one size take
    // a single block.
    FrameCapturer counting(screen, cursor, nullptr, [&allocations](std::size_t n) {
        ++allocations;
        return std::calloc(1, n);
    });
    for (int i = 0; i < 5; ++i) counting.FreeFrame(counting.CaptureFrame(job, 0, 0, 32, 32));
    EXPECT_EQ(allocations, 1);
    counting.FreeFrame(counting.CaptureFrame(job, 0, 0, 48, 32));  // new size, new block
    EXPECT_EQ(allocations, 2);
}

TEST_F(CaptureFrameTest, MissingMemoryGivesNoFrame) {
    // With no memory, CaptureFrame returns null rather than a frame.
    FrameCapturer capturer(screen, cursor, nullptr, [](std::size_t) -> void* { return nullptr; });
    EXPECT_EQ(capturer.CaptureFrame(job, 0, 0, 32, 32), nullptr);
}

TEST_F(CaptureFrameTest, ThirtyTwoBitFramesKeepTheSamePicture) {
    FrameCapturer capturer(screen, cursor, nullptr);
    job.BitsPerPixel = 32;
    job.RecordMouse = 0;
    std::uint8_t* dib = capturer.CaptureFrame(job, 100, 50, 5, 3);
    ASSERT_NE(dib, nullptr);
    const auto* h = reinterpret_cast<const platform::media::BITMAPINFOHEADER*>(dib);
    EXPECT_EQ(h->biBitCount, 32);
    EXPECT_EQ(h->biSizeImage, 20u * 3);
    // At 32 bits the stride is 5 × 4 = 20, with no padding, so biSizeImage is 60. The top row,
    // screen y 50, is the last of three rows.
    const std::uint8_t* top = dib + 40 + 2 * 20;  // rows bottom-up: the top row is the last
    // Pixel 4 is screen point (104, 50), stored as blue 0x40, green 50, red 104, then a zero byte.
    EXPECT_EQ(top[4 * 4 + 0], 0x40);
    EXPECT_EQ(top[4 * 4 + 1], 50);
    EXPECT_EQ(top[4 * 4 + 2], 104);
    EXPECT_EQ(top[4 * 4 + 3], 0);
    capturer.FreeFrame(dib);
}
