#pragma once
// The signals that ask a desktop program to end (SIGTERM at a logout or a shutdown, SIGHUP when
// the terminal that started it closes, SIGINT for CTRL+C) brought to the user-interface thread's
// event loop: the handler only writes the signal's number into a pipe whose read end the loop
// watches. The first signal runs the callback there; a second one ends the process at once, from
// the handler, after removing the unfinished files marked below.
// Thread contract: created, used and destroyed on the user-interface thread; the handler may
// run on any thread. One watcher at a time.
#include <QObject>

#include <functional>
#include <string>

class QSocketNotifier;

namespace platform {

class ExitSignals : public QObject {
public:
    // `onSignal` gets the number of the first signal.
    explicit ExitSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    // False when the pipe could not be made (the signals then keep their default action).
    bool Installed() const { return notifier_ != nullptr; }

private:
    void Read();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

// A file being written beside its final place, which a second signal removes before it ends the
// process, so that no half-written file is left where the user keeps recordings. A place is
// reserved before the file is created and marked with its path once it exists; a second signal
// in between ends the process when the place is marked or given back. Any thread;
// ReserveUnfinished gives -1 when every place is taken (the file is then left as it was before).
int ReserveUnfinished();
void MarkUnfinished(int place, const std::string& path);
void UnmarkUnfinished(int place);

// The name of `signal` for a log line ("SIGTERM").
const char* SignalName(int signal);

}  // namespace platform
