// The program-sound tests through the real recorder once more, on the PipeWire pulse service of
// the Wayland session; the recorder and these tests reach its XWayland display.
#include <cstdlib>

namespace {
const bool kOnX = [] {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) setenv("QT_QPA_PLATFORM", "xcb", 0);
    return true;
}();
}  // namespace

#include "e2e/program_sound/program_sound_test.cpp"
