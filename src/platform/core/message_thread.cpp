#include "platform/core/message_thread.h"

#include "platform/core/hand_over.h"

#include <QThread>
#include <QTimer>
#include <future>

namespace platform {

namespace {

// Private messages of the thread's own window.
constexpr std::uint32_t kSettle = 0x7FF0;
constexpr std::uint32_t kEvery = 0x7FF1;

struct TickChange {
    int ms = 0;
    std::function<void()> tick;
};

}  // namespace

class MessageThread::Thread : public QThread {
public:
    explicit Thread(std::function<void(MessageWindow&)> install) : install_(std::move(install)) {}

    std::promise<WindowHandle> ready;

protected:
    void run() override {
        MessageWindow window;
        QTimer timer;
        std::function<void()> tick;
        QObject::connect(&timer, &QTimer::timeout, [&tick] {
            if (tick) tick();
        });
        window.On(kSettle, [](WPARAM, LPARAM) { return LRESULT{0}; });
        window.On(kEvery, [&](WPARAM, LPARAM l) {
            auto* change = reinterpret_cast<TickChange*>(l);
            tick = std::move(change->tick);
            if (tick) {
                timer.start(change->ms);
            } else {
                timer.stop();
            }
            return LRESULT{0};
        });
        install_(window);
        ready.set_value(window.Handle());
        exec();
        timer.stop();
        // The owner's wait for the end is Qt's, which the race detectors cannot see.
        Published();
    }

private:
    std::function<void(MessageWindow&)> install_;
};

MessageThread::MessageThread(std::function<void(MessageWindow&)> install)
    : thread_(std::make_unique<Thread>(std::move(install))) {
    std::future<WindowHandle> handle = thread_->ready.get_future();
    thread_->start();
    handle_ = handle.get();
}

MessageThread::~MessageThread() {
    // A quit asked for before the loop runs ends it as soon as it starts.
    thread_->quit();
    thread_->wait();
    Received();
}

void MessageThread::Settle() { SendMessage(handle_, kSettle, 0, 0); }

void MessageThread::Every(int ms, std::function<void()> tick) {
    TickChange change{ms, std::move(tick)};
    SendMessage(handle_, kEvery, 0, reinterpret_cast<LPARAM>(&change));
}

}  // namespace platform
