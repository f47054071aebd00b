/*
 * Puts the recorder's control object on the session bus and answers its methods. ControlAdaptor
 * forwards each command to the run callback and reads the state callback afresh for each property
 * read. ControlService owns it, registers the object before claiming the name, and tells listeners
 * of changes. A command called over the bus is answered later: it runs from the event loop, and a
 * new message box opened while it runs answers the caller early.
 */
#include "platform/desktop/control_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <memory>
#include <QVariantMap>
#include <cstdio>

namespace platform {

namespace {
constexpr int kBoxWatchMs = 250;
}  // namespace

// A negative elapsed time shows as 0; 3725 seconds gives "1:02:05", as in "recording 1:02:05,
// replay buffer off, last saved: none".
std::string ControlStatusLine(const ControlState& s) {
    const std::int64_t t = s.elapsedSeconds < 0 ? 0 : s.elapsedSeconds;
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%lld:%02lld:%02lld", static_cast<long long>(t / 3600),
                  static_cast<long long>(t / 60 % 60), static_cast<long long>(t % 60));
    // replayHeld appears only while the replay buffer is on and it is not empty.
    return s.state + " " + elapsed + ", replay buffer " + (s.replayBuffer ? "on" : "off") +
           (s.replayBuffer && !s.replayHeld.empty() ? " holding " + s.replayHeld : std::string()) +
           ", last saved: " + (s.lastSavedFile.empty() ? std::string("none") : s.lastSavedFile);
}

// QDBusContext supplies calledFromDBus, message and connection, which Run needs to answer a bus
// call later.
class ControlAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.rivivezuzuve.Recorder")
    Q_PROPERTY(QString State READ state)
    Q_PROPERTY(qlonglong ElapsedSeconds READ elapsedSeconds)
    Q_PROPERTY(bool ReplayBuffer READ replayBuffer)
    Q_PROPERTY(QString LastSavedFile READ lastSavedFile)
    Q_PROPERTY(bool Saving READ saving)
public:
    ControlAdaptor(ControlService::RunFn run, ControlService::StateFn state)
        : run_(std::move(run)), state_(std::move(state)) {}

    QString state() const { return QString::fromStdString(state_().state); }
    qlonglong elapsedSeconds() const { return state_().elapsedSeconds; }
    bool replayBuffer() const { return state_().replayBuffer; }
    QString lastSavedFile() const { return QString::fromStdString(state_().lastSavedFile); }
    bool saving() const { return state_().saving; }
    ControlState Current() const { return state_(); }

public slots:
    void Start(int& code, QString& text) { Run(ControlCommand::Start, 0, code, text); }
    void Stop(int& code, QString& text) { Run(ControlCommand::Stop, 0, code, text); }
    void Pause(int& code, QString& text) { Run(ControlCommand::Pause, 0, code, text); }
    void Resume(int& code, QString& text) { Run(ControlCommand::Resume, 0, code, text); }
    void Toggle(int& code, QString& text) { Run(ControlCommand::Toggle, 0, code, text); }
    void ReplayStart(int& code, QString& text) { Run(ControlCommand::ReplayStart, 0, code, text); }
    void ReplayStop(int& code, QString& text) { Run(ControlCommand::ReplayStop, 0, code, text); }
    void SaveReplay(int seconds, int& code, QString& text) { Run(ControlCommand::SaveReplay, seconds, code, text); }
    // Status answers at once from the state callback without queuing.
    void Status(QString& line) { line = QString::fromStdString(ControlStatusLine(state_())); }

signals:
    void StateChanged(const QString& state, qlonglong elapsedSeconds);
    void FileSaved(const QString& path, qlonglong seconds);

