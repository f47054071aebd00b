/*
 * Reads the X screen on a display connection owned by one source and turns the pixels into
 * bottom-up 24-bit rows. Each grab clips the area to the cached screen size and blacks the rest.
 * It copies through an MIT-SHM image sized to the clipped area, falling back to XGetImage when
 * shared memory is unavailable or fails. A refused grab re-reads the screen size and tries again
 * once. Errors on the connection are caught by a trap, and a lost server sets lost_.
 */
#include "platform/x11/screen_source.h"

#include "platform/core/pack_rows.h"
#include "platform/x11/extension_record.h"
#include "platform/x11/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform {

namespace {

// Counts trailing zero bits: for 0xFF00 this gives 8, and a zero mask gives 0.
int ShiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

class X11ScreenSource final : public ScreenSource {
public:
    // The screen size is read once here and again only by ReadScreenSize after a failed grab.
    // Registering lost_ makes a lost connection set the flag instead of ending the process.
    explicit X11ScreenSource(Display* display) : display_(display) {
        int screen = DefaultScreen(display_);
        root_ = RootWindow(display_, screen);
        screenWidth_ = DisplayWidth(display_, screen);
        screenHeight_ = DisplayHeight(display_, screen);
        Visual* visual = DefaultVisual(display_, screen);
        depth_ = DefaultDepth(display_, screen);
        visual_ = visual;
        KeepDisplayOnIOError(display_, &lost_);
    }

    ~X11ScreenSource() override {
        ReleaseShm();  // calls on a lost connection return at once
        // Removes the registration that points at lost_ before the source goes away.
        ForgetDisplay(display_);
        XCloseDisplay(display_);
    }

    // The X server has ended: every later grab fails.
    bool Lost() const override { return lost_; }

    // Sets up MIT-SHM; on failure returns why.
    std::string TryShm() {
        // A false return means the server has no MIT-SHM extension.
        int major = 0, minor = 0;
        Bool pixmaps = False;
        if (!XShmQueryVersion(display_, &major, &minor, &pixmaps))
            return "MIT-SHM extension not available";
        // useShm_ is set before the 1×1 test image. DisableShm clears it again on failure, so
        // every later grab uses XGetImage.
        useShm_ = true;
        if (!EnsureShm(1, 1)) return reason_;
        return {};
    }

    bool Grab(int left, int top, int width, int height, std::uint8_t* rows,
              int stride) override {
        // An empty area fails without touching the rows.
        if (width <= 0 || height <= 0) return false;
        if (GrabOnce(left, top, width, height, rows, stride)) return true;
        // The screen may have changed size since it was last read: read it and try once more.
        if (!ReadScreenSize()) return false;
        return GrabOnce(left, top, width, height, rows, stride);
    }

    // On failure this returns a default Point.
    Point PointerPosition() override {
        Window rootReturn, child;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY,
                           &mask))
            return {};
        return {rootX, rootY};
    }

