/*
 * Forwards the question of who draws the pointer to the display back end.
 */
#include "video_settings/pointer_offer.h"

#include "platform/screen/display_backend.h"

namespace video_settings {

bool DesktopDrawsPointer() {
    return platform::Display().DesktopDrawsPointer();
}

}  // namespace video_settings
