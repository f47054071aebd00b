// The way out never hangs: not while a recording with sound runs, not right after Stop while the
// recording thread waits for a box on the user-interface thread ("Audio buffers still in queue!"
// is shown by a call that blocks until that thread answers), not when a worker ends the recorder
// meanwhile; and Start (F8) during the shutdown does nothing but say so in the log.
#include "app/main_finish_host.h"
#include "app/main_recording_host.h"
#include "app/main_skin_layout.h"
#include "audio/sound_capture.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "recording/recording_control.h"
#include "recording/recording_messages.h"
#include "recording/temp_files.h"
#include "support/main_window_fixture.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using app::IDC_START;
using app::IDC_STOP;
using Clock = std::chrono::steady_clock;

// Sound capture whose stop asks for the box the real capture shows when buffers stay queued,
// from the recording thread, and waits for its answer.
class BoxOnStopSound : public audio::SoundCapture {
public:
    platform::WindowHandle owner = 0;
    std::atomic<bool> asking{false};
    std::atomic<int> answer{-1};
    void OpenSoundFile() override {}
    bool StartAudioRecording() override { return true; }
    void PauseAt(std::uint32_t) override {}
    void ResumeAt(std::uint32_t) override {}
    bool ClockMs(std::uint32_t*) override { return false; }
    void StopAudioRecording() override {
        asking = true;
        answer = platform::MessageBox(owner, "Audio buffers still in queue!", "note", platform::MB_OK);
    }
    void DestroySoundFile() override {}
};

// Answers the user-interface thread's boxes (noting them) and leaves a worker's box to the real
// path, where the worker waits for the user-interface thread.
class UiBoxesAnswered {
public:
    UiBoxesAnswered() {
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            if (QThread::currentThread() != qApp->thread()) return 0;
            std::lock_guard lock(mutex_);
            texts_.push_back(r.text);
            return static_cast<int>(platform::IDOK);
        });
    }
    ~UiBoxesAnswered() { platform::SetMessageBoxHook(nullptr); }
    std::vector<std::string> Texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

// Waits without serving this thread's events, so that a worker's box cannot be shown.
bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::string LogText() {
    return testsupport::ReadFile(platform::GetProgramFolder() + "Diary/RiviveZuzuve.log");
}

class Shutdown : public MainWindowTest {
protected:
    // A shutdown that deadlocks can serve no timer: a watchdog thread ends the test program
    // with a message once the test has run for 60 s.
    void SetUp() override {
        MainWindowTest::SetUp();
        watchdog_ = std::thread([this] {
            std::unique_lock lock(watchdogMutex_);
            if (!watchdogWake_.wait_for(lock, 60s, [this] { return testDone_; })) {
                std::fprintf(stderr, "The shutdown hangs: the test did not end within 60 s\n");
                std::_Exit(3);
            }
        });
    }
    // A recording of a small region with sound through `sound` (null: the recorder's own
    // capture), running for `ms`.
    app::CRiviveZuzuveDlg& StartRecording(audio::SoundCapture* sound, int ms) {
        WriteConfig(SmallRegionConfig(100, 1, 1));
        app::CRiviveZuzuveDlg& dlg = Make();
        if (sound) dlg.SetSoundCapture(sound);
        Show();
        dlg.Settings().AutoSaveDir = dir_.File("Recordings");
        dlg.RecordingHost()->SetWaveInDeviceCounter([] { return 1; });
        dlg.RunCommand(IDC_START);
        EXPECT_EQ(dlg.Flags().IsRecording, 1);
        EXPECT_EQ(dlg.Recording()->Job().RecordAudio, 1);
        QTest::qWait(ms);
        return dlg;
    }
    // The dialog has ended and its recording thread is joined, within `deadline` of `from`.
    void ExpectEndedWithin(app::CRiviveZuzuveDlg& dlg, Clock::time_point from, std::chrono::seconds deadline) {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !dlg.isVisible() && !dlg.Recording(); },
                                           std::chrono::duration_cast<std::chrono::milliseconds>(
                                               deadline - (Clock::now() - from))))
            << "the recorder did not end within " << deadline.count() << " s";
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    void TearDown() override {
        {
            std::lock_guard lock(watchdogMutex_);
            testDone_ = true;
        }
        watchdogWake_.notify_all();
        watchdog_.join();
        // The recordings the shutdown kept are not offered to a later test.
        for (const std::string& file : {recording::TempAviPath()})
            if (!file.empty()) std::filesystem::remove(file);
        MainWindowTest::TearDown();
    }

    testsupport::TempDir dir_;
    std::thread watchdog_;
    std::mutex watchdogMutex_;
    std::condition_variable watchdogWake_;
    bool testDone_ = false;
};

