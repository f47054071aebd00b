/*
 * Checks that messages and message boxes cross threads correctly. Posts and sends to a
 * MessageWindow run their handlers on the thread that owns the window, which is the test's own
 * thread, and WaitUntil is relied on to let that thread serve events while a worker waits. A
 * worker's MessageBox is shown and answered on the user-interface thread, while ShowNotice returns
 * without waiting for its box. DismissWorkerBoxes answers pending and later worker boxes with a
 * default until AllowWorkerBoxes is called, and SetMessageBoxHook replaces the box on any thread.
 * Real boxes are answered by timers that poll for the active modal QMessageBox.
 */
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

using platform::LRESULT;
using testsupport::WaitUntil;

TEST(Messages, PostedMessagesArriveInOrderOnTheWindowThread) {
    platform::MessageWindow window;
    std::vector<int> seen;
    std::thread::id handlerThread;
    window.On(0x401, [&](platform::WPARAM w, platform::LPARAM) -> LRESULT {
        seen.push_back(static_cast<int>(w));
        handlerThread = std::this_thread::get_id();
        return 0;
    });
    std::thread worker([&] {
        // Posting from a worker only queues the message; the handler runs later on this thread,
        // inside WaitUntil, in the posted order 0 to 99.
        for (int i = 0; i < 100; ++i) EXPECT_TRUE(platform::PostMessage(window.Handle(), 0x401, i, 0));
    });
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 100; }));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(Messages, SendRunsTheHandlerOnTheWindowThreadAndReturnsItsResult) {
    platform::MessageWindow window;
    std::thread::id handlerThread;
    window.On(0x470, [&](platform::WPARAM w, platform::LPARAM l) -> LRESULT {
        handlerThread = std::this_thread::get_id();
        return static_cast<LRESULT>(w) + l;
    });
    // Sent from the window's own thread, the handler is called directly and returns 2 + 3 = 5.
    EXPECT_EQ(platform::SendMessage(window.Handle(), 0x470, 2, 3), 5);  // same thread: direct

    std::atomic<LRESULT> result{-1};
    // The worker cannot return until this thread runs the handler inside WaitUntil (40 + 2 = 42),
    // which is why the join comes after the wait.
    std::thread worker([&] { result = platform::SendMessage(window.Handle(), 0x470, 40, 2); });
    ASSERT_TRUE(WaitUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    // A message with no registered handler answers 0.
    EXPECT_EQ(platform::SendMessage(window.Handle(), 0x999, 1, 1), 0);  // no handler
}

TEST(Messages, AGoneWindowRefusesPostsAndAnswersSendsWithZero) {
    platform::WindowHandle handle;
    int calls = 0;
    {
        platform::MessageWindow window;
        // The handle outlives its window and is used below to reach the destroyed window.
        handle = window.Handle();
        window.On(0x401, [&](platform::WPARAM, platform::LPARAM) -> LRESULT { return ++calls; });
        // The post is queued before the window is destroyed; since calls stays 0 after
        // ProcessPosted, the queued message is dropped.
        EXPECT_TRUE(platform::PostMessage(handle, 0x401, 0, 0));  // still queued when destroyed
    }
    std::atomic<LRESULT> sent{-1};
    std::thread worker([&] { sent = platform::SendMessage(handle, 0x401, 0, 0); });
    worker.join();
    // A send to the gone window returns 0 to the worker instead of blocking it.
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(platform::PostMessage(handle, 0x401, 0, 0));
    ASSERT_TRUE(testsupport::ProcessPosted());
    EXPECT_EQ(calls, 0);
}

TEST(MessageBox, AWorkersBoxIsShownOnTheUserInterfaceThreadWhileTheWorkerWaits) {
    std::atomic<bool> shown{false};
    std::thread::id shownOn;
    QString text, caption;
    // Answers the real box with Cancel as soon as it is up.
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        shownOn = std::this_thread::get_id();
        text = box->text();
        caption = box->windowTitle();
        shown = true;
        box->button(QMessageBox::Cancel)->click();
    };
    QTimer::singleShot(10, answer);
    std::atomic<int> result{0};
    // The worker's MessageBox blocks until this thread shows and answers the box; the wait relies
    // on the answer being nonzero.
    std::thread worker([&] { result = platform::MessageBox(0, "Stop now?", "Note", platform::MB_OKCANCEL); });
    ASSERT_TRUE(WaitUntil([&] { return result != 0; }));
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(shownOn, std::this_thread::get_id());
    EXPECT_EQ(text, "Stop now?");
    EXPECT_EQ(caption, "Note");
    EXPECT_EQ(result, platform::IDCANCEL);
}

