/*
 * Drives the desktop's ScreenCast portal over the session bus: it reads the interface's
 * properties, then runs CreateSession, SelectSources, Start and one OpenPipeWireRemote per stream,
 * waiting on each request's Response in a bounded nested event loop. Request derives the object
 * path the portal will answer on, subscribes to its Response before making the call, and
 * unsubscribes on every way out. StartOnce makes one full attempt and, when it fails, closes the
 * session and any descriptors already opened. StartPortalCast retries once without the restore
 * token when the desktop refuses it. The file-level g_waiting pointer is shared with
 * AbandonPortalWaits so that a pending wait can be ended from outside.
 */
#include "platform/wayland/portal_screencast.h"

#include "platform/wayland/portal_request.h"
#include "platform/core/platform_log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <fcntl.h>
#include <unistd.h>

namespace platform::wayland {

namespace {

const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
constexpr unsigned kPersistUntilRevoked = 2;
// The portal's Response code for a user cancel; Run maps any other non-zero code to Refused.
constexpr unsigned kResponseCancelled = 1;

// Set only around the Wait in Request::Run and cleared right after, so AbandonPortalWaits reaches
// a wait only while one is in progress.
PortalResponse* g_waiting = nullptr;  // the wait in progress, for AbandonPortalWaits

// D-Bus errors map to faults as follows: an absent service or a lost connection gives NoPortal; an
// unknown method, interface or property, or bad arguments, gives NoScreenCast; no reply or a
// timeout gives TimedOut; any other error name, the portal's own included, gives Refused.
CastFault FaultOfError(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return CastFault::NoPortal;
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty") ||
        name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs"))
        return CastFault::NoScreenCast;
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return CastFault::TimedOut;
    return CastFault::Refused;
}

std::string ErrorText(const QDBusMessage& reply) {
    return (reply.errorName() + ": " + reply.errorMessage()).toStdString();
}

// The session handle may arrive either as an object path or as a plain string; both yield the path
// text.
QString StringOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// Reads a marshalled struct of two ints, such as a stream's position or size. When the value is
// absent or of another type it returns false and leaves the outputs untouched, so callers keep
// their zero defaults.
bool PairOf(const QVariant& value, int* a, int* b) {
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return false;
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginStructure();
    arg >> *a >> *b;
    arg.endStructure();
    return true;
}

// One portal request: the method's reply, then its Response.
class Request {
public:
    // The counter is shared by all requests in the process, so tokens run rz<pid>_1, rz<pid>_2 and
    // so on. A unique bus name like ":1.42" becomes "1_42", giving .../request/1_42/rz<pid>_3.
    // That is the path the portal gives a request made with this handle_token.
    Request(QDBusConnection bus, const QString& method) : bus_(std::move(bus)), method_(method) {
        static unsigned counter = 0;
        token_ = QStringLiteral("rz%1_%2").arg(getpid()).arg(++counter);
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        path_ = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token_;
    }

    const QString& Token() const { return token_; }

    // Calls with `args` (the last one the options, given the handle token here) and waits up to
    // `answerMs` for the Response. Fills `out` on failure.
    bool Run(QVariantList args, int answerMs, PortalCast* out) {
        // Requires a non-empty `args` whose last element is the options map; handle_token is added
        // to it here.
        QVariantMap options = args.takeLast().toMap();
        options.insert(QStringLiteral("handle_token"), token_);
        args.append(options);
        // The subscription is made before the call, so a Response the portal sends before the
        // reply is handled still arrives.
        Subscribe(path_);
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast, method_);
        call.setArguments(args);
        // This wait is bounded by kPortalCallTimeoutMs; the wait for the Response that follows is
        // bounded separately by `answerMs`.
        const QDBusMessage reply = bus_.call(call, QDBus::Block, kPortalCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            out->fault = FaultOfError(reply);
            out->detail = method_.toStdString() + " failed: " + ErrorText(reply);
            return Finish(false);
        }
        const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != path_) Subscribe(handle);  // an older portal
        g_waiting = &response_;
        const bool answered = response_.Wait(answerMs);
        g_waiting = nullptr;
        // On a timeout the request is closed, using the returned handle when there is one, so the
        // desktop can drop its pending dialog; the Close's own result is ignored.
        if (!answered) {
            CloseRequest(handle.isEmpty() ? path_ : handle);
            out->fault = CastFault::TimedOut;
            out->detail = method_.toStdString() + " got no answer in time";
            return Finish(false);
        }
        // Zero means success; only code 1 counts as the user's cancel.
        if (response_.Code() != 0) {
            out->fault = response_.Code() == kResponseCancelled ? CastFault::Cancelled : CastFault::Refused;
            out->detail = method_.toStdString() + " answered " + std::to_string(response_.Code());
            return Finish(false);
        }
        return Finish(true);
    }

