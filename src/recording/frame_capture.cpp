/*
 * Turns screen grabs into packed bitmap blocks (header, any colour table, then pixel rows) and
 * draws the pointer and its highlight into them. CaptureFrame recolours the frame window's
 * brackets around Grab, which reads the screen either straight into a 24-bit block or into a
 * reused 24-bit Bitmap that PackInto then widens to 32 bits. Blocks are lent to the caller and
 * come back through FreeFrame, which keeps spares of a single size for reuse. Grab also notes when
 * grabbing starts or stops failing and when the screen is lost.
 */
#include "recording/frame_capture.h"

#include "companions/diary/diary.h"
#include "platform/media/avi_writer.h"
#include "recording/flashing_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace recording {

namespace {

constexpr std::size_t kHeaderSize = sizeof(platform::media::BITMAPINFOHEADER);

// Palette entries for a depth: 8 bits gives 256, 4 gives 16, 24 or 32 give none.
int ColoursUsed(int bits) { return bits <= 8 ? 1 << bits : 0; }

// Writes a header for `bits` and copies the 24-bit bitmap's pixels after it. At 24 bits all rows
// go in one copy, so bitmap.stride must equal the 24-bit DIB stride, as Grab sets it; at 32 bits
// each blue-green-red pixel gains a zero fourth byte. Other depths get only the header and false.
bool PackInto(const Bitmap& bitmap, int bits, std::uint8_t* block) {
    FillDibHeader(block, bitmap.width, bitmap.height, bits);
    std::uint8_t* rows = block + kHeaderSize + ColoursUsed(bits) * 4;
    if (bits == 24) {
        std::memcpy(rows, bitmap.bits.data(), static_cast<std::size_t>(bitmap.stride) * bitmap.height);
        return true;
    }
    if (bits == 32) {
        for (int y = 0; y < bitmap.height; ++y) {
            const std::uint8_t* in = bitmap.bits.data() + static_cast<std::size_t>(y) * bitmap.stride;
            std::uint8_t* out = rows + static_cast<std::size_t>(y) * DibStride(bitmap.width, 32);
            for (int x = 0; x < bitmap.width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 0;
            }
        }
        return true;
    }
    return false;
}

// calloc returns zeroed memory, or null when it cannot allocate, which callers turn into no frame.
void* DefaultAllocate(std::size_t size) { return std::calloc(1, size); }

}  // namespace

// Header, then four bytes per palette entry, then `height` rows of DibStride bytes each.
std::size_t DibSize(int width, int height, int bits) {
    return static_cast<std::size_t>(height) * DibStride(width, bits) + ColoursUsed(bits) * 4 +
           kHeaderSize;
}

std::size_t FillDibHeader(std::uint8_t* block, int width, int height, int bits) {
    std::size_t total = DibSize(width, height, bits);
    platform::media::BITMAPINFOHEADER header{};
    header.biSize = kHeaderSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(bits);
    header.biCompression = 0;
    // biSizeImage counts pixel bytes only: the total less the palette and the header.
    header.biSizeImage = static_cast<std::uint32_t>(total - ColoursUsed(bits) * 4 - kHeaderSize);
    header.biClrUsed = static_cast<std::uint32_t>(ColoursUsed(bits));
    std::memcpy(block, &header, kHeaderSize);
    return total;
}

std::uint8_t* Bitmap2Dib(const Bitmap& bitmap, int bits, const FrameAllocator& allocate) {
    // Only 24- and 32-bit output is made; any other depth returns null before allocating.
    if (bits != 24 && bits != 32) return nullptr;
    std::size_t total = DibSize(bitmap.width, bitmap.height, bits);
    auto* block = static_cast<std::uint8_t*>(allocate ? allocate(total) : DefaultAllocate(total));
    if (!block) return nullptr;
    PackInto(bitmap, bits, block);
    return block;
}

// For each row of the kHaloTile-square tile, the columns [from, to) inside a disc of diameter
// `size` centred in the tile; rows outside the disc stay empty. With size 0, l equals r and the
// whole disc is empty.
std::vector<DiscSpan> HaloDisc(int size) {
    std::vector<DiscSpan> rows(kHaloTile);
    int l = static_cast<int>((kHaloTile - size) * 0.5);
    int r = static_cast<int>((kHaloTile + size) * 0.5);
    if (r <= l) return rows;
    double centre = (l + r) / 2.0, radius = (r - l) / 2.0;
    for (int y = 0; y < kHaloTile; ++y) {
        // Pixel centres are sampled at y + 0.5; a row belongs to the disc when that centre lies
        // within the radius.
        double dy = (y + 0.5 - centre) / radius;
        if (dy * dy > 1.0) continue;
        double dx = radius * std::sqrt(1.0 - dy * dy);
        // Columns whose centres (x + 0.5) lie within centre ± dx: from is the first such, to is
        // one past the last, both held inside the tile.
        int from = static_cast<int>(std::ceil(centre - dx - 0.5));
        int to = static_cast<int>(std::floor(centre + dx - 0.5)) + 1;
        rows[y] = {std::clamp(from, 0, kHaloTile), std::clamp(to, 0, kHaloTile)};
    }
    return rows;
}

