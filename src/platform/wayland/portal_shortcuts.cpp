/*
 * Binds global hot keys through the desktop portal's GlobalShortcuts D-Bus interface and turns the
 * portal's Activated signals into WM_HOTKEY messages for the registered windows. PortalHotKeys
 * records each key as an Entry, and a zero-delay timer gathers registrations into one Bind. Bind
 * creates a portal session first if none exists, then sends every entry in a single BindShortcuts
 * request. Each request's answer arrives as a Response signal on its own request path, so only one
 * request is outstanding at a time, tracked by pendingPath. Changes made meanwhile set bindAgain,
 * which starts another binding as soon as the current one ends.
 */
#include "platform/wayland/portal_shortcuts.h"

#include "platform/core/messages.h"
#include "platform/wayland/portal_request.h"
#include "platform/core/platform_log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace {

// One entry of BindShortcuts' list: the shortcut's name and its properties.
struct PortalShortcut {
    QString name;
    QVariantMap props;
};

// Marshals one shortcut as a D-Bus struct of a string and a string-to-variant map, the element
// type of the list that BindShortcuts takes and returns.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s) {
    arg.beginStructure();
    arg << s.name << s.props;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s) {
    arg.beginStructure();
    arg >> s.name >> s.props;
    arg.endStructure();
    return arg;
}

}  // namespace

// Lets PortalShortcut and lists of it travel inside QVariant, which Bind's
// QVariant::fromValue(list) and Bound's qdbus_cast need.
Q_DECLARE_METATYPE(PortalShortcut)

namespace platform::wayland {

namespace {

const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// Used only for the wait on the Response signal. The method call itself has the shorter
// kPortalCallTimeoutMs.
constexpr int kAnswerMs = 60000;  // the desktop may ask the user

// Codes 'A' to 'Z' become lower-case letters, digits stay as they are, and 112 through 123 become
// F1 to F12 (112 gives "F1"). Any other code gives an empty string, so no trigger is preferred.
std::string KeyName(int vk) {
    if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(std::tolower(vk)));
    if (vk >= '0' && vk <= '9') return std::string(1, static_cast<char>(vk));
    if (vk >= 112 && vk <= 123) return "F" + std::to_string(vk - 111);
    if (vk == 44) return "Print";
    return {};
}

struct Entry {
    WindowHandle window = 0;
    unsigned mask = 0;
    int vk = 0;
    ShortcutWish wish;
};

}  // namespace

// Modifiers always come in the order CTRL, SHIFT, ALT. For example, control plus shift with code
// 120 gives "CTRL+SHIFT+F9".
std::string PreferredTrigger(unsigned mask, int vkCode) {
    const std::string key = KeyName(vkCode);
    if (key.empty()) return {};
    std::string text;
    if (mask & MOD_CONTROL) text += "CTRL+";
    if (mask & MOD_SHIFT) text += "SHIFT+";
    if (mask & MOD_ALT) text += "ALT+";
    return text + key;
}

namespace {

// The words of a trigger text, lower-case, modifiers under one name each.
std::vector<std::string> TriggerWords(const std::string& text) {
    // Any character that is not alphanumeric ends a word. For example, "Press <Control>F9" gives
    // press, ctrl, f9, and "Super+a" gives logo, a.
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (word == "control") word = "ctrl";
        if (word == "super" || word == "meta" || word == "win") word = "logo";
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else
            flush();
    }
    flush();
    return words;
}

bool IsModifier(const std::string& word) {
    return word == "ctrl" || word == "shift" || word == "alt" || word == "logo";
}

}  // namespace

// The wished key is the last word of `preferred`; it may appear anywhere in `description`. For
// example, "CTRL+F9" against "Press Ctrl+F9" matches, because the modifiers are {ctrl} on both
// sides and f9 occurs. Against "<Control><Shift>F9" it fails, because the modifier sets differ.
bool TriggerMatches(const std::string& preferred, const std::string& description) {
    const std::vector<std::string> wished = TriggerWords(preferred);
    if (wished.empty()) return false;
    std::vector<std::string> wishedMods, givenMods;
    for (const std::string& w : wished)
        if (IsModifier(w)) wishedMods.push_back(w);
    bool key = false;
    for (const std::string& w : TriggerWords(description)) {
        if (IsModifier(w))
            givenMods.push_back(w);
        else if (w == wished.back())
            key = true;
    }
    std::sort(wishedMods.begin(), wishedMods.end());
    std::sort(givenMods.begin(), givenMods.end());
    // Removing duplicates means a description that names a modifier twice still equals a wish that
    // names it once.
    givenMods.erase(std::unique(givenMods.begin(), givenMods.end()), givenMods.end());
    return key && wishedMods == givenMods;
}

