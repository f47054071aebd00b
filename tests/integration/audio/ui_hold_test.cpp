// The sound of a recording never waits for the user-interface thread: held for 10 or 20 s while
// a tone plays (far longer than the sound server keeps unread sound), or busy saving the last
// recording while the next one runs, the saved sound of the real recorder is whole. A reference
// recorded from the same monitor by parecord tells a failing stimulus from a failing recorder.
#include "app/main_finish_host.h"
#include "app/main_skin_layout.h"
#include "finishing/record_finish.h"
#include "recording/finished_recording.h"
#include "support/save_as_window_fixture.h"
#include "capture_harness.h"
#include "support/stimulus.h"
#include "tone_check.h"

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using namespace app;
using namespace audiotest;
using Clock = std::chrono::steady_clock;

constexpr double kHz = 1000;
// A null sink that was idle has rendered ahead; its monitor delivers the new tone once that is
// played out (the recorder keeps that time as silence at the head of the sound).
constexpr int kSinkSettlesMs = 2500;

double SecondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

class UserInterfaceHoldTest : public SaveAsWindowTest {
protected:
    void SetUp() override {
        SaveAsWindowTest::SetUp();
        if (QGuiApplication::platformName() != "xcb" || std::system("pactl info >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs a desktop session with a sound server (scripts/session)";
    }
    // The saved recording's sound holds the tone whole from its first second on, for `seconds`.
    static void ExpectWholeTone(const std::string& path, double seconds, const std::string& folder) {
        const WaveFile sound = DecodedSound(path, folder);
        ASSERT_TRUE(sound.valid) << "no sound in " << path;
        double begins = 0;
        // The codecs' own rounding moves the phase a little.
        const std::string dropout =
            testsupport::ToneDropout(sound.samples, static_cast<int>(sound.rate), kHz, 0.1, &begins);
        std::printf("%s: %.3f s of sound for %.3f s recorded, tone from %.3f s%s%s\n", path.c_str(),
                    Seconds(sound), seconds, begins, dropout.empty() ? "" : ", ", dropout.c_str());
        EXPECT_EQ(dropout, "") << path;
        EXPECT_LT(begins, 1.0) << path;
        EXPECT_NEAR(Seconds(sound), seconds, 1.0) << path;
    }

};

struct HoldCase {
    int videoType;
    int holdSeconds;
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << (c.videoType == settings::kVideoAvi ? "AVI" : "live MP4") << ", held " << c.holdSeconds << " s";
}

class HeldRecordingTest : public UserInterfaceHoldTest, public ::testing::WithParamInterface<HoldCase> {};

// One attempt: the saved file and how long was recorded, with the tone's reference.
struct Held {
    std::string path;
    double recorded = 0;
    testsupport::StimulusVerdict stimulus;
};

TEST_P(HeldRecordingTest, SavedSoundIsWholeAndContinuous) {
    const HoldCase c = GetParam();
    const std::string name = c.videoType == settings::kVideoAvi ? "out1.avi" : "out1.mp4";
    const Held held = testsupport::RetryIfStimulusFailed([&] {
        Held h;
        SinePlayer tone(dir_.Path(), false, 60, kHz, 0);
        EXPECT_TRUE(tone.Playing()) << "module-sine could not be loaded";
        dialogs_ = 0;
        dlg_.reset();  // a second attempt starts from a fresh main window
        std::remove(dir_.File(name).c_str());
        const int savedBefore = static_cast<int>(boxes_.Boxes().size());
        CRiviveZuzuveDlg& dlg = Open(c.videoType);
        QTest::qWait(kSinkSettlesMs);
        ToneReference reference(dir_.Path(), kHz);
        if (!Start(dlg)) {
            ADD_FAILURE() << "the recording did not start";
            return h;
        }
        const Clock::time_point started = Clock::now();
        QTest::qWait(1500);
        std::this_thread::sleep_for(std::chrono::seconds(c.holdSeconds));  // the thread handles nothing
        QTest::qWait(1500);
        dlg.RunCommand(IDC_STOP);
        h.recorded = SecondsBetween(started, Clock::now());
        EXPECT_TRUE(Saved(savedBefore + 1)) << "boxes: " << boxes_.Boxes().size();
        h.stimulus = reference.Verdict();
        h.path = dir_.File(name);
        return h;
    });
    ExpectWholeTone(held.path, held.recorded, dir_.Path());
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldRecordingTest,
                         ::testing::Values(HoldCase{settings::kVideoAvi, 10}, HoldCase{settings::kVideoAvi, 20},
                                           HoldCase{settings::kVideoMp4, 10}, HoldCase{settings::kVideoMp4, 20}),
                         [](const ::testing::TestParamInfo<HoldCase>& info) {
                             return std::string(info.param.videoType == settings::kVideoAvi ? "Avi" : "LiveMp4") +
                                    "Held" + std::to_string(info.param.holdSeconds) + "s";
                         });

// The next recording runs while the last one waits in Save As and is then saved, the thread busy
// with it for longer than the server keeps unread sound: the next recording's sound is whole.
TEST_F(UserInterfaceHoldTest, ARecordingStartedWhileTheLastWaitsInSaveAsKeepsItsSoundWhole) {
    SinePlayer tone(dir_.Path(), false, 60, kHz, 0);
    ASSERT_TRUE(tone.Playing()) << "module-sine could not be loaded";
    CRiviveZuzuveDlg& dlg = Open(settings::kVideoAvi);
    QTest::qWait(kSinkSettlesMs);
    ToneReference reference(dir_.Path(), kHz);
    Clock::time_point secondStarted;
    whileDialogOpen_ = [&] {
        ASSERT_TRUE(Start(dlg));
        secondStarted = Clock::now();
        QTest::qWait(1500);
        std::this_thread::sleep_for(std::chrono::seconds(8));  // the save holds the thread
    };
    ASSERT_TRUE(Start(dlg));
    QTest::qWait(1500);
    dlg.RunCommand(IDC_STOP);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return boxes_.Boxes().size() >= 1; }, kDeadline));
    ASSERT_EQ(dialogs_, 1);
    QTest::qWait(1500);
    dlg.RunCommand(IDC_STOP);
    const double recorded = SecondsBetween(secondStarted, Clock::now());
    ASSERT_TRUE(Saved(2)) << "boxes: " << boxes_.Boxes().size();
    // One main window a test: a stimulus that failed here is told, and the test is inconclusive.
    const testsupport::StimulusVerdict stimulus = reference.Verdict();
    ASSERT_FALSE(stimulus.failed) << "inconclusive: the stimulus failed (" << stimulus.why << ")";
    ExpectWholeTone(dir_.File("out2.avi"), recorded, dir_.Path());
}

}  // namespace