private:
    // The area's pixels on the screen as last read; black elsewhere. False when the server
    // refused the copy (the rows are then black).
    bool GrabOnce(int left, int top, int width, int height, std::uint8_t* rows, int stride) {
        // Example on a 1920-wide screen: left -10 and width 100 give x0 0 and x1 90. The area is
        // not inside, so the whole buffer is zeroed and 90 columns are copied at column 10.
        int x0 = std::max(left, 0), y0 = std::max(top, 0);
        int x1 = std::min(left + width, screenWidth_), y1 = std::min(top + height, screenHeight_);
        bool inside = x0 == left && y0 == top && x1 == left + width && y1 == top + height;
        if (!inside) {
            std::memset(rows, 0, static_cast<std::size_t>(stride) * height);
        } else if (stride > width * 3) {
            for (int y = 0; y < height; ++y)
                std::memset(rows + static_cast<std::size_t>(y) * stride + width * 3, 0,
                            stride - width * 3);
        }
        // An area wholly off the screen succeeds with black rows.
        if (x1 <= x0 || y1 <= y0) return true;
        int w = x1 - x0, h = y1 - y0;

        XImage* image = nullptr;
        bool fromShm = false;
        {
            // The trap catches errors on this connection only, for the duration of this block.
            XErrorTrap trap(display_);
            // EnsureShm builds a new image whenever the clipped size differs from the last one.
            if (useShm_ && EnsureShm(w, h) &&
                XShmGetImage(display_, root_, shmImage_, x0, y0, AllPlanes) && trap.Count() == 0) {
                image = shmImage_;
                fromShm = true;
            }
            // XGetImage is used whenever the shared-memory path gave no image, even with useShm_
            // set.
            if (!image) image = XGetImage(display_, root_, x0, y0, w, h, AllPlanes, ZPixmap);
            // Any trapped error makes the image unusable; the shared image belongs to the source
            // and is not destroyed here.
            if (image && trap.Count() != 0) {
                if (!fromShm) XDestroyImage(image);
                image = nullptr;
            }
            // Only the first refused copy of this source is logged.
            if (trap.Count() != 0 && !grabErrorLogged_) {
                char text[160] = {};
                XGetErrorText(display_, trap.LastCode(), text, sizeof text);
                LogXLine(XErrorLine("the screen copy connection", text, trap.LastCode(), 0, 0));
                grabErrorLogged_ = true;
            }
        }
        // A failed copy leaves the whole buffer black and returns false, which lets Grab re-read
        // the size.
        if (!image) {
            std::memset(rows, 0, static_cast<std::size_t>(stride) * height);
            return false;
        }
        Convert(image, w, h, x0 - left, y0 - top, height, rows, stride);
        if (!fromShm) XDestroyImage(image);
        return true;
    }

    // Reads the root window's size again; true when it changed (and says so in the log).
    bool ReadScreenSize() {
        Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        XErrorTrap trap(display_);
        if (!XGetGeometry(display_, root_, &root, &x, &y, &w, &h, &border, &depth)) return false;
        // An unchanged size returns false so that Grab does not copy a second time.
        if (static_cast<int>(w) == screenWidth_ && static_cast<int>(h) == screenHeight_) return false;
        LogXLine("Screen copy: the screen is now " + std::to_string(w) + "x" + std::to_string(h) +
                 " (was " + std::to_string(screenWidth_) + "x" + std::to_string(screenHeight_) +
                 "); the recording keeps its frame size, parts off the screen are black");
        screenWidth_ = static_cast<int>(w);
        screenHeight_ = static_cast<int>(h);
        return true;
    }

    // The existing image is reused only at exactly the same width and height; otherwise it is
    // released and rebuilt.
    bool EnsureShm(int w, int h) {
        if (shmImage_ && shmWidth_ == w && shmHeight_ == h) return true;
        ReleaseShm();
        // The image is made without data; its pixels point into the segment attached below.
        shmImage_ = XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr, &shmInfo_, w, h);
        if (!shmImage_) return DisableShm("XShmCreateImage failed");
        // The segment holds h rows of bytes_per_line bytes, readable and writable by the owner
        // only.
        shmInfo_.shmid = shmget(IPC_PRIVATE,
                                static_cast<std::size_t>(shmImage_->bytes_per_line) * h,
                                IPC_CREAT | 0600);
        if (shmInfo_.shmid < 0) return DisableShm(std::string("shmget failed: ") + std::strerror(errno));
        shmInfo_.shmaddr = static_cast<char*>(shmat(shmInfo_.shmid, nullptr, 0));
        // shmat reports failure as (void*)-1; the segment is removed at once since nothing else
        // uses it.
        if (shmInfo_.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
            shmInfo_.shmaddr = nullptr;
            return DisableShm(std::string("shmat failed: ") + std::strerror(errno));
        }
        shmImage_->data = shmInfo_.shmaddr;
        shmInfo_.readOnly = False;
        bool attached;
        {
            // Syncing before the trap keeps earlier errors out of its count. Syncing after makes
            // the server report an attach failure before the count is read.
            XSync(display_, False);
            XErrorTrap trap(display_);
            attached = XShmAttach(display_, &shmInfo_);
            XSync(display_, False);
            attached = attached && trap.Count() == 0;
        }
        // Marked for removal now; the segment lives until both sides detach.
        shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
        if (!attached) {
            shmdt(shmInfo_.shmaddr);
            shmInfo_.shmaddr = nullptr;
            return DisableShm("the X server cannot attach the shared memory (remote display?)");
        }
        shmAttached_ = true;
        shmWidth_ = w;
        shmHeight_ = h;
        return true;
    }

    // Always returns false so callers can return it directly. After this, useShm_ stays false for
    // the source's life.
    bool DisableShm(std::string why) {
        reason_ = std::move(why);
        ReleaseShm();
        useShm_ = false;
        return false;
    }

    // The server detaches first, then the process. Data is set to null so XDestroyImage does not
    // free the shared memory.
    void ReleaseShm() {
        if (shmAttached_) {
            XShmDetach(display_, &shmInfo_);
            XSync(display_, False);
            shmAttached_ = false;
        }
        if (shmInfo_.shmaddr) {
            shmdt(shmInfo_.shmaddr);
            shmInfo_.shmaddr = nullptr;
        }
        if (shmImage_) {
            shmImage_->data = nullptr;
            XDestroyImage(shmImage_);
            shmImage_ = nullptr;
        }
        shmWidth_ = shmHeight_ = 0;
    }

    // Copies the image (w × h) to column dx, row dy of a bottom-up 24-bit bitmap `height` rows high.
    void Convert(XImage* image, int w, int h, int dx, int dy, int height, std::uint8_t* rows,
                 int stride) {
        // Little-endian 32-bit pixels with these masks hold blue, green and red in bytes 0, 1 and
        // 2. That is the order the slow path writes, so each row can be packed directly.
        bool fast = std::endian::native == std::endian::little &&
                    image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                    image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                    image->blue_mask == 0xFF;
        // The slow path scales each channel to 0..255. With a 5-bit mask (31), a value of 16
        // becomes 16*255/31 = 131 and 31 becomes 255.
        int rs = ShiftOf(image->red_mask), gs = ShiftOf(image->green_mask),
            bs = ShiftOf(image->blue_mask);
        unsigned long rm = image->red_mask >> rs, gm = image->green_mask >> gs,
                      bm = image->blue_mask >> bs;
        for (int y = 0; y < h; ++y) {
            // Rows go bottom-up: with height 100 and dy 0, image row 0 lands in buffer row 99.
            std::uint8_t* out = rows + static_cast<std::size_t>(height - 1 - (y + dy)) * stride +
                                static_cast<std::size_t>(dx) * 3;
            if (fast) {
                const std::uint8_t* in =
                    reinterpret_cast<const std::uint8_t*>(image->data) +
                    static_cast<std::size_t>(y) * image->bytes_per_line;
                PackRow32To24(in, out, w, {0, 1, 2});
            } else {
                for (int x = 0; x < w; ++x) {
                    unsigned long p = XGetPixel(image, x, y);
                    out[0] = static_cast<std::uint8_t>(((p >> bs) & bm) * 255 / (bm ? bm : 1));
                    out[1] = static_cast<std::uint8_t>(((p >> gs) & gm) * 255 / (gm ? gm : 1));
                    out[2] = static_cast<std::uint8_t>(((p >> rs) & rm) * 255 / (rm ? rm : 1));
                    out += 3;
                }
            }
        }
    }

    Display* display_;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    int screenWidth_ = 0, screenHeight_ = 0;
    // useShm_ is true while shared-memory grabs are tried; reason_ holds why they were given up.
    bool useShm_ = false;
    std::string reason_;
    XShmSegmentInfo shmInfo_{};
    XImage* shmImage_ = nullptr;
    bool shmAttached_ = false;
    // The size of the current shared image, or zero when none is allocated.
    int shmWidth_ = 0, shmHeight_ = 0;
    bool grabErrorLogged_ = false;  // one line per source is enough
    bool lost_ = false;             // set by the I/O error handler on this thread's calls
};

}  // namespace

std::unique_ptr<ScreenSource> OpenScreenSource(std::string* note, bool allowShm) {
    HoldExtensionRecord();  // MIT-SHM, while another thread may be opening its own connection
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        if (note) *note = "Screen copy: no X display";
        return nullptr;
    }
    auto source = std::make_unique<X11ScreenSource>(display);
    // A source is returned even without MIT-SHM; the note says which copy method it uses and why.
    std::string why = allowShm ? source->TryShm() : "MIT-SHM not wanted";
    if (note)
        *note = why.empty() ? "Screen copy uses MIT-SHM"
                            : "Screen copy uses XGetImage: " + why;
    return source;
}

}  // namespace platform
