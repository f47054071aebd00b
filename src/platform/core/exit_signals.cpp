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

// Unfinished files: a place is free (0), reserved by a thread about to create its file (1), or
// holds a path (2). A second signal that finds a place reserved leaves the ending to that thread,
// which ends the process as soon as it has marked its file or given the place back; otherwise
// the file created between the two could not be found.
constexpr int kUnfinishedPlaces = 8;
std::atomic<int> unfinishedState[kUnfinishedPlaces];
char unfinishedPath[kUnfinishedPlaces][PATH_MAX];
std::atomic<int> exitDue{0};  // the signal that ends the process once no place is reserved

// Ends the process when a second signal is due and no file is being created. Async-signal-safe.
void EndIfDue() {
    const int signal = exitDue.load();
    if (signal == 0) return;
    for (int i = 0; i < kUnfinishedPlaces; ++i)
        if (unfinishedState[i].load() == 1) return;
    for (int i = 0; i < kUnfinishedPlaces; ++i)
        if (unfinishedState[i].load() == 2) ::unlink(unfinishedPath[i]);
    ::_exit(128 + signal);
}

extern "C" void OnExitSignal(int signal) {
    const int saved = errno;
    if (signalsSeen.fetch_add(1) > 0) {
        exitDue.store(signal);
        EndIfDue();
        errno = saved;
        return;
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
    unsigned char byte = 0;
    if (::read(pipeEnds[0], &byte, 1) != 1) return;
    if (onSignal_) onSignal_(byte);
}

int ReserveUnfinished() {
    for (int i = 0; i < kUnfinishedPlaces; ++i) {
        int free = 0;
        if (unfinishedState[i].compare_exchange_strong(free, 1)) return i;
    }
    return -1;
}

void MarkUnfinished(int place, const std::string& path) {
    if (place < 0 || place >= kUnfinishedPlaces) return;
    if (path.size() < PATH_MAX) {
        std::memcpy(unfinishedPath[place], path.c_str(), path.size() + 1);
        unfinishedState[place].store(2);
    } else {
        unfinishedState[place].store(0);
    }
    EndIfDue();
}

void UnmarkUnfinished(int place) {
    if (place < 0 || place >= kUnfinishedPlaces) return;
    unfinishedState[place].store(0);
    EndIfDue();
}

}  // namespace platform
