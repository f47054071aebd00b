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
    ~RecordHolder() {
        if (!display_) return;
        ForgetDisplay(display_);
        XCloseDisplay(display_);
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
