#pragma once
// The pointer a screen cast carries in its buffers' cursor metadata: where its hotspot is (in
// the stream's pixels), whether it is shown, and its picture, which comes only when it changes.
// Thread contract: pure functions on memory the caller owns.
#include "platform/screen/screen_source.h"

#include <cstddef>
#include <memory>

namespace platform::wayland {

struct CastPointer {
    bool visible = false;  // the desktop reports a pointer (an invalid cursor or an empty picture: none)
    int x = 0, y = 0;      // the hotspot, relative to the stream
    std::shared_ptr<const CursorImage> image;  // null until the first picture came
};

// Applies one buffer's cursor metadata (`size` bytes at `meta`) to `pointer`: the position
// always, the hotspot and picture when the buffer brings a new one. False, leaving `pointer` as
// it was, when the bytes do not hold what they claim.
bool ApplyCursorMeta(const void* meta, std::size_t size, CastPointer* pointer);

}  // namespace platform::wayland
