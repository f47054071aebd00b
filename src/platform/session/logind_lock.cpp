/*
 * Holds a logind delay lock over the system bus while the recorder wants one, and reacts to
 * logind's shutdown and sleep signals. Take asks asynchronously, Answered keeps a duplicate of the
 * returned descriptor, and Release closes it. wanted_ records the caller's wish apart from the
 * lock itself. An answer arriving after Release is therefore given straight back, and a lock
 * dropped for sleep is taken again on resume.
 */
#include "platform/session/logind_lock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr const char* kWho = "Rivive Zuzuve";

}  // namespace

LogindDelayLock::LogindDelayLock(LogFn log, std::function<void()> onShutdown, QObject* parent)
    : QObject(parent), log_(std::move(log)), onShutdown_(std::move(onShutdown)) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        Unavailable("there is no system bus");
        return;
    }
    bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForShutdown"), this,
                SLOT(OnPrepareForShutdown(bool)));
    bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
    // This only means the signals are subscribed; a failed Inhibit later turns it off for good.
    available_ = true;
}

LogindDelayLock::~LogindDelayLock() { Release(); }

void LogindDelayLock::Unavailable(const std::string& why) {
    available_ = false;
    if (log_) log_("No delay lock from the login manager (" + why + "): a shutdown may not wait for a recording");
}

void LogindDelayLock::Take() {
    wanted_ = true;
    // One request at a time; a second Take while asking only sets wanted_.
    if (!available_ || asking_ || Held()) return;
    asking_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QString::fromLatin1(kInhibitWhat) << QString::fromLatin1(kWho) << QString::fromLatin1(kInhibitWhy)
         << QString::fromLatin1(kInhibitMode);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) { Answered(w); });
}

void LogindDelayLock::Answered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    asking_ = false;
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    if (reply.isError()) {
        Unavailable(reply.error().message().toStdString());
        return;
    }
    // The lock lives as long as this copy of its descriptor is open.
    const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    // A failed duplicate leaves no lock and no log line; a later Take can ask again.
    if (fd < 0) return;
    fd_ = fd;
    if (log_) log_("Delay lock taken from the login manager");
    // Release was called while the request was pending, so the fresh lock goes straight back.
    if (!wanted_) Release();
}

void LogindDelayLock::Release() {
    wanted_ = false;
    if (!Held()) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && log_) log_("The login manager's delay lock could not be closed");
    else if (log_) log_("Delay lock given back to the login manager");
}

void LogindDelayLock::OnPrepareForShutdown(bool start) {
    if (!start) return;
    if (log_) log_("The login manager prepares a shutdown: the recorder saves and ends");
    if (onShutdown_) onShutdown_();
}

void LogindDelayLock::OnPrepareForSleep(bool start) {
    if (start) {
        // Before sleep the lock is given up. Because Release clears wanted_, the wish is restored
        // so that Take asks again on resume.
        const bool wanted = wanted_;
        Release();
        wanted_ = wanted;
    } else if (wanted_) {
        Take();
    }
}

}  // namespace platform