void DrawCursorHalo(RecordJob& job, std::int32_t clickState, PixelRows bitmap, int x, int y) {
    std::uint32_t colour = static_cast<std::uint32_t>(job.HighLightMouseCOLOR);
    // With ClickFrameCount at 0, a click is drawn in its colour on three frames: the third call
    // finds 2, clears job.ClickState and the count, and leaves the count at 1.
    if (clickState == kClickLeft || clickState == kClickRight) {
        colour = static_cast<std::uint32_t>(clickState == kClickLeft ? job.ClickHighMouseLeftCOLOR
                                                                     : job.ClickHighMouseRightCOLOR);
        if (job.ClickFrameCount == 2) {
            job.ClickState = 0;
            job.ClickFrameCount = 0;
        }
        ++job.ClickFrameCount;
    }
    // Colours are stored as 0x00BBGGRR, red in the low byte.
    const std::uint8_t red = colour & 0xFF, green = (colour >> 8) & 0xFF,
                       blue = (colour >> 16) & 0xFF;
    std::vector<DiscSpan> disc = HaloDisc(job.HighLightSize);
    for (int ty = 0; ty < kHaloTile; ++ty) {
        int py = y + ty;
        if (py < 0 || py >= bitmap.height) continue;
        // The span is clipped to the bitmap, so a pointer near an edge draws only part of the
        // halo.
        int from = std::max(disc[ty].from, -x), to = std::min(disc[ty].to, bitmap.width - x);
        if (from >= to) continue;
        std::uint8_t* p = bitmap.Pixel(x + from, py);
        for (int tx = from; tx < to; ++tx, p += 3) {
            // ANDing tints rather than paints: a white pixel takes the highlight colour while a
            // black one stays black. Pixel bytes run blue, green, red.
            p[0] &= blue;
            p[1] &= green;
            p[2] &= red;
        }
    }
}

// Blends each cursor pixel with its colour taken as already multiplied by alpha: out = source +
// frame × (255 − alpha) / 255, capped at 255. With alpha 128, source 100 and frame 200: 100 + 200
// × 127 / 255 = 100 + 99 = 199.
void DrawCursor(PixelRows bitmap, const platform::CursorImage& cursor, int x, int y) {
    for (int cy = 0; cy < cursor.height; ++cy) {
        int py = y + cy;
        if (py < 0 || py >= bitmap.height) continue;
        for (int cx = 0; cx < cursor.width; ++cx) {
            int px = x + cx;
            if (px < 0 || px >= bitmap.width) continue;
            std::uint32_t s = cursor.argb[static_cast<std::size_t>(cy) * cursor.width + cx];
            std::uint32_t alpha = s >> 24;
            if (alpha == 0) continue;
            std::uint8_t* p = bitmap.Pixel(px, py);
            std::uint32_t keep = 255 - alpha;
            p[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (s & 0xFF) + p[0] * keep / 255));
            p[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, ((s >> 8) & 0xFF) + p[1] * keep / 255));
            p[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, ((s >> 16) & 0xFF) + p[2] * keep / 255));
        }
    }
}

FrameCapturer::FrameCapturer(platform::ScreenSource& screen, const platform::CursorImage& cursor,
                             CFlashingWnd* frameWindow, FrameAllocator allocate)
    : screen_(screen), cursor_(cursor), frameWindow_(frameWindow), allocate_(std::move(allocate)) {}

FrameCapturer::~FrameCapturer() {
    for (const Block& spare : spares_) std::free(spare.data);
}

std::uint8_t* FrameCapturer::CaptureFrame(RecordJob& job, int left, int top, int width,
                                          int height) {
    // Brackets are recoloured only in mode 0 with flashing on; an empty area grabs nothing but is
    // still recoloured.
    bool flash = frameWindow_ && job.FlashingRect && job.RecordMode == 0;
    if (flash) frameWindow_->PaintFrame(kFrameBeforeGrab);
    std::uint8_t* dib = width > 0 && height > 0 ? Grab(job, left, top, width, height) : nullptr;
    if (flash) frameWindow_->PaintFrame(kFrameAfterGrab);
    return dib;
}

