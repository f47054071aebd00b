#include "platform/core/call_receiver.h"

#include "platform/core/hand_over.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <utility>

namespace platform {

namespace {

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(kCallEvent), call_(std::move(call)) {}
    // Dropped unrun, the call's captures are destroyed here.
    ~CallEvent() override { Received(); }
    CallEvent* Publish() {
        Published();
        return this;
    }
    void Run() {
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
    Received();  // before the event is read: it may have been built on another thread
    if (e->type() != kCallEvent) return QObject::event(e);
    static_cast<CallEvent*>(e)->Run();
    return true;
}

}  // namespace platform
