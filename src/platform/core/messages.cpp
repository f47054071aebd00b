/*
 * Passes window-style messages between threads over Qt events. Each MessageWindow registers under
 * a new handle in a registry guarded by registryMutex, and its Receiver belongs to the thread that
 * built the window. PostMessage and SendMessage look the handle up and post a MessageEvent to that
 * Receiver, which runs the window's handler through Dispatch and answers the event's promise. A
 * send from the receiver's own thread calls Dispatch directly instead. A window leaves the
 * registry before its receiver is deleted, so a send still waiting on it gets 0.
 */
#include "platform/core/messages.h"

#include "platform/core/hand_over.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>
#include <future>
#include <mutex>

namespace platform {

namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A queued message. A sent message carries a promise that is always kept: with the handler's
// result, or with 0 when the event is dropped because its window went away. It is handed over
// as platform/core/hand_over.h says.
class MessageEvent : public QEvent {
public:
    // The reply promise is shared only for SendMessage; PostMessage leaves it null, so Answer does
    // nothing for posted events.
    MessageEvent(std::uint32_t m, WPARAM w, LPARAM l,
                 std::shared_ptr<std::promise<LRESULT>> reply = nullptr)
        : QEvent(kMessageEvent), message(m), wParam(w), lParam(l), reply_(std::move(reply)) {}
    // Qt deletes the event after delivery or when its receiver is destroyed; Answer(0) here keeps
    // a waiting SendMessage from blocking forever when the event was never delivered.
    ~MessageEvent() override {
        Received();
        Answer(0);
    }
    MessageEvent* Publish() {
        Published();
        return this;
    }
    // Resetting after set_value makes later calls no-ops, so the destructor's Answer(0) cannot set
    // the promise a second time after the handler already answered.
    void Answer(LRESULT result) {
        if (reply_) {
            reply_->set_value(result);
            reply_.reset();
        }
    }
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;

private:
    std::shared_ptr<std::promise<LRESULT>> reply_;
};

std::mutex registryMutex;
// The map lives in a function-local static, so its construction is not tied to the order of static
// initialisation across files.
std::unordered_map<WindowHandle, MessageWindow*>& Registry() {
    static std::unordered_map<WindowHandle, MessageWindow*> registry;
    return registry;
}
// Handles only grow, so a destroyed window's handle is not reused.
std::atomic<WindowHandle> nextHandle{0x1000};

}  // namespace

class MessageWindow::Receiver : public QObject {
public:
    explicit Receiver(MessageWindow* owner) : owner_(owner) {}
    // Events other than kMessageEvent go to QObject's own handling.
    bool event(QEvent* e) override {
        platform::Received();
        if (e->type() != kMessageEvent) return QObject::event(e);
        auto* m = static_cast<MessageEvent*>(e);
        m->Answer(owner_->Dispatch(m->message, m->wParam, m->lParam));
        return true;
    }

private:
    MessageWindow* owner_;
};

// The Receiver is created here, so its events are delivered on the constructing thread's event
// loop.
MessageWindow::MessageWindow(QWidget* widget)
    : handle_(nextHandle++), widget_(widget), receiver_(std::make_unique<Receiver>(this)) {
    std::lock_guard lock(registryMutex);
    Registry()[handle_] = this;
}

// Erasing under the lock before the receiver goes means no post can reach a receiver that is being
// deleted.
MessageWindow::~MessageWindow() {
    {
        std::lock_guard lock(registryMutex);
        Registry().erase(handle_);
    }
    // Deleting the receiver drops (and answers) whatever is still queued for it.
    receiver_.reset();
}

// A second handler for the same message replaces the first.
void MessageWindow::On(std::uint32_t message, MessageHandler handler) {
    handlers_[message] = std::move(handler);
}

// A message with no handler answers 0.
LRESULT MessageWindow::Dispatch(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    auto it = handlers_.find(message);
    return it == handlers_.end() ? 0 : it->second(wParam, lParam);
}

// The lock is held through postEvent so the window cannot be erased and its receiver deleted
// between the lookup and the post; Qt then owns the event. False for an unknown handle.
bool PostMessage(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(registryMutex);
    auto it = Registry().find(window);
    if (it == Registry().end()) return false;
    QCoreApplication::postEvent(it->second->receiver_.get(),
                                (new MessageEvent(message, wParam, lParam))->Publish());
    return true;
}

LRESULT SendMessage(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    std::unique_lock lock(registryMutex);
    auto it = Registry().find(window);
    if (it == Registry().end()) return 0;
    MessageWindow* target = it->second;
    // Posting and then waiting on the receiver's own thread would block the event loop that has to
    // deliver the event, so the handler is called here, outside the lock.
    if (target->receiver_->thread() == QThread::currentThread()) {
        lock.unlock();
        return target->Dispatch(message, wParam, lParam);
    }
    auto reply = std::make_shared<std::promise<LRESULT>>();
    std::future<LRESULT> answer = reply->get_future();
    QCoreApplication::postEvent(target->receiver_.get(),
                                (new MessageEvent(message, wParam, lParam, std::move(reply)))->Publish());
    // The lock is released before waiting, so the target thread can still use the registry while
    // this thread blocks.
    lock.unlock();
    return answer.get();
}

// Null for a handle with no registered window.
QWidget* WidgetOf(WindowHandle window) {
    std::lock_guard lock(registryMutex);
    auto it = Registry().find(window);
    return it == Registry().end() ? nullptr : it->second->Widget();
}

}  // namespace platform
