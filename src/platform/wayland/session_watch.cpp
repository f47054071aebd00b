/*
 * Runs a callback when the portal session at the given object path sends its Closed signal on the
 * session bus. The watch subscribes on construction and unsubscribes on destruction, so it only
 * reports while it exists.
 */
#include "platform/wayland/session_watch.h"

#include "platform/wayland/portal_request.h"
#include "platform/core/platform_log.h"

#include <QDBusConnection>

namespace platform::wayland {

namespace {
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
}  // namespace

SessionWatch::SessionWatch(const QString& session, std::function<void()> closed)
    : session_(session), closed_(std::move(closed)) {
    // If subscribing fails, the failure is only logged and the callback will never run for this
    // session.
    if (!QDBusConnection::sessionBus().connect(kPortalService, session_, kSession, QStringLiteral("Closed"),
                                               this, SLOT(Closed(QVariantMap))))
        LogPlatformLine("Screen cast: the end of the portal session cannot be watched");
}

SessionWatch::~SessionWatch() {
    // Removes the same subscription, so the bus stops delivering to this object once it is gone.
    QDBusConnection::sessionBus().disconnect(kPortalService, session_, kSession, QStringLiteral("Closed"),
                                             this, SLOT(Closed(QVariantMap)));
}

void SessionWatch::Closed(const QVariantMap&) {
    LogPlatformLine("Screen cast: the desktop closed the portal session");
    // An empty callback is allowed; the close is then only logged.
    if (closed_) closed_();
}

}  // namespace platform::wayland
