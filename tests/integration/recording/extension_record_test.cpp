// The screen copy of a recording thread and the screen saver suspension of the user-interface
// thread open and close their X connections at the same moments (Start, Stop). libXext's shared
// record of the Generic Event extension must survive that: a record made twice loses one
// connection's entry, which the sanitizer run reports as a leak at the end of the process, and one
// destroyed under another thread is used after it is freed.
#include "platform/x11/saver_suspend.h"
#include "platform/x11/screen_source.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <string>
#include <thread>

TEST(XExtensionRecord, ScreenCopyAndSaverSuspensionOpenAndCloseTogether) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    int copies = 0;
    for (int round = 0; round < 60; ++round) {
        std::latch open(2), close(2);
        std::thread recording([&] {
            open.arrive_and_wait();
            std::unique_ptr<platform::ScreenSource> screen = platform::OpenScreenSource();
            if (screen) ++copies;
            close.arrive_and_wait();
        });
        platform::SaverSuspend saver;
        open.arrive_and_wait();
        const std::string held = saver.Suspend();
        close.arrive_and_wait();
        saver.Resume();
        recording.join();
        EXPECT_FALSE(held.empty()) << "round " << round;
    }
    EXPECT_EQ(copies, 60);
}
