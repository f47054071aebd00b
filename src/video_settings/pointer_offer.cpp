#include "video_settings/pointer_offer.h"

#include "platform/wayland/screen_backend.h"
#include "platform/wayland/screen_cast.h"

namespace video_settings {

bool DesktopDrawsPointer() {
    return platform::UsesScreenCastPortal() && !platform::CastOffersCursorMetadata();
}

}  // namespace video_settings
