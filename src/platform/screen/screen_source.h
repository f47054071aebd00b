#pragma once
// Reading the screen, whatever reads it (the X11 screen, a desktop's screen cast): rectangles of
// pixels, the pointer position and the pointer's picture.
// Thread contract: a ScreenSource is opened, used and destroyed by one thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Point {
    int x = 0, y = 0;
};

// A cursor image: premultiplied ARGB pixels, rows top-down, and its hotspot.
struct CursorImage {
    int width = 0, height = 0;
    int xHotspot = 0, yHotspot = 0;
    std::vector<std::uint32_t> argb;
};

// The pointer as a screen reports it itself, picture included (a screen cast with cursor
// metadata).
struct ReportedPointer {
    bool visible = false;
    Point at;                                  // the hotspot, in screen coordinates
    std::shared_ptr<const CursorImage> image;  // null: the standard arrow
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // Copies the screen rectangle (left, top, width, height) into 24-bit rows stored bottom-up
    // (blue, green, red; `stride` bytes a row, bottom row first). Pixels outside the screen read
    // as black; row padding is zeroed. False when nothing could be read (the rows are then black).
    virtual bool Grab(int left, int top, int width, int height, std::uint8_t* rows,
                      int stride) = 0;
    // Pointer position in screen coordinates.
    virtual Point PointerPosition() = 0;
    // The pointer of the last Grab as the screen reports it; false when the screen knows only
    // the position (PointerPosition, drawn as the standard arrow).
    virtual bool PointerReport(ReportedPointer*) { return false; }
    // True once the screen is gone for good (a screen cast the desktop ended): every later Grab
    // fails.
    virtual bool Lost() const { return false; }
};

}  // namespace platform
