#pragma once
// CallReceiver: runs calls posted from any thread on the thread it lives on, from that thread's
// event loop, in the order they were posted. Calls still queued when it is destroyed are dropped.
// The call is built before it is handed over (platform/core/hand_over.h), so what the posting
// thread wrote before Post is seen by the race detectors as written before the call reads it.
#include <QObject>
#include <functional>

namespace platform {

class CallReceiver : public QObject {
public:
    // Runs `call` at once when called on this object's thread, else queues it.
    void Post(std::function<void()> call);

protected:
    bool event(QEvent* e) override;
};

}  // namespace platform
