#include "platform/core/exit_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler only; -1 while no watcher is installed.
volatile std::sig_atomic_t writeEnd = -1;
int pipeEnds[2] = {-1, -1};
std::atomic<int> signalsSeen{0};

// Unfinished files: a place is free (0), being filled or emptied (1), or holds a path (2); the
// handler reads only places that hold one.
constexpr int kUnfinishedPlaces = 8;
std::atomic<int> unfinishedState[kUnfinishedPlaces];
char unfinishedPath[kUnfinishedPlaces][PATH_MAX];

extern "C" void OnExitSignal(int signal) {
    const int saved = errno;
    if (signalsSeen.fetch_add(1) > 0) {
        for (int i = 0; i < kUnfinishedPlaces; ++i)
            if (unfinishedState[i].load() == 2) ::unlink(unfinishedPath[i]);
        ::_exit(128 + signal);
    }
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) (void)!::write(writeEnd, &byte, 1);
    errno = saved;
}

void SetDisposition(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

const char* SignalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

ExitSignals::ExitSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd = pipeEnds[1];
    signalsSeen.store(0);
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    SetDisposition(OnExitSignal);
}

ExitSignals::~ExitSignals() {
    if (!notifier_) return;
    SetDisposition(SIG_DFL);
    writeEnd = -1;
    delete notifier_;
    for (int& end : pipeEnds) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void ExitSignals::Read() {
    unsigned char bytes[16];
    const ssize_t n = ::read(pipeEnds[0], bytes, sizeof bytes);
    if (n <= 0) return;
    // A second signal, come before the first was taken: the process ends now, as the default
    // action of the second would have ended it.
    if (seen_ || n > 1) std::_Exit(128 + bytes[n - 1]);
    seen_ = true;
    if (onSignal_) onSignal_(bytes[0]);
}

int MarkUnfinished(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kUnfinishedPlaces; ++i) {
        int free = 0;
        if (!unfinishedState[i].compare_exchange_strong(free, 1)) continue;
        std::memcpy(unfinishedPath[i], path.c_str(), path.size() + 1);
        unfinishedState[i].store(2);
        return i;
    }
    return -1;
}

void UnmarkUnfinished(int mark) {
    if (mark < 0 || mark >= kUnfinishedPlaces) return;
    unfinishedState[mark].store(0);
}

}  // namespace platform