std::uint8_t* FrameCapturer::Grab(RecordJob& job, int left, int top, int width, int height) {
    const int bits = job.BitsPerPixel;
    if (bits != 24 && bits != 32) return nullptr;
    const std::size_t size = DibSize(width, height, bits);
    std::uint8_t* dib = nullptr;
    // A spare is reused only if its size matches exactly, which changes only with the area or the
    // depth.
    const auto fits = std::find_if(spares_.begin(), spares_.end(), [size](const Block& b) { return b.size == size; });
    if (fits != spares_.end()) {
        dib = fits->data;
        spares_.erase(fits);
    } else {
        dib = static_cast<std::uint8_t*>(allocate_ ? allocate_(size) : DefaultAllocate(size));
        if (!dib) return nullptr;
    }

    PixelRows rows;
    if (bits == 24) {
        FillDibHeader(dib, width, height, bits);
        // At 24 bits the screen is read straight into the block, after the header, since that
        // depth has no palette.
        rows = {width, height, DibStride(width, 24), dib + kHeaderSize};
    } else {
        try {
            // The staging bitmap is rebuilt only when the size changes; if that allocation fails
            // it is reset and the block freed.
            if (bitmap_.width != width || bitmap_.height != height) {
                bitmap_.width = width;
                bitmap_.height = height;
                bitmap_.stride = DibStride(width, 24);
                bitmap_.bits.assign(static_cast<std::size_t>(bitmap_.stride) * height, 0);
            }
        } catch (const std::bad_alloc&) {
            bitmap_ = Bitmap{};
            std::free(dib);
            return nullptr;
        }
        rows = bitmap_.Rows();
    }
    const bool grabbed = screen_.Grab(left, top, width, height, rows.data, rows.stride);
    // Only a lost screen ends capture: lost_ is set and no frame is returned. Any other failed
    // grab still returns the block.
    if (!grabbed && screen_.Lost()) {
        WriteLogLine("The screen can no longer be read (the screen cast ended, or the X server): the recording stops");
        lost_ = true;
        std::free(dib);
        return nullptr;
    }
    // Only changes are logged: grabFailing_ flips when the result differs from the last one, so a
    // run of failures writes one line.
    if (grabbed == grabFailing_) {
        grabFailing_ = !grabbed;
        WriteLogLine(grabbed ? "Screen grab works again" : "Screen grab failed, the frames are black");
    }

    if (job.RecordMouse) DrawPointer(job, rows, left, top);
    // The pointer is drawn into the 24-bit staging rows before widening, so it reaches the 32-bit
    // block.
    if (bits != 24) PackInto(bitmap_, bits, dib);

    // Recorded as lent, so FreeFrame can tell it apart from blocks the capturer never handed out.
    lent_.push_back({dib, size});
    return dib;
}

void FrameCapturer::DrawPointer(RecordJob& job, PixelRows rows, int left, int top) {
    // A screen that reports the pointer itself gives its picture too, and may hide it.
    platform::ReportedPointer reported;
    const bool own = screen_.PointerReport(&reported);
    // A screen that reports a hidden pointer gets nothing drawn, not even the halo.
    if (own && !reported.visible) return;
    const platform::Point pointer = own ? reported.at : screen_.PointerPosition();
    const platform::CursorImage& cursor = own && reported.image ? *reported.image : cursor_;
    int cx = pointer.x - left, cy = pointer.y - top;
    if (job.HighLightMouse)
        DrawCursorHalo(job, job.ClickState.load(), rows, cx - kHaloTile / 2, cy - kHaloTile / 2);
    if (!cursor.argb.empty()) DrawCursor(rows, cursor, cx - cursor.xHotspot, cy - cursor.yHotspot);
}

void FrameCapturer::FreeFrame(std::uint8_t* dib) {
    if (!dib) return;
    const auto out = std::find_if(lent_.begin(), lent_.end(), [dib](const Block& b) { return b.data == dib; });
    // A block not lent by this capturer is freed at once instead of being kept.
    if (out == lent_.end()) {
        std::free(dib);
        return;
    }
    // Blocks of another size will not be asked for again.
    std::erase_if(spares_, [&out](const Block& b) {
        if (b.size == out->size) return false;
        std::free(b.data);
        return true;
    });
    spares_.push_back(*out);
    lent_.erase(out);
}

}  // namespace recording
