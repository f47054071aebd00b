#pragma once
// Waiting for the Response of one ScreenCast portal request without blocking the user-interface
// thread: a nested event loop, bounded by a timer, runs while the desktop (or the user in its
// chooser) answers.
// Thread contract: user-interface thread only (the session bus connection's thread).
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

namespace platform::wayland {

// Where the desktop's portal answers on the session bus, and how long a call may take.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");
constexpr int kPortalCallTimeoutMs = 5000;

class PortalResponse : public QObject {
    Q_OBJECT
public:
    PortalResponse() {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, &loop_, &QEventLoop::quit);
    }
    // Waits up to `ms` for the answer; true when it came.
    bool Wait(int ms) {
        if (answered_) return true;
        timer_.start(ms);
        loop_.exec();
        timer_.stop();
        return answered_;
    }
    // Ends a wait in progress as unanswered.
    void Abandon() { loop_.quit(); }
    bool Answered() const { return answered_; }
    unsigned Code() const { return code_; }
    const QVariantMap& Results() const { return results_; }

public slots:
    void Response(uint code, const QVariantMap& results) {
        code_ = code;
        results_ = results;
        answered_ = true;
        loop_.quit();
    }

private:
    QEventLoop loop_;
    QTimer timer_;
    bool answered_ = false;
    unsigned code_ = 2;
    QVariantMap results_;
};

}  // namespace platform::wayland
