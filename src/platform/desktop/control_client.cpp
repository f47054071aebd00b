/*
 * Calls the recorder's control service as a client. Each method call blocks on the session bus
 * with its own timeout, and a bus error becomes one of the ControlReply kinds. WatchSavedFiles
 * connects the FileSaved signal and the name-lost watcher to ControlClientReceiver, whose flags
 * WaitForSavedFile checks between short nested event loops. Between slices it also reads the
 * Saving property, so it ends early when a save finishes without a file.
 */
#include "platform/desktop/control_client.h"

#include "platform/desktop/control_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace platform {

// Its flags never reset, and loop is set only while WaitForSavedFile runs one, so a signal
// arriving outside a wait is only recorded.
class ControlClientReceiver : public QObject {
    Q_OBJECT
public:
    QEventLoop* loop = nullptr;
    bool saved = false;
    bool gone = false;
    QString path;

public slots:
    void FileSaved(const QString& file, qlonglong) {
        if (saved) return;  // the first one after the command
        saved = true;
        path = file;
        if (loop) loop->quit();
    }
    void Left() {
        gone = true;
        if (loop) loop->quit();
    }
};

namespace {

QString Service() { return QString::fromLatin1(kControlService); }

// Any error type not listed becomes Failed; the bus's message always goes into text.
ControlReply FromError(const QDBusError& error) {
    ControlReply reply;
    switch (error.type()) {
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut: reply.kind = ControlReply::TimedOut; break;
        // The name or the object already gone: the recorder is leaving the bus.
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownObject: reply.kind = ControlReply::NoRecorder; break;
        case QDBusError::Disconnected: reply.kind = ControlReply::NoBus; break;
        default: reply.kind = ControlReply::Failed; break;
    }
    reply.text = error.message().toStdString();
    return reply;
}

}  // namespace

ControlClient::ControlClient() : receiver_(std::make_unique<ControlClientReceiver>()) {}

ControlClient::~ControlClient() = default;

// why must not be null when there is no bus.
bool ControlClient::Connected(std::string* why) const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) return true;
    *why = bus.lastError().message().toStdString();
    // An empty error message is replaced with the likely cause.
    if (why->empty()) *why = "DBUS_SESSION_BUS_ADDRESS is not set";
    return false;
}

bool ControlClient::RecorderRuns() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const auto reply = bus.interface()->isServiceRegistered(Service());
    // A reply that failed counts as no recorder.
    return reply.isValid() && reply.value();
}

// Polls the name every 100 ms while sleeping, without processing events.
bool ControlClient::WaitForRecorder(int ms) const {
    const QDeadlineTimer deadline(ms);
    while (!RecorderRuns()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(100);
    }
    return true;
}

ControlReply ControlClient::Call(const std::string& method, int ms, int seconds) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service(), QString::fromLatin1(kControlPath),
                                                       QString::fromLatin1(kControlInterface),
                                                       QString::fromStdString(method));
    // A negative seconds sends the call with no argument.
    if (seconds >= 0) call << seconds;
    // The call blocks for at most ms without running an event loop.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, ms);
    if (answer.type() == QDBusMessage::ErrorMessage) return FromError(QDBusError(answer));
    const QList<QVariant> args = answer.arguments();
    ControlReply reply;
    // Any other argument count leaves kind at its default, Failed.
    if (args.size() != 2) {
        reply.text = "the recorder gave an answer of an unknown form";
        return reply;
    }
    reply.kind = ControlReply::Answered;
    reply.code = args[0].toInt();
    reply.text = args[1].toString().toStdString();
    return reply;
}

ControlReply ControlClient::Status(int ms) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service(), QString::fromLatin1(kControlPath),
                                                       QString::fromLatin1(kControlInterface),
                                                       QStringLiteral("Status"));
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, ms);
    if (answer.type() == QDBusMessage::ErrorMessage) return FromError(QDBusError(answer));
    ControlReply reply;
    // Status must answer with exactly one argument, the line.
    if (answer.arguments().size() != 1) {
        reply.text = "the recorder gave an answer of an unknown form";
        return reply;
    }
    reply.kind = ControlReply::Answered;
    reply.text = answer.arguments()[0].toString().toStdString();
    return reply;
}

bool ControlClient::WatchSavedFiles() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The watcher is a child of receiver_ and is deleted with it; each call adds another watcher
    // and connection.
    auto* watcher = new QDBusServiceWatcher(Service(), bus, QDBusServiceWatcher::WatchForUnregistration,
                                            receiver_.get());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, receiver_.get(),
                     &ControlClientReceiver::Left);
    return bus.connect(Service(), QString::fromLatin1(kControlPath), QString::fromLatin1(kControlInterface),
                       QStringLiteral("FileSaved"), receiver_.get(), SLOT(FileSaved(QString, qlonglong)));
}

// Waits in slices of at most 500 ms; with ms 1200 the slices are 500, 500 and 200, with a Saving
// check after each slice in which no signal came.
bool ControlClient::WaitForSavedFile(int ms, std::string* path, NoFile* why) {
    constexpr int kSliceMs = 500;
    const QDeadlineTimer deadline(ms);
    while (!receiver_->saved && !receiver_->gone) {
        if (deadline.hasExpired()) break;
        QEventLoop loop;
        receiver_->loop = &loop;
        // The max with 1 keeps the timer's interval positive when the deadline is already reached.
        QTimer::singleShot(std::min<qint64>(kSliceMs, std::max<qint64>(deadline.remainingTime(), 1)), &loop,
                           &QEventLoop::quit);
        loop.exec();
        receiver_->loop = nullptr;
        if (receiver_->saved || receiver_->gone) break;
        // Nothing is being saved any more: a file saved would have been told before that answer.
        QDBusMessage get = QDBusMessage::createMethodCall(Service(), QString::fromLatin1(kControlPath),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QString::fromLatin1(kControlInterface) << QStringLiteral("Saving");
        // The property read may block up to 2000 ms, beyond the given deadline.
        const QDBusMessage answer = QDBusConnection::sessionBus().call(get, QDBus::Block, kSliceMs * 4);
        // A failed or odd read does not end the wait; the next slice follows.
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() != 1) continue;
        if (answer.arguments()[0].value<QDBusVariant>().variant().toBool()) continue;
        // A FileSaved sent before the Saving answer may still be waiting in the queue; processing
        // events delivers it before deciding that no file came.
        QCoreApplication::processEvents();
        if (!receiver_->saved) {
            *why = NoFile::NotSaved;
            return false;
        }
    }
    if (receiver_->saved) {
        *path = receiver_->path.toStdString();
        return true;
    }
    *why = receiver_->gone ? NoFile::Gone : NoFile::TimedOut;
    return false;
}

}  // namespace platform

#include "control_client.moc"