    const QVariantMap& Results() const { return response_.Results(); }

private:
    void Subscribe(const QString& path) {
        bus_.connect(kPortalService, path, kPortalRequest, QStringLiteral("Response"), &response_,
                     SLOT(Response(uint, QVariantMap)));
        subscribed_.append(path);
    }
    // Disconnects every path subscribed, including a second handle, so response_, which dies with
    // this Request, gets no late signal. It returns `ok` so callers can write return Finish(x).
    bool Finish(bool ok) {
        for (const QString& path : subscribed_)
            bus_.disconnect(kPortalService, path, kPortalRequest, QStringLiteral("Response"), &response_,
                            SLOT(Response(uint, QVariantMap)));
        subscribed_.clear();
        return ok;
    }
    void CloseRequest(const QString& path) {
        QDBusMessage close = QDBusMessage::createMethodCall(kPortalService, path, kPortalRequest, QStringLiteral("Close"));
        bus_.call(close, QDBus::Block, kPortalCallTimeoutMs);
    }

    QDBusConnection bus_;
    QString method_;
    QString token_, path_;
    QStringList subscribed_;
    PortalResponse response_;
};

// A PipeWire connection for the session's streams; -1 (with `out` saying why) when none is given.
int OpenRemote(QDBusConnection& bus, const QDBusObjectPath& session, PortalCast* out) {
    QDBusMessage open = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open.setArguments({QVariant::fromValue(session), QVariantMap()});
    const QDBusMessage reply = bus.call(open, QDBus::Block, kPortalCallTimeoutMs);
    // The descriptor object owns the received fd, so a close-on-exec duplicate numbered 3 or above
    // is what outlives it and passes to the caller. The result is -1 on an error reply or an
    // invalid fd.
    const QDBusUnixFileDescriptor fd = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
    const int copy = reply.type() == QDBusMessage::ReplyMessage && fd.isValid()
                         ? fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3)
                         : -1;
    if (copy < 0) {
        out->fault = CastFault::NoStream;
        out->detail = "OpenPipeWireRemote failed: " + ErrorText(reply);
    }
    return copy;
}

// SelectSources, Start and OpenPipeWireRemote on an open session.
bool StartSession(QDBusConnection bus, const ScreenCastOffer& offer, CastSource source,
                  const std::string& token, int answerMs, bool pointer, PortalCast* out) {
    // Requires out->session to be set by CreateSession already.
    const QDBusObjectPath session(out->session);
    const unsigned cursorMode = ChooseCursorMode(offer.cursorModes, pointer);
    out->cursorMetadata = cursorMode == kCursorMetadata;
    out->cursorMode = cursorMode;
    out->cursorModes = offer.cursorModes;
    // Only the requested source bit is asked for. Several sources are allowed only for monitors,
    // and the cursor mode is the one chosen above.
    QVariantMap select{{QStringLiteral("types"),
                        source == CastSource::Window ? kSourceWindow : kSourceMonitor},
                       {QStringLiteral("multiple"), source == CastSource::Monitor},
                       {QStringLiteral("cursor_mode"), cursorMode}};
    // Only interface version 4 and later know persist_mode and restore_token.
    if (offer.version >= 4) {
        select.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (!token.empty()) select.insert(QStringLiteral("restore_token"), QString::fromStdString(token));
    }
    Request selecting(bus, QStringLiteral("SelectSources"));
    if (!selecting.Run({QVariant::fromValue(session), select}, answerMs, out)) return false;

    Request starting(bus, QStringLiteral("Start"));
    // The empty string is the parent-window identifier.
    if (!starting.Run({QVariant::fromValue(session), QString(), QVariantMap()}, answerMs, out))
        return false;
    const QVariantMap& results = starting.Results();
    // Empty when Start returned no token.
    out->restoreToken = results.value(QStringLiteral("restore_token")).toString().toStdString();
    const QVariant streams = results.value(QStringLiteral("streams"));
    if (streams.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument arg = streams.value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            PortalStream stream;
            QVariantMap props;
            arg.beginStructure();
            arg >> stream.node >> props;
            arg.endStructure();
            PairOf(props.value(QStringLiteral("position")), &stream.x, &stream.y);
            PairOf(props.value(QStringLiteral("size")), &stream.width, &stream.height);
            // One window was asked for; monitors, as many as the user shared.
            if (source == CastSource::Monitor || out->streams.empty()) out->streams.push_back(stream);
        }
        arg.endArray();
    }
    if (out->streams.empty()) {
        out->fault = CastFault::NoStream;
        out->detail = "Start gave no stream";
        return false;
    }
    // A connection of its own for each stream.
    for (PortalStream& stream : out->streams) {
        // When one remote fails, the loop returns at once. Descriptors already opened stay in
        // out->streams for StartOnce to close.
        stream.pipewireFd = OpenRemote(bus, session, out);
        if (stream.pipewireFd < 0) return false;
    }
    return true;
}

