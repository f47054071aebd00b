#pragma once
// The login manager's side of a session's end: a "delay" inhibitor lock for shutdown and sleep
// (logind's Inhibit on the system bus, with the reason the desktop shows), held while a recording
// runs so that the recorder gets its few seconds to save it, and the manager's PrepareForShutdown
// signal, which says the machine is about to go down. Before a suspend the lock is given back
// (there is nothing to save for it) and taken again after it. Without a system bus or without logind
// the recorder carries on: one log line says so, and Take does nothing.
// Thread contract: user-interface thread (the bus's replies and signals arrive on its loop).
#include <QObject>

#include <functional>
#include <string>

class QDBusPendingCallWatcher;

namespace platform {

class LogindDelayLock : public QObject {
    Q_OBJECT
public:
    using LogFn = std::function<void(const std::string& line)>;
    // `onShutdown` runs when the manager announces a shutdown (PrepareForShutdown(true)).
    LogindDelayLock(LogFn log, std::function<void()> onShutdown, QObject* parent = nullptr);
    ~LogindDelayLock() override;

    // Asks for the lock (the answer comes later); nothing when it is held or asked for already.
    void Take();
    // Gives the lock back (also one still being asked for).
    void Release();
    bool Held() const { return fd_ >= 0; }

private slots:
    void OnPrepareForShutdown(bool start);
    // The lock delays a suspend too: it is given back as the machine goes to sleep and taken
    // again when it wakes, if a recording still wants it.
    void OnPrepareForSleep(bool start);

private:
    void Answered(QDBusPendingCallWatcher* call);
    void Unavailable(const std::string& why);

    LogFn log_;
    std::function<void()> onShutdown_;
    bool available_ = false;
    bool wanted_ = false;
    bool asking_ = false;
    int fd_ = -1;
};

// What the lock asks for, as the desktop shows it.
constexpr const char* kInhibitWhat = "shutdown:sleep";
constexpr const char* kInhibitWhy = "Saving a screen recording";
constexpr const char* kInhibitMode = "delay";

}  // namespace platform