// With the recorder's own sound capture: Exit while recording only refuses, and Exit right after
// Stop ends the recorder with the recording kept.
TEST_F(Shutdown, ExitDuringARecordingWithSoundAndRightAfterStopNeverHangs) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "records a real screen";
    UiBoxesAnswered boxes;
    app::CRiviveZuzuveDlg& dlg = StartRecording(nullptr, 1500);

    auto at = Clock::now();
    dlg.OnTrayExit();
    EXPECT_LT(Clock::now() - at, 2s);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], GetText("MsgBox", "OnRecording"));
    EXPECT_EQ(dlg.Flags().IsRecording, 1) << "the recording goes on";

    at = Clock::now();
    dlg.RunCommand(IDC_STOP);
    dlg.OnTrayExit();
    ExpectEndedWithin(dlg, at, 10s);
}

// Exit right after Stop while the recording thread waits for its box: the quit waits for the
// recording's end, the box is not shown, and F8 in between starts nothing.
TEST_F(Shutdown, ExitWhileTheRecordingThreadWaitsForABoxEndsAndRefusesF8) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "records a real screen";
    UiBoxesAnswered boxes;
    BoxOnStopSound sound;
    app::CRiviveZuzuveDlg& dlg = StartRecording(&sound, 800);
    sound.owner = dlg.Handle();
    const std::size_t logBefore = LogText().size();

    const auto at = Clock::now();
    dlg.RunCommand(IDC_STOP);
    ASSERT_TRUE(SpinUntil([&] { return sound.asking.load(); }, 5s));
    std::this_thread::sleep_for(100ms);  // the box is asked for and waited on
    dlg.OnTrayExit();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], GetText("MsgBox", "OnFinishing"));

    platform::SendMessage(dlg.Handle(), platform::WM_HOTKEY, recording::kHotKeyStart, 0);
    EXPECT_EQ(dlg.Flags().IsRecording, 0) << "F8 during the shutdown starts nothing";
    EXPECT_NE(LogText().find("Start refused: the recorder is closing", logBefore), std::string::npos);

    ExpectEndedWithin(dlg, at, 10s);
    EXPECT_EQ(sound.answer.load(), platform::IDOK) << "the box was answered for the user";
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

// A worker ends the recorder (as a copy or conversion stopped by a quit does) while the
// recording thread waits for its box, which the user-interface thread has on the screen.
TEST_F(Shutdown, AWorkerEndingTheRecorderWhileTheRecordingThreadWaitsNeverHangs) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "records a real screen";
    UiBoxesAnswered boxes;
    BoxOnStopSound sound;
    app::CRiviveZuzuveDlg& dlg = StartRecording(&sound, 800);
    sound.owner = dlg.Handle();

    const auto at = Clock::now();
    dlg.RunCommand(IDC_STOP);
    ASSERT_TRUE(SpinUntil([&] { return sound.asking.load(); }, 5s));
    std::this_thread::sleep_for(100ms);
    app::MainFinishHost host(dlg);
    std::thread worker(host.EndApplication());
    worker.join();

    ExpectEndedWithin(dlg, at, 10s);
    EXPECT_NE(sound.answer.load(), -1) << "the recording thread got an answer";
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