// Each wish takes the first given shortcut with its name. With an empty `given`, every state
// reports not given, which is how failures reset the states.
std::vector<ShortcutState> MatchGiven(const std::vector<ShortcutWish>& wishes,
                                      const std::vector<ShortcutGiven>& given) {
    std::vector<ShortcutState> states;
    for (const ShortcutWish& wish : wishes) {
        ShortcutState state{wish.id, false, {}, false};
        for (const ShortcutGiven& g : given)
            if (g.name == wish.name) {
                state.given = true;
                state.trigger = g.trigger;
                state.asAsked = TriggerMatches(wish.preferredTrigger, g.trigger);
                break;
            }
        states.push_back(state);
    }
    return states;
}

struct PortalHotKeys::Impl : QObject {
    Q_OBJECT
public:
    // The order of entries sets the order of Wishes() and so of states. Bound relies on states[i]
    // belonging to entries[i].
    std::vector<Entry> entries;
    std::vector<ShortcutState> states;
    std::string fault;
    QString session;
    QString pendingPath;  // the request whose Response is awaited
    std::function<void(const QVariantMap&)> onAnswer;
    QTimer answerTimer, bindSoon;
    bool bindAgain = false;  // keys changed while a binding was under way
    std::function<void()> onBound;

    // Registering the metatypes lets QList<PortalShortcut> be sent as a D-Bus array and read back
    // with qdbus_cast. Activated is subscribed once for the whole interface; the slot filters by
    // session.
    Impl() {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        answerTimer.setSingleShot(true);
        bindSoon.setSingleShot(true);
        connect(&answerTimer, &QTimer::timeout, this, [this] { Fail("the desktop gave no answer in time"); });
        connect(&bindSoon, &QTimer::timeout, this, [this] { Bind(); });
        if (!QDBusConnection::sessionBus().connect(
                kPortalService, kPortalPath, kShortcuts, QStringLiteral("Activated"), this,
                SLOT(Activated(QDBusMessage))))
            LogPlatformLine("Hot keys: the desktop's activations cannot be received: " +
                     QDBusConnection::sessionBus().lastError().message().toStdString());
    }

    bool Busy() const { return !pendingPath.isEmpty() || bindSoon.isActive(); }

    // The portal's request object path is built from the unique bus name without its leading colon
    // and with dots turned into underscores. For example, ":1.42" and token "t" give kPortalPath +
    // "/request/1_42/t".
    QString RequestPath(const QString& token) const {
        QString sender = QDBusConnection::sessionBus().baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    }

