/*
 * Installs the process-wide Xlib error and I/O error handlers. A protocol error goes to the
 * innermost XErrorTrap on the calling thread for that display; otherwise it is logged, up to a
 * cap. When a connection is lost, a registered display gets its flag set and the handler returns.
 * The user-interface thread's own connection returns to Xlib's default exit, and any other thread
 * is parked.
 */
#include "platform/x11/x_errors.h"

#include "platform/core/platform_log.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {

int HandleXError(_XDisplay* display, void* eventData);

namespace {

std::atomic<int> errorsLogged{0};
// Each thread has its own chain of traps, so one thread never counts another's errors.
thread_local XErrorTrap* innermostTrap = nullptr;

int OnXError(Display* display, XErrorEvent* event) {
    return HandleXError(display, event);
}

std::atomic<std::thread::id> uiThread{};
std::atomic<bool> lossLogged{false};
std::mutex keptMutex;

std::map<Display*, bool*>& Kept() {
    static std::map<Display*, bool*> kept;
    return kept;
}

void ReturnFromIOError(Display*, void*) {}

// Xlib calls the exit handler of the display after this returns: ours returns, the default one
// ends the process.
int OnXIOError(Display* display) {
    // The loss is logged once per process, whichever connection reports it first.
    if (!lossLogged.exchange(true)) LogXLine("The X connection was lost (the X server ended)");
    {
        std::lock_guard lock(keptMutex);
        auto it = Kept().find(display);
        if (it != Kept().end()) {
            *it->second = true;
            return 0;
        }
    }
    // Any other thread on an unregistered connection stays in pause() for good.
    if (std::this_thread::get_id() == uiThread) return 0;
    // The user-interface thread, on its own lost connection, ends the process.
    for (;;) ::pause();
}

}  // namespace

int HandleXError(_XDisplay* display, void* eventData) {
    const auto* event = static_cast<const XErrorEvent*>(eventData);
    // The innermost trap on the same display takes the error, so nested traps hide it from outer
    // ones.
    for (XErrorTrap* trap = innermostTrap; trap; trap = trap->outer_) {
        if (trap->display_ == display) {
            ++trap->count_;
            trap->lastCode_ = event->error_code;
            return 0;
        }
    }
    // The first kMaxLoggedXErrors untrapped errors are logged, the next one logs a notice, and
    // later ones are dropped.
    const int n = ++errorsLogged;
    if (n > kMaxLoggedXErrors + 1) return 0;
    if (n == kMaxLoggedXErrors + 1) {
        LogXLine("Further X errors are not logged");
        return 0;
    }
    char text[160] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    LogXLine(XErrorLine("an X connection", text, event->error_code, event->request_code,
                        event->minor_code));
    return 0;
}

void InstallXErrorHandler(XLogFunction log) {
    if (log) SetPlatformLog(log);
    // The calling thread is recorded as the user-interface thread for the I/O handler.
    uiThread = std::this_thread::get_id();
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
}

void KeepDisplayOnIOError(_XDisplay* display, bool* lost) {
    std::lock_guard lock(keptMutex);
    Kept()[display] = lost;
    // This replaces Xlib's default exit for this display, so a lost connection returns to the
    // caller.
    XSetIOErrorExitHandler(display, ReturnFromIOError, nullptr);
}

void ForgetDisplay(_XDisplay* display) {
    std::lock_guard lock(keptMutex);
    Kept().erase(display);
}

void LogXLine(const std::string& line) { LogPlatformLine(line); }

// A null or empty text prints as "unknown"; snprintf cuts the line at 319 characters.
std::string XErrorLine(const char* connection, const char* text, int code, int major, int minor) {
    char line[320];
    std::snprintf(line, sizeof line, "X error on %s ignored: %s (code %d, request %d.%d)",
                  connection, text && *text ? text : "unknown", code, major, minor);
    return line;
}

// Traps nest per thread: each must be destroyed on the thread that made it, in reverse order,
// which restores the outer one at 949.
XErrorTrap::XErrorTrap(_XDisplay* display) : display_(display), outer_(innermostTrap) {
    // The handler must be ours for the trap to see anything; installing it again is harmless.
    XSetErrorHandler(OnXError);
    innermostTrap = this;
}

XErrorTrap::~XErrorTrap() { innermostTrap = outer_; }

}  // namespace platform
