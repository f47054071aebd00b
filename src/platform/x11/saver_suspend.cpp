/*
 * Holds off the X screen saver and DPMS on a display connection opened by Suspend and closed by
 * Resume. Flags record what Suspend actually changed, so Resume undoes only that.
 */
#include "platform/x11/saver_suspend.h"

#include "platform/x11/extension_record.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

std::string SaverSuspend::Suspend() {
    // A second Suspend while suspended changes nothing and gives an empty line.
    if (display_) return {};
    HoldExtensionRecord();  // the recording thread opens its screen copy meanwhile
    display_ = XOpenDisplay(nullptr);
    if (!display_) return {};
    std::string line = "X screen saver";
    int event = 0, error = 0, major = 0, minor = 0;
    // Suspending needs the screen saver extension at version 1.1 or later; at 1.0 the saver is
    // only reported as not suspendable.
    if (XScreenSaverQueryExtension(display_, &event, &error) &&
        XScreenSaverQueryVersion(display_, &major, &minor) && (major > 1 || (major == 1 && minor >= 1)))
    {
        XScreenSaverSuspend(display_, True);
        suspended_ = true;
    } else
        line += " (cannot be suspended)";
    if (DPMSQueryExtension(display_, &event, &error) && DPMSCapable(display_)) {
        CARD16 level = 0;
        BOOL on = False;
        // DPMS is turned off only when it was on, and dpmsWasOn_ records that so Resume turns it
        // on again only in that case.
        if (DPMSInfo(display_, &level, &on) && on) {
            DPMSDisable(display_);
            dpmsWasOn_ = true;
            line += " and DPMS";
        }
    }
    XFlush(display_);
    return line + " held off";
}

void SaverSuspend::Resume() {
    if (!display_) return;
    if (suspended_) XScreenSaverSuspend(display_, False);
    if (dpmsWasOn_) DPMSEnable(display_);
    // Both flags are cleared, so a later Suspend starts fresh.
    dpmsWasOn_ = suspended_ = false;
    XCloseDisplay(display_);
    display_ = nullptr;
}

}  // namespace platform