    // Calls `method` with `args` (the last one its options, given the handle token here); the
    // Response's results go to `answer`.
    void Ask(const QString& method, QVariantList args, std::function<void(const QVariantMap&)> answer) {
        // The pid and counter keep tokens distinct: pid 1234 gives "rzkeys1234_1", then
        // "rzkeys1234_2". A CreateSession call also gets "rzkeys1234_1s" as its session token.
        static unsigned counter = 0;
        const QString token = QStringLiteral("rzkeys%1_%2").arg(getpid()).arg(++counter);
        QVariantMap options = args.takeLast().toMap();
        options.insert(QStringLiteral("handle_token"), token);
        if (method == QLatin1String("CreateSession"))
            options.insert(QStringLiteral("session_handle_token"), token + QStringLiteral("s"));
        args.append(options);
        pendingPath = RequestPath(token);
        onAnswer = std::move(answer);
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Subscribing to Response before the call is made means an answer sent at once is not
        // missed.
        bus.connect(kPortalService, pendingPath, kPortalRequest, QStringLiteral("Response"), this,
                    SLOT(Response(uint, QVariantMap)));
        answerTimer.start(kAnswerMs);
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcuts, method);
        call.setArguments(args);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kPortalCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            // A successful reply only names the request path, so it is ignored; the results come
            // through Response. An error reply fails the request if it is still pending.
            if (reply.type() == QDBusMessage::ErrorMessage)
                Fail((method + QStringLiteral(" failed: ") + reply.errorName() + QStringLiteral(": ") +
                      reply.errorMessage()).toStdString());
        });
    }

    void EndRequest() {
        answerTimer.stop();
        if (!pendingPath.isEmpty())
            QDBusConnection::sessionBus().disconnect(kPortalService, pendingPath, kPortalRequest,
                                                     QStringLiteral("Response"), this,
                                                     SLOT(Response(uint, QVariantMap)));
        // An empty pendingPath is what makes Fail and Response ignore a late timeout, error or
        // answer for this request.
        pendingPath.clear();
    }

    void Fail(const std::string& why) {
        if (pendingPath.isEmpty()) return;  // answered already
        EndRequest();
        fault = why;
        states = MatchGiven(Wishes(), {});
        LogPlatformLine("Hot keys: the desktop bound none through its portal: " + why);
        Finished();
    }

    // When keys changed during the binding, a new binding is scheduled and onBound waits, so
    // onBound reports only a binding of the current keys.
    void Finished() {
        if (bindAgain) {
            bindAgain = false;
            bindSoon.start(0);
            return;
        }
        if (onBound) onBound();
    }

    std::vector<ShortcutWish> Wishes() const {
        std::vector<ShortcutWish> wishes;
        for (const Entry& e : entries) wishes.push_back(e.wish);
        return wishes;
    }

    // Called again while a request is pending, it only sets bindAgain. Without a session it asks
    // for one first and comes back here from that answer.
    void Bind() {
        if (!pendingPath.isEmpty()) {
            bindAgain = true;
            return;
        }
        if (session.isEmpty()) {
            Ask(QStringLiteral("CreateSession"), {QVariantMap()}, [this](const QVariantMap& results) {
                session = results.value(QStringLiteral("session_handle")).toString();
                if (session.isEmpty()) {
                    fault = "the desktop gave no shortcuts session";
                    Finished();
                    return;
                }
                Bind();
            });
            return;
        }
        QList<PortalShortcut> list;
        for (const Entry& e : entries) {
            QVariantMap props{{QStringLiteral("description"), QString::fromStdString(e.wish.description)}};
            if (!e.wish.preferredTrigger.empty())
                props.insert(QStringLiteral("preferred_trigger"), QString::fromStdString(e.wish.preferredTrigger));
            list.append({QString::fromStdString(e.wish.name), props});
        }
        // The arguments are the session path, the shortcut list, an empty parent-window identifier
        // and the options map, which Ask fills with the handle token.
        Ask(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(list), QString(), QVariantMap()},
            [this](const QVariantMap& results) { Bound(results); });
    }

    void Bound(const QVariantMap& results) {
        std::vector<ShortcutGiven> given;
        const QVariant value = results.value(QStringLiteral("shortcuts"));
        // The list arrives as an undecoded QDBusArgument. Any other type leaves `given` empty, and
        // every key reports not given, while fault is still cleared.
        if (value.metaType() == QMetaType::fromType<QDBusArgument>())
            for (const PortalShortcut& s : qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>()))
                given.push_back({s.name.toStdString(),
                                 s.props.value(QStringLiteral("trigger_description")).toString().toStdString()});
        fault.clear();
        states = MatchGiven(Wishes(), given);
        std::string line = "Hot keys: bound through the desktop portal:";
        for (std::size_t i = 0; i < states.size(); ++i)
            line += " " + entries[i].wish.name + " " +
                    (states[i].given ? "\"" + states[i].trigger + "\"" : std::string("not given"));
        LogPlatformLine(line);
        Finished();
    }

public slots:
    // Code 1 is taken as the user declining; any other nonzero code is a refusal, and every key
    // then reports not given.
    void Response(uint code, const QVariantMap& results) {
        if (pendingPath.isEmpty()) return;
        EndRequest();
        if (code != 0) {
            fault = code == 1 ? "the user declined" : "the desktop refused";
            states = MatchGiven(Wishes(), {});
            LogPlatformLine("Hot keys: the desktop bound none through its portal: " + fault);
            Finished();
            return;
        }
        // The callback is moved out before it runs, because it may call Ask (CreateSession's
        // answer calls Bind), and Ask replaces onAnswer.
        auto answer = std::move(onAnswer);
        if (answer) answer(results);
    }

    // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
    void Activated(const QDBusMessage& signal) {
        const QVariantList args = signal.arguments();
        const QString from = args.value(0).value<QDBusObjectPath>().path();
        const QString name = args.value(1).toString();
        // Activations from other sessions, or arriving before a session exists, are dropped.
        if (session.isEmpty() || from != session) return;
        for (const Entry& e : entries)
            if (QString::fromStdString(e.wish.name) == name) {
                // The lParam carries the key code in its high 16 bits and the mask in its low
                // bits. For example, code 120 with mask 2 gives (120 << 16) | 2.
                PostMessage(e.window, WM_HOTKEY, static_cast<WPARAM>(e.wish.id),
                            static_cast<LPARAM>((static_cast<unsigned>(e.vk) << 16) | e.mask));
                return;
            }
    }
};