private:
    // The command runs from the event loop, as a posted hot key does, not inside the bus's
    // delivery of the call; the answer is sent when it has run.
    void Run(ControlCommand command, int seconds, int& code, QString& text) {
        // A call made directly, not over the bus, has no message to answer later, so the command
        // runs now and fills the outputs.
        if (!calledFromDBus()) {
            const ControlAnswer answer = run_(command, seconds);
            code = answer.code;
            text = QString::fromStdString(answer.text);
            return;
        }
        // With a delayed reply, Qt sends no answer built from code and text when the slot returns;
        // Reply sends it later instead.
        setDelayedReply(true);
        // Pending is shared by the queued lambda and the timer's lambda; its answered flag lets
        // only the first of them reply.
        auto pending = std::make_shared<Pending>();
        pending->call = message();
        pending->bus = connection();
        // Queued, the lambda runs on a later pass of the event loop, after this slot has returned.
        QMetaObject::invokeMethod(
            this,
            [this, command, seconds, pending] {
                // A message box the command opens is answered in the recorder's window: the caller
                // is told so at once instead of waiting for whoever answers it.
                QWidget* const before = QApplication::activeModalWidget();
                // The timer can only fire while run_ itself processes events, as a message box's
                // event loop does, because otherwise this thread is busy inside run_.
                QTimer watch;
                watch.setInterval(kBoxWatchMs);
                QObject::connect(&watch, &QTimer::timeout, [pending, before] {
                    QWidget* const now = QApplication::activeModalWidget();
                    auto* box = qobject_cast<QMessageBox*>(now);
                    // A box that was already the active modal widget before the command began does
                    // not count.
                    if (!box || now == before) return;
                    // The caller gets code 1 with the box's text; the command's own answer later
                    // finds answered set and is dropped.
                    Reply(*pending, 1, "the recorder asks in a message box, where it must be answered: " +
                                           box->text().simplified());
                });
                watch.start();
                const ControlAnswer answer = run_(command, seconds);
                watch.stop();
                // A no-op when a message box already answered the caller.
                Reply(*pending, answer.code, answer.text);
            },
            Qt::QueuedConnection);
    }

    struct Pending {
        QDBusMessage call;
        QDBusConnection bus{QString()};
        bool answered = false;
    };
    static void Reply(Pending& pending, int code, const QString& text) {
        if (pending.answered) return;
        pending.answered = true;
        // The reply carries two arguments, code then text, the form ControlClient::Call checks
        // for.
        pending.bus.send(pending.call.createReply(QVariantList{code, text}));
    }
    static void Reply(Pending& pending, int code, const std::string& text) {
        Reply(pending, code, QString::fromStdString(text));
    }

    ControlService::RunFn run_;
    ControlService::StateFn state_;
};

namespace {

// Sends the standard properties-changed signal: the interface name, the changed values and an
// empty list of invalidated names.
void PropertiesChanged(const ControlState& s) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kControlPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    QVariantMap changed;
    changed.insert(QStringLiteral("State"), QString::fromStdString(s.state));
    changed.insert(QStringLiteral("ElapsedSeconds"), static_cast<qlonglong>(s.elapsedSeconds));
    changed.insert(QStringLiteral("ReplayBuffer"), s.replayBuffer);
    changed.insert(QStringLiteral("LastSavedFile"), QString::fromStdString(s.lastSavedFile));
    signal << QString::fromLatin1(kControlInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace

// The adaptor has no Qt parent; object_ alone owns it.
ControlService::ControlService(RunFn run, StateFn state)
    : object_(std::make_unique<ControlAdaptor>(std::move(run), std::move(state))) {}

ControlService::~ControlService() { Unregister(); }

// why is written on each failure path, so it must not be null.
bool ControlService::Register(std::string* why) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *why = "no session bus: " + bus.lastError().message().toStdString();
        return false;
    }
    // The object goes up before the name, so a caller who finds the name also finds the object.
    if (!bus.registerObject(QString::fromLatin1(kControlPath), object_.get(),
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties)) {
        *why = "the control object cannot be put on the session bus";
        return false;
    }
    // Not queued: a second owner waiting for the name would take commands later by surprise.
    const auto reply = bus.interface()->registerService(QString::fromLatin1(kControlService),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    // Any reply other than ServiceRegistered fails; the object is taken off again so a failed
    // Register leaves nothing on the bus.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(QString::fromLatin1(kControlPath));
        *why = reply.isValid() ? std::string("another process holds ") + kControlService
                               : reply.error().message().toStdString();
        return false;
    }
    registered_ = true;
    return true;
}

// Repeated calls do nothing; the destructor relies on this.
void ControlService::Unregister() {
    if (!registered_) return;
    registered_ = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(kControlService));
    bus.unregisterObject(QString::fromLatin1(kControlPath));
}

void ControlService::TellState() {
    if (!registered_) return;
    const ControlState now = object_->Current();
    // Only a change of the state string is told: elapsed time alone never emits, and an idle state
    // at start is not told because toldState_ starts as "idle".
    if (now.state == toldState_) return;
    toldState_ = now.state;
    emit object_->StateChanged(QString::fromStdString(now.state), now.elapsedSeconds);
    PropertiesChanged(now);
}

// Emitted on every call, followed by the properties as they are now.
void ControlService::TellFileSaved(const std::string& path, std::int64_t seconds) {
    if (!registered_) return;
    emit object_->FileSaved(QString::fromStdString(path), seconds);
    PropertiesChanged(object_->Current());
}

}  // namespace platform

#include "control_bus.moc"