PortalCast StartOnce(QDBusConnection bus, const ScreenCastOffer& offer, CastSource source,
                     const std::string& token, int answerMs, bool pointer) {
    PortalCast cast;
    Request creating(bus, QStringLiteral("CreateSession"));
    // The session token is the request token plus "s", so the two handles never collide.
    QVariantMap options{{QStringLiteral("session_handle_token"), creating.Token() + QStringLiteral("s")}};
    if (!creating.Run({options}, answerMs, &cast)) return cast;
    cast.session = StringOf(creating.Results().value(QStringLiteral("session_handle")));
    if (cast.session.isEmpty()) {
        cast.fault = CastFault::Refused;
        cast.detail = "CreateSession gave no session";
        return cast;
    }
    // Any failure after the session exists closes it, ignoring the reply. It then clears the
    // session path and closes every opened stream descriptor, so a failed cast holds no resources.
    if (!StartSession(bus, offer, source, token, answerMs, pointer, &cast)) {
        // A refused or cancelled request may have closed the session already.
        QDBusMessage close = QDBusMessage::createMethodCall(
            kPortalService, cast.session, QStringLiteral("org.freedesktop.portal.Session"),
            QStringLiteral("Close"));
        bus.call(close, QDBus::Block, kPortalCallTimeoutMs);
        cast.session.clear();
        for (const PortalStream& stream : cast.streams)
            if (stream.pipewireFd >= 0) ::close(stream.pipewireFd);
        cast.streams.clear();
    }
    return cast;
}

}  // namespace

// Worked cases: offered 6 (embedded and metadata) gives 4, metadata. Offered 3 with pointer false
// gives 1, hidden. Offered 1 with pointer true gives 1, because embedded is not offered. Offered 0
// gives 1, hidden.
unsigned ChooseCursorMode(unsigned offered, bool pointer) {
    if (offered & kCursorMetadata) return kCursorMetadata;
    const unsigned wanted = pointer ? kCursorEmbedded : kCursorHidden;
    if (offered & wanted) return wanted;
    return offered & kCursorEmbedded ? kCursorEmbedded : kCursorHidden;
}

CastFault ReadScreenCastOffer(ScreenCastOffer* offer, std::string* detail) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *detail = "no session bus: " + bus.lastError().message().toStdString();
        return CastFault::NoPortal;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("GetAll"));
    get.setArguments({kScreenCast});
    const QDBusMessage reply = bus.call(get, QDBus::Block, kPortalCallTimeoutMs);
    // An unreachable portal stays NoPortal; every other failure to read the properties counts as
    // NoScreenCast.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *detail = "the ScreenCast properties cannot be read: " + ErrorText(reply);
        return FaultOfError(reply) == CastFault::NoPortal ? CastFault::NoPortal : CastFault::NoScreenCast;
    }
    const QVariantMap props = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    if (!props.contains(QStringLiteral("version"))) {
        *detail = "the portal has no ScreenCast interface";
        return CastFault::NoScreenCast;
    }
    // A property that is missing reads as 0, so that source type or cursor mode counts as not
    // offered.
    offer->version = props.value(QStringLiteral("version")).toUInt();
    offer->sourceTypes = props.value(QStringLiteral("AvailableSourceTypes")).toUInt();
    offer->cursorModes = props.value(QStringLiteral("AvailableCursorModes")).toUInt();
    return CastFault::None;
}

PortalCast StartPortalCast(CastSource source, const std::string& restoreToken, int answerMs, bool pointer) {
    PortalCast cast;
    ScreenCastOffer offer;
    cast.fault = ReadScreenCastOffer(&offer, &cast.detail);
    if (cast.fault != CastFault::None) return cast;
    const bool window = source == CastSource::Window;
    if (!(offer.sourceTypes & (window ? kSourceWindow : kSourceMonitor))) {
        cast.fault = CastFault::NoScreenCast;
        cast.detail = window ? "the ScreenCast portal offers no window source"
                             : "the ScreenCast portal offers no monitor source";
        return cast;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Below version 4 the stored token is dropped, so no refusal can trigger the retry.
    const std::string token = offer.version >= 4 ? restoreToken : std::string();
    cast = StartOnce(bus, offer, source, token, answerMs, pointer);
    // The retry happens only once, only for Refused, and only when a token was offered.
    // tokenRefused is set whatever the second attempt gives.
    if (cast.fault == CastFault::Refused && !token.empty()) {
        LogPlatformLine("Screen cast: the desktop refused the stored permission (" + cast.detail +
                 "); asking again");
        cast = StartOnce(bus, offer, source, std::string(), answerMs, pointer);
        cast.tokenRefused = true;
    }
    return cast;
}

void ClosePortalSession(const QString& session) {
    // An empty path means no session was opened, so there is nothing to close.
    if (session.isEmpty()) return;
    QDBusMessage close = QDBusMessage::createMethodCall(
        kPortalService, session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(close, QDBus::Block, kPortalCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        LogPlatformLine("Screen cast: closing the portal session failed: " + ErrorText(reply));
}

void AbandonPortalWaits() {
    // Only the one tracked wait is ended; Run then sees it unanswered and reports TimedOut.
    if (g_waiting) g_waiting->Abandon();
}

}  // namespace platform::wayland
