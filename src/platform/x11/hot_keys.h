#pragma once
// System-wide hot keys on X11: grabs of the keys on the X display.
// Thread contract: see platform/screen/hot_keys.h.
#include "platform/screen/hot_keys.h"

#include <cstdint>
#include <memory>

namespace platform {

// The keysym of a virtual-key code: '0'-'9' (48-57) digits, 'A'-'Z' (65-90) lower-case
// letters, F1-F12 (112-123), Print Screen (44); 0 for any other code.
std::uint32_t VirtualKeyToKeysym(int vkCode);

// A hot-key service on its own connection to the X display of $DISPLAY.
std::unique_ptr<HotKeys> CreateX11HotKeys();
// The process-wide service.
HotKeys& SystemHotKeys();

}  // namespace platform
