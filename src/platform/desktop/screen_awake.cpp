/*
 * Keeps the screen awake while held and undoes it on release. Hold calls Suspend on saver_, then
 * asks the session bus's ScreenSaver service to inhibit, and the desktop portal only when that
 * service is missing or refuses. ReleaseAll calls Resume and ends whichever inhibition took, using
 * the stored cookie or portal request path. held_ makes a repeated Hold or ReleaseAll do nothing,
 * and both return readable lines for the caller to log.
 */
#include "platform/desktop/screen_awake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariantMap>

namespace platform {

namespace {

constexpr const char* kSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr std::uint32_t kInhibitIdle = 8;
constexpr int kCallMs = 2000;

// False when the bus has no interface or the name query fails, since an invalid reply's value is
// false.
bool HasService(const QDBusConnection& bus, const char* name) {
    const QDBusConnectionInterface* names = bus.interface();
    return names && names->isServiceRegistered(QString::fromLatin1(name)).value();
}

}  // namespace

std::vector<std::string> ScreenAwake::Hold(const std::string& application, const std::string& reason) {
    // A second Hold returns no lines and asks for nothing.
    if (held_) return {};
    held_ = true;
    std::vector<std::string> lines;
    // The line from Suspend is kept only when it is not empty.
    if (std::string x = saver_.Suspend(); !x.empty()) lines.push_back(x);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        lines.push_back("No session bus: the desktop is not asked to keep the screen awake");
        return lines;
    }
    // Each success returns at once, so at most one of cookie_ and portalRequest_ is set.
    const bool saver = HasService(bus, kSaverService), portal = HasService(bus, kPortalService);
    if (!saver && !portal) lines.push_back("No screen saver service on the session bus");
    if (saver) {
        QDBusMessage call = QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService, "Inhibit");
        call << QString::fromStdString(application) << QString::fromStdString(reason);
        // Each bus call waits at most kCallMs, so a hung service delays Hold by about two seconds
        // per call.
        const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallMs);
        if (reply.isValid()) {
            cookie_ = reply.value();
            lines.push_back("Screen saver inhibited");
            return lines;
        }
        lines.push_back("Screen saver refused to be inhibited: " + reply.error().message().toStdString());
    }
    if (portal) {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                           "org.freedesktop.portal.Inhibit", "Inhibit");
        QVariantMap options{{"reason", QString::fromStdString(reason)}};
        call << QString() << kInhibitIdle << options;
        const QDBusReply<QDBusObjectPath> reply = bus.call(call, QDBus::Block, kCallMs);
        if (reply.isValid()) {
            // The returned path is the request handle; ReleaseAll closes it to end the inhibition.
            portalRequest_ = reply.value().path().toStdString();
            lines.push_back("Idle inhibited through the desktop portal");
            return lines;
        }
        lines.push_back("The desktop portal refused to inhibit idle: " + reply.error().message().toStdString());
    }
    return lines;
}

std::vector<std::string> ScreenAwake::ReleaseAll() {
    if (!held_) return {};
    held_ = false;
    saver_.Resume();
    std::vector<std::string> lines;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A cookie of 0 means no ScreenSaver inhibition is held.
    if (cookie_ != 0 && bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService, "UnInhibit");
        call << cookie_;
        // The answer is not checked; the release line is added anyway.
        bus.call(call, QDBus::Block, kCallMs);
        lines.push_back("Screen saver released");
    }
    if (!portalRequest_.empty() && bus.isConnected()) {
        bus.call(QDBusMessage::createMethodCall(kPortalService, QString::fromStdString(portalRequest_),
                                                "org.freedesktop.portal.Request", "Close"),
                 QDBus::Block, kCallMs);
        lines.push_back("Idle inhibition of the desktop portal released");
    }
    // Cleared even when the bus was gone, so the next Hold starts from nothing held.
    cookie_ = 0;
    portalRequest_.clear();
    return lines;
}

}  // namespace platform
