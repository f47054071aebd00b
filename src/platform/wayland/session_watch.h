#pragma once
// Tells when the desktop closes a portal session (the user pressed "stop sharing", or the
// desktop ended the cast): the Closed signal of org.freedesktop.portal.Session.
// Thread contract: user-interface thread (the session bus connection's thread).
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace platform::wayland {

class SessionWatch : public QObject {
    Q_OBJECT
public:
    SessionWatch(const QString& session, std::function<void()> closed);
    ~SessionWatch() override;

public slots:
    void Closed(const QVariantMap& details);

private:
    QString session_;
    std::function<void()> closed_;
};

}  // namespace platform::wayland
