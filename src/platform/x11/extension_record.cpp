#include "platform/x11/extension_record.h"

#include "platform/x11/x_errors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xge.h>

namespace platform {

namespace {

class RecordHolder {
public:
    RecordHolder() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        KeepDisplayOnIOError(display_, &lost_);
        int event = 0, error = 0;
        XGEQueryExtension(display_, &event, &error);
    }
    // Runs as the process ends, on whichever thread ends it: the connection stays registered
    // while it closes, so a server that has gone makes the close return instead of ending the
    // process there.
    ~RecordHolder() {
        if (!display_) return;
        XCloseDisplay(display_);
        ForgetDisplay(display_);
    }
    RecordHolder(const RecordHolder&) = delete;
    RecordHolder& operator=(const RecordHolder&) = delete;

private:
    Display* display_;
    bool lost_ = false;
};

}  // namespace

void HoldExtensionRecord() { static RecordHolder holder; }

}  // namespace platform