// A thread that must go on (the one that takes sound as it comes) is not held by its box: the call
// returns while the user-interface thread is busy, and the box comes up once it is free.
TEST(MessageBox, ANoticeDoesNotHoldTheThreadThatAsksForIt) {
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::thread worker([&] {
        platform::ShowNotice(0, "The sound file could not be written.", "Note", platform::MB_ICONWARNING);
        returned.set_value();
    });
    // This (the user-interface) thread serves no events meanwhile.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    worker.join();
    QString text;
    bool warning = false;
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        text = box->text();
        warning = box->icon() == QMessageBox::Warning;
        box->button(QMessageBox::Ok)->click();
    };
    // The queued notice comes up only now, when timers run inside WaitUntil; its text is captured
    // before OK dismisses it.
    QTimer::singleShot(10, answer);
    ASSERT_TRUE(WaitUntil([&] { return !text.isEmpty(); }));
    EXPECT_EQ(text, "The sound file could not be written.");
    EXPECT_TRUE(warning);
}

TEST(MessageBox, CtrlCCopiesCaptionTextAndButtons) {
    // The clipboard is seeded first, so any match below can only come from the Ctrl+C.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    std::function<void()> copyThenAnswer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, copyThenAnswer);
            return;
        }
        // Ctrl+C on the box is expected to copy the caption, the text and the button labels; the
        // checks below look for each of them.
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        box->button(QMessageBox::Ok)->click();
    };
    QTimer::singleShot(10, copyThenAnswer);
    // Called on this thread, the box is modal here and the timer fires while it is up; the OK
    // click makes the call return IDOK.
    EXPECT_EQ(platform::MessageBox(0, "Line one.\nLine two.", "Note", platform::MB_OKCANCEL),
              platform::IDOK);
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_NE(copied.find("Note\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("Line one.\nLine two.\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("OK"), std::string::npos) << copied;
    EXPECT_NE(copied.find("Cancel"), std::string::npos) << copied;
}

TEST(MessageBox, TheHookReplacesTheBoxOnAnyThread) {
    std::vector<platform::MessageBoxRequest> seen;
    // The worker is joined without this thread serving any events, so the hook must run on the
    // worker itself and show no box.
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        seen.push_back(r);
        return platform::IDYES;
    });
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = platform::MessageBox(7, "text", "", platform::MB_YESNO); });
    worker.join();
    // The hook is cleared so that later tests show real boxes.
    platform::SetMessageBoxHook(nullptr);
    EXPECT_EQ(answer, platform::IDYES);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].owner, 7u);
    EXPECT_EQ(seen[0].text, "text");
    EXPECT_EQ(seen[0].type, platform::MB_YESNO);
}

}  // namespace

// A worker waiting for its box while this thread waits for the worker: dismissing the worker
// boxes answers it at once with the box's default, and later worker boxes until allowed again;
// this thread's own boxes are not affected.
TEST(MessageBox, DismissedWorkerBoxesAnswerAtOnceWithTheirDefault) {
    // Each box type with the answer a dismissed box gives: Cancel or No where offered, and OK when
    // OK is the only button.
    struct Case {
        unsigned type;
        int answer;
    } cases[] = {{platform::MB_OK, platform::IDOK},
                 {platform::MB_OKCANCEL, platform::IDCANCEL},
                 {platform::MB_YESNO, platform::IDNO},
                 {platform::MB_YESNOCANCEL, platform::IDCANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::atomic<int> answer{0};
        std::atomic<bool> asking{false};
        std::thread worker([&] {
            asking = true;
            answer = platform::MessageBox(0, "waits for the user-interface thread", "", c.type);
        });
        // This thread serves no events: the box is asked for and never shown.
        while (!asking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(answer.load(), 0) << "the worker waits";
        // The first dismissal returns false, and a second one while already dismissed returns
        // true.
        EXPECT_FALSE(platform::DismissWorkerBoxes());
        worker.join();
        EXPECT_EQ(answer.load(), c.answer);

        // Adding 100 tells this answer apart from the earlier one; for MB_OKCANCEL the expected
        // value is IDCANCEL + 100.
        std::thread later([&] { answer = platform::MessageBox(0, "later", "", c.type) + 100; });
        later.join();
        EXPECT_EQ(answer.load(), c.answer + 100) << "a later worker box is not shown either";
        EXPECT_TRUE(platform::DismissWorkerBoxes()) << "already dismissed";
        // Allowing boxes again makes the next case's worker block once more.
        platform::AllowWorkerBoxes();
    }
    // Boxes queued for this thread by the dismissed workers are dropped, never shown.
    testsupport::MessageBoxRecorder boxes;
    // ProcessPosted serves whatever the dismissed workers queued, and the recorder must see no box
    // shown.
    EXPECT_TRUE(testsupport::ProcessPosted());
    EXPECT_TRUE(boxes.Boxes().empty());
}