PortalHotKeys::PortalHotKeys() : impl_(std::make_unique<Impl>()) {}
PortalHotKeys::~PortalHotKeys() = default;

// The returned true means only that the key will be asked for. The desktop's outcome is read later
// from States().
bool PortalHotKeys::Register(WindowHandle window, int id, unsigned mask, int vkCode) {
    auto it = std::find_if(impl_->entries.begin(), impl_->entries.end(),
                           [id](const Entry& e) { return e.wish.id == id; });
    if (it == impl_->entries.end()) {
        impl_->entries.push_back({});
        it = impl_->entries.end() - 1;
        it->wish.id = id;
        // The name is set only for a new entry, so a name given earlier by Describe stays.
        it->wish.name = "hotkey-" + std::to_string(id);
    }
    it->window = window;
    it->mask = mask;
    it->vk = vkCode;
    it->wish.preferredTrigger = PreferredTrigger(mask, vkCode);
    // Keys registered one after another are bound together.
    if (impl_->pendingPath.isEmpty()) impl_->bindSoon.start(0);
    else impl_->bindAgain = true;
    return true;
}

// Only an entry matching both id and window is cleared. It stays in entries, so it is still asked
// for on the next binding.
bool PortalHotKeys::Unregister(WindowHandle window, int id) {
    auto it = std::find_if(impl_->entries.begin(), impl_->entries.end(), [&](const Entry& e) {
        return e.wish.id == id && e.window == window;
    });
    if (it == impl_->entries.end()) return false;
    it->window = 0;  // kept (with its name) so that a new registration asks for the same shortcut
    return true;
}

// Describe creates the entry when the id is new but schedules no binding. The name and description
// reach the desktop on the next Bind.
void PortalHotKeys::Describe(int id, const std::string& name, const std::string& description) {
    auto it = std::find_if(impl_->entries.begin(), impl_->entries.end(),
                           [id](const Entry& e) { return e.wish.id == id; });
    if (it == impl_->entries.end()) {
        impl_->entries.push_back({});
        it = impl_->entries.end() - 1;
        it->wish.id = id;
    }
    it->wish.name = name;
    it->wish.description = description;
}

void PortalHotKeys::BindAgain() { impl_->Bind(); }
bool PortalHotKeys::Binding() const { return impl_->Busy(); }

std::vector<ShortcutState> PortalHotKeys::States() const {
    // Before any binding has produced states, every entry reports not given.
    if (!impl_->states.empty()) return impl_->states;
    return MatchGiven(impl_->Wishes(), {});
}

std::string PortalHotKeys::Fault() const { return impl_->fault; }
void PortalHotKeys::SetOnBound(std::function<void()> onBound) { impl_->onBound = std::move(onBound); }

bool PortalOffersShortcuts() {
    // The blocking Properties.Get runs once per process. Any reply other than a method return,
    // including a timeout, counts as the interface not being offered.
    static const bool offered = [] {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({kShortcuts, QStringLiteral("version")});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, kPortalCallTimeoutMs);
        const bool ok = reply.type() == QDBusMessage::ReplyMessage;
        LogPlatformLine(ok ? "Hot keys: the desktop portal offers global shortcuts"
                    : "Hot keys: the desktop portal offers no global shortcuts (" +
                          reply.errorMessage().toStdString() + "); X11 key grabs, which need the focus");
        return ok;
    }();
    return offered;
}

PortalHotKeys& PortalShortcutService() {
    // The instance is function-local, so it is made at the first call and shared by every later
    // caller.
    static PortalHotKeys keys;
    return keys;
}

}  // namespace platform::wayland

#include "portal_shortcuts.moc"
