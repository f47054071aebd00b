#pragma once
// MessageThread: a thread of its own serving one MessageWindow, so that messages posted to
// Handle() from any thread are handled there, in the order they were posted, whatever the
// user-interface thread is doing.
// Thread contract: made and destroyed by one owner thread; Handle, Settle and Every may be called
// from any thread other than this one's own (Settle and Every also from its own). The handlers
// given at construction run on this thread only. The destructor waits for the message in hand,
// then drops whatever is still queued.
#include "platform/core/messages.h"

#include <functional>
#include <memory>

namespace platform {

class MessageThread {
public:
    // `install` runs on the new thread, before any message is served, to give the window its
    // handlers.
    explicit MessageThread(std::function<void(MessageWindow&)> install);
    ~MessageThread();
    MessageThread(const MessageThread&) = delete;
    MessageThread& operator=(const MessageThread&) = delete;

    WindowHandle Handle() const { return handle_; }
    // Returns once everything posted before the call has been handled.
    void Settle();
    // Runs `tick` on this thread every `ms` milliseconds until Every is called again (an empty
    // `tick` stops it). Returns once the change has taken effect: no old tick runs after it.
    void Every(int ms, std::function<void()> tick);

    class Thread;

private:
    std::unique_ptr<Thread> thread_;
    WindowHandle handle_ = 0;
};

}  // namespace platform
