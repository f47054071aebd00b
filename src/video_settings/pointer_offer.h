#pragma once
// Whether the recorder can draw the pointer itself: on the portal back end only where the
// desktop sends it as metadata; elsewhere the desktop draws it into the picture (or leaves it
// out), and no halo or click marks can be drawn round it.
// Thread contract: user-interface thread (the portal is asked once, with a timeout).

namespace video_settings {

bool DesktopDrawsPointer();

}  // namespace video_settings
