#include "platform/core/call_receiver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

std::atomic<std::uint64_t> handedOver{0};

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(kCallEvent), call_(std::move(call)) {}
    ~CallEvent() override { (void)handedOver.load(std::memory_order_acquire); }
    CallEvent* Publish() {
        handedOver.fetch_add(1, std::memory_order_release);
        return this;
    }
    void Run() {
        (void)handedOver.load(std::memory_order_acquire);
        if (call_) call_();
    }

private:
    std::function<void()> call_;
};

}  // namespace

void CallReceiver::Post(std::function<void()> call) {
    if (QThread::currentThread() == thread()) {
        if (call) call();
        return;
    }
    QCoreApplication::postEvent(this, (new CallEvent(std::move(call)))->Publish());
}

bool CallReceiver::event(QEvent* e) {
    if (e->type() != kCallEvent) return QObject::event(e);
    static_cast<CallEvent*>(e)->Run();
    return true;
}

}  // namespace platform
