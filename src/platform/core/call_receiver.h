#pragma once
// CallReceiver: runs calls posted from any thread on the thread it lives on, from that thread's
// event loop, in the order they were posted. Calls still queued when it is destroyed are dropped.
//
// Qt's queue hands an event over under a lock the race detectors cannot see (Debian's Qt is not
// built with them); the call is built here and published with a release that its run acquires,
// so what the posting thread wrote before Post is seen as written before the call reads it.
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
