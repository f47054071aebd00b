/*
 * Keeps every shown notification icon in one process-wide map keyed by owner window and id, the
 * map owning each QSystemTrayIcon. Shell_NotifyIcon adds and removes entries, and the other calls
 * look an icon up by the same key. An icon added with NIF_MESSAGE posts its activations to the
 * owner as the callback message. Whether a status-notifier host is present is asked once per add,
 * through a replaceable probe or the session bus, and is kept in that icon's connection.
 */
#include "platform/ui/notify_icon.h"

#include "platform/core/messages.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QRect>
#include <QSystemTrayIcon>
#include <map>
#include <memory>
#include <utility>

namespace platform {

namespace {

using IconKey = std::pair<WindowHandle, std::uint32_t>;

// Never destroyed: an icon still shown at process exit must not outlive the application object
// in a static destructor.
std::map<IconKey, std::unique_ptr<QSystemTrayIcon>>& Icons() {
    static auto* icons = new std::map<IconKey, std::unique_ptr<QSystemTrayIcon>>;
    return *icons;
}

// Heap-held and never destroyed like the icon map; an empty function means the session bus is
// asked.
std::function<bool()>& HostProbe() {
    static auto* probe = new std::function<bool()>;
    return *probe;
}

// Zero means no mouse message, and the activation handler then posts nothing (an Unknown reason,
// for one). On a status-notifier host the single left click (Trigger) stands for the double-click.
std::uint32_t MouseMessageOf(QSystemTrayIcon::ActivationReason reason, bool statusNotifier) {
    switch (reason) {
        case QSystemTrayIcon::DoubleClick: return WM_LBUTTONDBLCLK;
        case QSystemTrayIcon::Trigger: return statusNotifier ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        case QSystemTrayIcon::Context: return WM_RBUTTONDOWN;
        case QSystemTrayIcon::MiddleClick: return WM_MBUTTONDOWN;
        default: return 0;
    }
}

}  // namespace

bool Shell_NotifyIcon(std::uint32_t message, const NOTIFYICONDATA& data) {
    auto& icons = Icons();
    const IconKey key{data.hWnd, data.uID};
    // Erasing destroys the QSystemTrayIcon, which takes it off the notification area; false when
    // no icon had that key.
    if (message == NIM_DELETE) return icons.erase(key) > 0;
    // Any other message, or adding a key already present, changes nothing.
    if (message != NIM_ADD || icons.count(key)) return false;

    auto icon = std::make_unique<QSystemTrayIcon>();
    if (data.uFlags & NIF_ICON) icon->setIcon(data.hIcon);
    if (data.uFlags & NIF_TIP) icon->setToolTip(QString::fromStdString(data.szTip));
    if (data.uFlags & NIF_MESSAGE) {
        const WindowHandle owner = data.hWnd;
        const std::uint32_t id = data.uID;
        const std::uint32_t callback = data.uCallbackMessage;
        // Asked once here and captured, so a host appearing or leaving later does not change how
        // this icon reports clicks.
        const bool statusNotifier = StatusNotifierHostPresent();
        // Posted, so that a menu the owner opens in answer does not run inside the icon's own
        // mouse handling.
        QObject::connect(icon.get(), &QSystemTrayIcon::activated,
                         [owner, id, callback, statusNotifier](QSystemTrayIcon::ActivationReason reason) {
                             if (const std::uint32_t event = MouseMessageOf(reason, statusNotifier))
                                 PostMessage(owner, callback, id, static_cast<LPARAM>(event));
                         });
    }
    icon->show();
    // Cannot collide: the count check above ruled out an existing key.
    icons.emplace(key, std::move(icon));
    return true;
}

bool IsNotifyIconShown(WindowHandle window, std::uint32_t id) {
    return Icons().count({window, id}) > 0;
}

bool NotifyAreaAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QRect NotifyIconGeometry(WindowHandle window, std::uint32_t id) {
    auto it = Icons().find({window, id});
    return it == Icons().end() ? QRect() : it->second->geometry();
}

bool StatusNotifierHostPresent() {
    // A set probe replaces the bus query entirely.
    if (HostProbe()) return HostProbe()();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus or a registered watcher no call is made and the answer is false.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher)) return false;
    QDBusInterface props(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    // Bounds the blocking property read to one second; a failed read gives an invalid value, which
    // reads as false.
    props.setTimeout(1000);
    return props.property("IsStatusNotifierHostRegistered").toBool();
}

void SetStatusNotifierHostProbe(std::function<bool()> probe) { HostProbe() = std::move(probe); }

bool ActivateNotifyIcon(WindowHandle window, std::uint32_t id, int reason) {
    auto it = Icons().find({window, id});
    if (it == Icons().end()) return false;
    // Goes through the same connection as a real click; an icon added without NIF_MESSAGE has
    // none, so nothing is posted, yet the call still returns true.
    emit it->second->activated(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    return true;
}

}  // namespace platform
