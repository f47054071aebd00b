#pragma once
// The windows behind the flashing frame: hidden, top-most tool pop-ups, one for each rectangle of
// a region given in screen pixels (whatever scale Qt draws at) and cut to the screen. Mouse input passes through them
// to the windows below.
// Thread contract: created and destroyed on the user-interface thread. SetRegion, Fill, Show and
// Hide may be called from any thread: called elsewhere, they are queued to the user-interface
// thread and return at once; calls still queued when the window goes away are dropped. The host
// outlives every thread that calls it.
#include "platform/core/types.h"

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

namespace platform {

class FrameWindowHost {
public:
    virtual ~FrameWindowHost() = default;
    // The region in screen pixels; rectangles are right/bottom exclusive.
    virtual void SetRegion(std::vector<Rect> rects) = 0;
    // Paints `rect` in `colour` (0x00BBGGRR); it stays painted until the next Fill.
    virtual void Fill(Rect rect, std::uint32_t colour) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

// Real windows on a screen of width × height pixels. On the user-interface thread only.
std::unique_ptr<FrameWindowHost> CreateFrameWindowHost(int width, int height);
// The windows of the region in use of a host made by CreateFrameWindowHost (for tests).
std::vector<QWidget*> FrameWindowWidgets(FrameWindowHost* host);

}  // namespace platform
