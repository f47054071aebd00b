/*
 * Unit tests that drive RecordingControl through fakes for the host window, the flashing frame,
 * the AVI writer, the screen-awake hold, the free-space query and the screen-cast gate, and check
 * its start, pause, stop, interruption and limit paths. The fixture replaces the recording thread
 * with a starter that only logs "thread" and keeps each RecordEnvironment, so tests call
 * ThreadEnds() to stand for the thread finishing. Until that call ThreadActive stays 1 and a new
 * Start is refused. Each test reads the result from the fakes' logs and counters and from State(),
 * a three-digit code plus the status text.
 */
#include "fake_host.h"
#include "fakes.h"
#include "recording/finished_recording.h"
#include "recording/flashing_wnd.h"
#include "recording/recording_control.h"
#include "recording/recording_messages.h"
#include "recording/temp_files.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>
#include <map>

using namespace recording;

namespace {

// Counts what the control asks of the desktop.
class FakeAwake : public platform::ScreenAwake {
public:
    // Keeps a borrowed pointer to the fixture's log. It does not own the vector, so the vector
    // must outlive this object.
    explicit FakeAwake(std::vector<std::string>* calls) : calls_(calls) {}
    ~FakeAwake() override = default;
    // Each hold appends one "hold". The awake test checks that a pause and resume add no second
    // entry.
    std::vector<std::string> Hold(const std::string&, const std::string&) override {
        calls_->push_back("hold");
        return {};
    }
    std::vector<std::string> Release() override {
        calls_->push_back("release");
        return {};
    }

private:
    std::vector<std::string>* calls_;
};

// Builds a control wired only to fakes. Members are initialised in declaration order, so host,
// frame and avi exist before control takes references to them.
class ControlTest : public ::testing::Test {
protected:
    ControlTest() {
        // RecordMode 0 is the typed-region mode and StartMinimize 1 makes Start minimise the main
        // window; the start-order test expects that "minimize" event.
        host.settings.RecordMode = 0;
        host.settings.StartMinimize = 1;
        // A no-op sleep, so that any wait the control makes returns at once in tests.
        control.SetSleep([](unsigned) {});
        // No thread is run: the starter only logs "thread" and keeps the environment. Tests then
        // read the area, limits, recording number and screen opener from started.
        control.SetThreadStarter([this](RecordEnvironment env) {
            host.events.push_back("thread");
            started.push_back(env);
        });
        control.SetScreenAwake(std::make_unique<FakeAwake>(&awake));
        // Plenty of room, unless a test says otherwise.
        control.SetFreeSpace([this](const std::string& folder) -> std::optional<std::uint64_t> {
            const auto it = freeSpace.find(folder);
            // Folders not named in freeSpace report 1 << 40 bytes (1 TiB), far above any floor. A
            // test lowers one folder to trigger the free-space box.
            return it == freeSpace.end() ? std::uint64_t{1} << 40 : it->second;
        });
    }
    // Packs isRecording, Running and Paused as digits, then the status text. For example, "110
    // recording" means recording and running but not paused, and "000 idle" means stopped.
    std::string State() {
        return std::to_string(host.isRecording.load()) + std::to_string(control.Job().Running.load()) +
               std::to_string(control.Job().Paused.load()) + " " + host.shown;
    }
    // What the recording thread does at its end.
    void ThreadEnds() { control.Job().ThreadActive = 0; }

    rectest::FakeHost host;
    std::vector<std::string> frameCalls;
    // The frame fake logs each call ("region", "show", "hide", "fill ...") into frameCalls on a
    // 1920x1080 screen, which the placement cases rely on.
    CFlashingWnd frame{1920, 1080, std::make_unique<rectest::FakeFrameHost>(&frameCalls)};
    rectest::FakeAvi avi;
    std::vector<std::string> awake;  // outlives the control, which releases at its end
    // Declared after host, frame and avi, which it borrows, and after awake, so the control is
    // destroyed first and its final release still has a vector to write to.
    RecordingControl control{host, &frame, avi};
    std::vector<RecordEnvironment> started;
    std::map<std::string, std::uint64_t> freeSpace;
};

}  // namespace

// Pins how the area text boxes are parsed to an int.
TEST(AreaText, ReadsLikeTheEditBoxes) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"300", 300}, {"  42", 42}, {"+15", 15}, {"-20", -20}, {"12abc", 12},
                 {"abc", 0},   {"", 0},      {" - 3", 0}, {"99999999999", 2147483647}};
    // Leading blanks and a sign are taken and trailing junk is ignored. " - 3" gives 0 because a
    // blank follows the sign, and an overflowing number saturates at 2147483647.
    for (const Case& c : cases) EXPECT_EQ(AreaTextToInt(c.text), c.value) << '"' << c.text << '"';
}

// Each side must be at least 15 after parsing.
TEST_F(ControlTest, RegionSidesBelowFifteenOrZeroAreRefused) {
    struct Case {
        const char* width;
        const char* height;
        const char* box;  // null: accepted
    } cases[] = {
        {"14", "100", "SmallArea"}, {"15", "15", nullptr},     {"100", "14", "SmallArea"},
        {"abc", "100", "InvalidArea"}, {"0", "100", "InvalidArea"}, {"100", "", "InvalidArea"},
        {"-20", "100", "SmallArea"},
    };
    // A side that parses to 0 (non-numeric, empty or "0") is InvalidArea; a positive or negative
    // side below 15 is SmallArea, as the -20 case shows.
    for (const Case& c : cases) {
        // A recorder per case, so each iteration sees only its own boxes.
        testsupport::MessageBoxRecorder boxes;
        host.typed.width = c.width;
        host.typed.height = c.height;
        // Cleared so that the refused case can check that the frame gets just one "hide".
        frameCalls.clear();
        started.clear();
        control.OnStart();
        if (c.box) {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << c.width << "x" << c.height;
            EXPECT_EQ(boxes.Boxes()[0].text, GetText("MsgBox", c.box));
            EXPECT_EQ(boxes.Boxes()[0].caption, "");
            // The low bits are masked off, so only the icon nibble is compared against a warning
            // icon.
            EXPECT_EQ(boxes.Boxes()[0].type & 0xF0, static_cast<unsigned>(platform::MB_ICONWARNING));
            EXPECT_EQ(State(), "000 idle") << c.width << "x" << c.height;
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(frameCalls, (std::vector<std::string>{"hide"})) << "frame stays hidden";
        } else {
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(State(), "110 recording");
            ASSERT_EQ(started.size(), 1u);
            // The accepted 15x15 area stores the typed width in RecordRight, not a right edge.
            EXPECT_EQ(host.settings.RecordRight, 15);
            // Stop, then ThreadEnds, so that ThreadActive drops and the next case's Start is not
            // refused.
            control.OnStop();
            ThreadEnds();
        }
    }
}

// Pins where the 120x25 status window goes for each area on the 1920x1080 screen.
TEST_F(ControlTest, StatusWindowSitsBelowTheAreaOrAboveItButNeverOnIt) {
    struct Case {
        int mode;
        const char *left, *top, *width, *height;
        int x, y;
    } cases[] = {
        {1, "", "", "", "", 900, -35},  // full screen: above it, out of the picture
        {0, "100", "100", "300", "200", 190, 310},
        {0, "100", "900", "300", "200", 190, 865},
        {0, "0", "870", "301", "200", 90, 835},   // no room below the area: above it
        {0, "0", "0", "1920", "1080", 900, -35},  // a region of the whole screen: off it
        {0, "-50", "0", "15", "15", 0, 25},       // the area off the screen, the window on it
        {0, "5000", "-500", "300", "200", 1800, 0},
    };
    // The cases fit this placement: x is left + width/2 - 60, and y is 10 below the area, or 35
    // above its top when the window would pass 1080; both are then kept on the screen. For
    // 100,100,300x200 that gives x = 190 and y = 310. For top 900, 900+200+10+25 exceeds 1080, so
    // y = 865.
    for (const Case& c : cases) {
        host.settings.RecordMode = c.mode;
        host.typed = {c.left, c.top, c.width, c.height};
        control.OnStart();
        // Clamping shows in the last two cases: -50+7-60 becomes 0, and 5000+150-60 becomes 1800
        // (1920-120), with y raised from -290 to 0. Full screen puts the window at y = -35, off
        // the picture.
        EXPECT_EQ(host.statusX, c.x) << c.top;
        EXPECT_EQ(host.statusY, c.y) << c.top;
        EXPECT_EQ(host.statusW, 120);
        EXPECT_EQ(host.statusH, 25);
        control.OnStop();
        ThreadEnds();
    }
    // In full-screen mode the typed text is ignored and the environment gets the whole 1920x1080
    // screen.
    host.settings.RecordMode = 1;
    control.OnStart();
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.back().left, 0);
    EXPECT_EQ(started.back().top, 0);
    EXPECT_EQ(started.back().width, 1920);
    EXPECT_EQ(started.back().height, 1080);
}

// Checks only the relative order of four events, filtered from the host log, since other events
// fall between them.
TEST_F(ControlTest, StartMinimisesBeforeItStartsTheThreadAndShowsTheStatusWindow) {
    control.OnStart();
    std::vector<std::string> order;
    for (const std::string& e : host.events)
        if (e == "minimize" || e == "thread" || e == "status-place" || e == "status-show")
            order.push_back(e);
    EXPECT_EQ(order, (std::vector<std::string>{"minimize", "thread", "status-place", "status-show"}));
    EXPECT_TRUE(host.clockRunning);
    EXPECT_EQ(control.Job().ThreadActive.load(), 1);
    // Every area control is off, once, after the thread has started.
    EXPECT_EQ(host.areaCalls, (std::vector<std::string>{"all off"}));
}

// Walks every state change, including the ones that must do nothing.
TEST_F(ControlTest, EveryTransitionOfTheStateTable) {
    EXPECT_EQ(State(), "000 -");
    // A pause before any Start changes nothing, and even the status text stays "-".
    control.OnPause();  // before any Start
    EXPECT_EQ(State(), "000 -");
    control.OnStart();
    EXPECT_EQ(State(), "110 recording");
    // A second Start while recording is ignored, so no second thread starts.
    control.OnStart();  // while recording
    EXPECT_EQ(started.size(), 1u);
    control.OnPause();
    EXPECT_EQ(State(), "111 paused");
    EXPECT_TRUE(host.statusPaused);
    EXPECT_FALSE(host.clockRunning);
    control.OnPause();  // while paused
    EXPECT_EQ(State(), "111 paused");

    // The typed left changes to 500 before the resume, but Job().Left stays at 100, proving that a
    // resume keeps the area from the first Start.
    host.typed.left = "500";  // a resume takes no new area
    control.OnStart();
    EXPECT_EQ(State(), "110 recording");
    EXPECT_EQ(started.size(), 1u) << "resuming starts no thread";
    EXPECT_EQ(control.Job().Left, 100);
    EXPECT_FALSE(host.statusPaused);
    EXPECT_TRUE(host.clockRunning);

    // The elapsed value is 2^32 + 7 and the job is expected to keep 7, so only the low 32 bits
    // survive into RecordedSeconds.
    host.elapsed = 0x100000007LL;
    host.statusVisible = true;
    // Stop stores the seconds, zeroes the clock, hides the status window and turns all area
    // controls back on.
    control.OnStop();
    EXPECT_EQ(State(), "000 idle");
    EXPECT_EQ(control.Job().RecordedSeconds, 7);
    EXPECT_EQ(host.elapsed, 0);
    EXPECT_FALSE(host.statusVisible);
    EXPECT_EQ(host.areaCalls.back(), "all on");
}

// Checks the order of the stop steps and that Stop works even when idle.
TEST_F(ControlTest, StopStopsTheStatusTimerBeforeHidingTheStatusWindow) {
    control.OnStart();
    host.events.clear();
    rectest::LogTail log;
    control.OnStop();
    // Returns an event's index, or events.size() when the event is absent. The second check
    // therefore also proves that "status-hide" happened at all.
    auto at = [this](const std::string& e) {
        return std::find(host.events.begin(), host.events.end(), e) - host.events.begin();
    };
    EXPECT_LT(at("clock-stop"), at("status-hide"));
    EXPECT_LT(at("status-hide"), static_cast<long>(host.events.size()));
    EXPECT_TRUE(log.Has("Stop Rivive Zuzuve"));

    // A second Stop while idle still runs the reset and writes the same log line.
    rectest::LogTail idle;  // Stop while idle resets again and logs again
    control.OnStop();
    EXPECT_TRUE(idle.Has("Stop Rivive Zuzuve"));
    EXPECT_EQ(State(), "000 idle");
}

// Interruption while recording or paused returns to idle, and the box states the cause and lists
// only the files that exist.
TEST_F(ControlTest, AnInterruptionReturnsToIdleAndSaysWhyAndWhereTheFilesAreKept) {
    // Real English texts are loaded so that the box can be searched for plain phrases.
    LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
    SelectLanguage("English");
    testsupport::TempDir dir;
    const std::string video = dir.File("temp.avi"), sound = dir.File("temp.wav");
    struct Case {
        int reason;
        bool paused, audio, soundOnDisk;
        const char* words;  // what the box must say, in plain words
        // The sound path is listed only when audio was recorded and the sound file exists. The
        // audio-on case without a file, and the audio-off case with a file, keep only the video.
        std::vector<std::string> kept;
    } cases[] = {
        {kInterruptDiskFull, false, true, true, "the disk is full", {video, sound}},
        {kInterruptDiskFull, true, true, true, "the disk is full", {video, sound}},
        {kInterruptWrite, false, false, true, "could not be written", {video}},
        {kInterruptSetup, false, true, false, "could not be set up", {video}},
        {kInterruptMemory, false, false, false, "not enough memory", {video}},
    };
    // The video exists for every case. The sound file is removed and re-created per case from
    // soundOnDisk.
    testsupport::WriteFile(video, "RIFF");
    // Click highlighting is on so that the test can check the click hook is removed by the
    // interruption.
    host.settings.ClickHighMouse = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reason) + (c.paused ? " paused" : ""));
        std::remove(sound.c_str());
        if (c.soundOnDisk) testsupport::WriteFile(sound, "RIFF");
        host.settings.RecordAudio = c.audio;
        host.tempWav = sound;
        SetTempAviPath(video);
        // Starts are counted rather than assumed, because each case starts twice.
        const std::size_t starts = started.size();
        control.OnStart();
        ASSERT_EQ(started.size(), starts + 1);
        if (c.paused) control.OnPause();
        host.elapsed = 9;
        // The thread is marked ended before the message arrives, as the real thread would have
        // stopped by then.
        ThreadEnds();

        testsupport::MessageBoxRecorder boxes;
        rectest::LogTail log;
        // The message carries the recording number from the environment, so the control knows the
        // interruption is its current recording's. The handler returns 0.
        EXPECT_EQ(control.OnRecordInterrupted(c.reason, started.back().recordingNumber), 0);
        EXPECT_TRUE(log.Has("OnRecordInterrupted!"));
        EXPECT_EQ(State(), "000 idle") << "Start works again, Pause and Stop are off";
        EXPECT_FALSE(host.statusVisible);
        EXPECT_FALSE(host.clockRunning);
        EXPECT_FALSE(host.statusPaused);
        EXPECT_EQ(host.elapsed, 0);
        EXPECT_EQ(host.hookInstalled.load(), 0);
        EXPECT_EQ(host.areaCalls.back(), "all on");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const std::string text = boxes.Boxes()[0].text;
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        for (const std::string& file : c.kept) EXPECT_NE(text.find(file), std::string::npos) << text;
        // When only the video is kept, the sound path must not appear in the box.
        if (c.kept.size() == 1) {
            EXPECT_EQ(text.find(sound), std::string::npos) << text;
        }
        for (const std::string& file : c.kept) EXPECT_TRUE(log.Has(file)) << "the log names " << file;
        EXPECT_TRUE(platform::FileExists(video)) << "the files are kept";

        // A fresh Start must work right after the interruption, proving that no state such as
        // ThreadActive blocks it.
        control.OnStart();
        EXPECT_EQ(started.size(), starts + 2) << "a new recording starts";
        control.OnStop();
        ThreadEnds();
    }
}

// An interruption of a finished recording, named by its old number, still shows its box but leaves
// the current recording untouched.
TEST_F(ControlTest, AnInterruptionOfAnEarlierRecordingLeavesTheCurrentOneRunning) {
    control.OnStart();
    const platform::LPARAM earlier = started.back().recordingNumber;
    control.OnStop();
    ThreadEnds();
    control.OnStart();
    ASSERT_EQ(started.size(), 2u);
    // Each Start gives a new recording number, which is what lets the control tell the two
    // recordings apart.
    EXPECT_NE(started.back().recordingNumber, earlier);
    testsupport::MessageBoxRecorder boxes;
    control.OnRecordInterrupted(kInterruptWrite, earlier);
    EXPECT_EQ(State(), "110 recording");
    EXPECT_TRUE(host.statusVisible);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "the earlier recording's fate is still told";
}

// The box names the files of the recording that was interrupted, from its end record, not the
// temporary names of the recording running now.
TEST_F(ControlTest, AnInterruptionNamesTheFilesOfItsOwnEndRecord) {
    // The texts are loaded so that the paths can be found in the message.
    LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
    SelectLanguage("English");
    testsupport::TempDir dir;
    const std::string earlierVideo = dir.File("earlier.avi"), earlierSound = dir.File("earlier.wav");
    const std::string currentVideo = dir.File("current.avi");
    // All three files exist, so any path left out of the box was filtered by the record, not by a
    // missing file.
    for (const std::string& file : {earlierVideo, earlierSound, currentVideo}) testsupport::WriteFile(file, "RIFF");
    control.OnStart();
    const platform::LPARAM earlier = started.back().recordingNumber;
    control.OnStop();
    ThreadEnds();
    // The current recording's temporary video gets a distinct name that must not leak into the
    // earlier recording's box.
    SetTempAviPath(currentVideo);
    control.OnStart();
    FinishedRecording ended;
    ended.RecordingNumber = earlier;
    ended.InterruptReason = kInterruptDiskFull;
    ended.tempAviPath = earlierVideo;
    ended.tempWavPath = earlierSound;
    ended.RecordAudio = 1;
    // Deposits the end record under the earlier number, with its own paths and RecordAudio 1.
    // OnRecordInterrupted must read this record and not the live temporary paths.
    DepositInterrupted(ended);
    testsupport::MessageBoxRecorder boxes;
    control.OnRecordInterrupted(kInterruptDiskFull, earlier);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string text = boxes.Boxes()[0].text;
    EXPECT_NE(text.find(earlierVideo), std::string::npos) << text;
    EXPECT_NE(text.find(earlierSound), std::string::npos) << text;
    EXPECT_EQ(text.find(currentVideo), std::string::npos) << text;
    // Handling the message removes the deposited record, so a second take finds nothing.
    EXPECT_FALSE(TakeInterrupted(earlier).has_value()) << "the record was taken";
    EXPECT_EQ(State(), "110 recording") << "the current recording goes on";
    control.OnStop();
    ThreadEnds();
}

// Start is refused while the last thread is still active.
TEST_F(ControlTest, StartWhileThePreviousThreadIsClosingIsRefused) {
    control.OnStart();
    control.OnStop();
    rectest::LogTail log;
    // No ThreadEnds since the Stop, so ThreadActive is still 1: this Start is refused, logged and
    // starts nothing.
    control.OnStart();  // the thread has not posted its final message yet
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(State(), "000 idle");
    EXPECT_TRUE(log.Has("Start refused"));
    ThreadEnds();
    control.OnStart();
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(State(), "110 recording");
}

// Start copies the settings into the job; later changes to them do not reach the job.
TEST_F(ControlTest, JobIsASnapshotOfTheSettings) {
    settings::RecordSettings& s = host.settings;
    s.FrameRate = 30;
    s.VideoQuanlity = 80;
    s.HighLightMouseCOLOR = 0x123456;
    s.ClickHighMouseLeftCOLOR = 0x11;
    s.ClickHighMouseRightCOLOR = 0x22;
    s.HighLightMouse = 1;
    s.RecordMouse = 0;
    s.ClickHighMouse = 1;
    s.HighLightSize = 41;
    s.VideoType = 104;
    s.AutoSave = 1;
    s.FlashingRect = 0;
    s.RecordAudio = 1;
    host.cancelConvert = 1;
    control.OnStart();
    RecordJob& j = control.Job();
    EXPECT_EQ(j.FrameRate, 30);
    // Derived values: 1000 / 30 rounds down to 33 ms per frame, and quality 80 is scaled by 100 to
    // 8000.
    EXPECT_EQ(j.MsPerFrame, 33);
    EXPECT_EQ(j.Quality, 8000);
    EXPECT_EQ(j.HighLightMouseCOLOR, 0x123456);
    EXPECT_EQ(j.ClickHighMouseLeftCOLOR, 0x11);
    EXPECT_EQ(j.ClickHighMouseRightCOLOR, 0x22);
    EXPECT_EQ(j.HighLightMouse, 1);
    EXPECT_EQ(j.RecordMouse, 0);
    EXPECT_EQ(j.ClickHighMouse, 1);
    EXPECT_EQ(j.HighLightSize, 41);
    EXPECT_EQ(j.VideoType, 104);
    EXPECT_EQ(j.AutoSave, 1);
    EXPECT_EQ(j.FlashingRect, 0);
    EXPECT_EQ(j.RecordAudio, 1);
    EXPECT_EQ(j.KeyFrameEvery, 20);
    // Start clears the host's cancel-convert flag, which the test had set to 1.
    EXPECT_EQ(host.cancelConvert.load(), 0);
    // These come from the fixture host's default typed area; RecordBottom holds the typed height
    // of 200.
    EXPECT_EQ(host.settings.RecordLeft, 100);
    EXPECT_EQ(host.settings.RecordBottom, 200);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].avi, &avi);
    EXPECT_EQ(started[0].frameWindow, &frame);

    // The new rate is set mid-recording, then a pause and resume follow. The job still shows 30
    // because only a fresh Start snapshots the settings.
    s.FrameRate = 5;  // a change during the recording waits for the next Start
    control.OnPause();
    control.OnStart();
    EXPECT_EQ(j.FrameRate, 30);
}

// A rate of 0 is raised to 1, so 1000 / 1 gives 1000 ms per frame with no division by zero.
TEST_F(ControlTest, FrameRateZeroIsTakenAsOne) {
    host.settings.FrameRate = 0;
    control.OnStart();
    EXPECT_EQ(control.Job().FrameRate, 1);
    EXPECT_EQ(control.Job().MsPerFrame, 1000);
}

// The rate is clamped to 1..100 and written back to the settings. A log line appears only when the
// value was changed.
TEST_F(ControlTest, FrameRatesOutOfRangeAreBroughtIntoItAndLogged) {
    struct Case {
        int setting, used, msPerFrame;
        bool logged;
    } cases[] = {{100000, 100, 10, true}, {101, 100, 10, true}, {100, 100, 10, false},
                 {1, 1, 1000, false},     {-5, 1, 1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        host.settings.FrameRate = c.setting;
        rectest::LogTail log;
        control.OnStart();
        EXPECT_EQ(control.Job().FrameRate, c.used);
        EXPECT_EQ(control.Job().MsPerFrame, c.msPerFrame);
        EXPECT_EQ(host.settings.FrameRate, c.used);
        EXPECT_EQ(log.Has("FrameRate " + std::to_string(c.setting) + " cannot be recorded"), c.logged);
        control.OnStop();
        ThreadEnds();
    }
}

// Regions past the screen edge are recorded as typed, with black outside the screen, except that a
// side over 8192 is cut to 8192. The settings keep the typed numbers.
TEST_F(ControlTest, ARegionBeyondTheScreenIsRecordedAtItsSizeAndTheSettingsKeepWhatWasTyped) {
    struct Case {
        const char *left, *top, *width, *height;
        int x, y, w, h;  // what is recorded on the 1920 x 1080 screen
        bool beyond, tooLarge;
    } cases[] = {
        {"100", "100", "653", "99999", 100, 100, 653, 8192, true, true},  // a hand-edited height
        {"-50", "-20", "300", "200", -50, -20, 300, 200, true, false},     // over the top-left corner
        {"1800", "900", "400", "400", 1800, 900, 400, 400, true, false},   // over the bottom-right
        {"5000", "100", "300", "200", 5000, 100, 300, 200, true, false},   // wholly beyond: black
        {"0", "0", "1920", "1080", 0, 0, 1920, 1080, false, false},        // the screen itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + "," + c.top + " " + c.width + "x" + c.height);
        host.typed = {c.left, c.top, c.width, c.height};
        rectest::LogTail log;
        control.OnStart();
        ASSERT_FALSE(started.empty());
        const RecordEnvironment& env = started.back();
        EXPECT_EQ((std::vector<int>{env.left, env.top, env.width, env.height}),
                  (std::vector<int>{c.x, c.y, c.w, c.h}));
        // The settings hold the typed text parsed as numbers, so the hand-edited height of 99999
        // survives there even though 8192 is recorded.
        EXPECT_EQ((std::vector<int>{host.settings.RecordLeft, host.settings.RecordTop,
                                    host.settings.RecordRight, host.settings.RecordBottom}),
                  (std::vector<int>{std::stoi(c.left), std::stoi(c.top), std::stoi(c.width),
                                    std::stoi(c.height)}));
        // Every case that is not wholly on the screen logs the "beyond" line. Only the oversized
        // height logs the "too large" line.
        EXPECT_EQ(log.Has("reaches beyond the 1920x1080 screen: black is recorded there"), c.beyond);
        EXPECT_EQ(log.Has("is larger than the recorder can hold"), c.tooLarge);
        control.OnStop();
        ThreadEnds();
    }
}

// With no wave-in device, audio is switched off for this job, a box says so and recording still
// starts.
TEST_F(ControlTest, NoSoundDeviceRecordsWithoutSound) {
    testsupport::MessageBoxRecorder boxes;
    rectest::LogTail log;
    host.settings.RecordAudio = 1;
    host.waveIn = 0;
    control.OnStart();
    EXPECT_EQ(control.Job().RecordAudio, 0);
    EXPECT_TRUE(log.Has("waveInGetNumDevs() == 0,No audio input device!"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, GetText("MsgBox", "NoAudioDevice"));
    EXPECT_EQ(started.size(), 1u);
    // The start log line already shows audio 0, so the downgrade happens before that line is
    // logged.
    EXPECT_TRUE(log.Has("Start Record,Record Audio 0,Record Mouse 1"));
    EXPECT_TRUE(log.Has("File Type is 100 "));
}

// The click hook is installed at each Start with click highlighting on and removed at each Stop. A
// failed install is retried at the next Start.
TEST_F(ControlTest, ClickHookFollowsStartAndStop) {
    host.settings.ClickHighMouse = 1;
    control.OnStart();
    // hookInstalled holds the value the host's hook call returned, 7 here; hookResult is changed
    // to 9 later.
    EXPECT_EQ(host.hookInstalled.load(), 7);
    control.OnStop();
    EXPECT_EQ(host.hookInstalled.load(), 0);
    // Stop unhooks exactly once.
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "unhook"), 1);
    ThreadEnds();
    // With a result of 0 the hook is not had. The next Start still calls "hook", so three Starts
    // count three.
    host.hookResult = 0;  // the hook cannot be had: tried again at the next Start
    control.OnStart();
    control.OnStop();
    ThreadEnds();
    host.hookResult = 9;
    control.OnStart();
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "hook"), 3);
    EXPECT_EQ(host.hookInstalled.load(), 9);

    // ClickState is cleared first, so the 2 seen afterwards comes from the button-down call.
    control.Job().ClickState = 0;
    control.OnButtonDown(true);
    EXPECT_EQ(control.Job().ClickState.load(), 2);
}

// On the portal back end each fault in opening the desktop's screen cast is said with its own
// message, and nothing starts.
TEST_F(ControlTest, APortalCastThatCannotBeOpenedIsSaidAndStartsNothing) {
    // Each key returned by prepare is shown as that message box text. Nothing starts, and no hook
    // is installed, even though click highlighting is on.
    for (const char* key : {"CastNoPortal", "CastNoScreenCast", "CastCancelled", "CastFailed"}) {
        testsupport::MessageBoxRecorder boxes;
        host.events.clear();
        host.settings.ClickHighMouse = 1;
        // A fresh gate per key, with prepare returning the key as its error. A null return means
        // success in the next test.
        ScreenGate gate;
        gate.castEmbedsCursor = [] { return true; };
        gate.prepare = [key](int, int, int, int, int, bool) { return key; };
        control.SetScreenGate(gate);
        control.OnStart();
        ASSERT_EQ(boxes.Boxes().size(), 1u) << key;
        EXPECT_EQ(boxes.Boxes()[0].text, GetText("MsgBox", key));
        EXPECT_EQ(State(), "000 idle") << key;
        EXPECT_TRUE(started.empty()) << key;
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "hook"), 0) << key;
    }
}

// The cast is asked for at Start, for the recording's area and rate, with the desktop's pointer
// in the picture only when the cursor is recorded; the recording reads it, and draws no pointer,
// halo or click marks of its own (the desktop's cursor is in the picture).
TEST_F(ControlTest, OnThePortalTheCastIsOpenedAtStartAndTheCursorIsTheDesktops) {
    rectest::LogTail log;
    std::vector<std::vector<int>> asked;
    int opened = 0;
    ScreenGate gate;
    gate.castEmbedsCursor = [] { return true; };
    gate.prepare = [&asked](int rate, int left, int top, int width, int height, bool pointer) -> const char* {
        asked.push_back({rate, left, top, width, height, pointer});
        return nullptr;
    };
    // Counts calls to show that the cast is opened only when the environment's openScreen is
    // called, not during Start.
    gate.open = [&opened](std::string*) -> std::unique_ptr<platform::ScreenSource> {
        ++opened;
        return std::make_unique<rectest::FakeScreen>();
    };
    control.SetScreenGate(gate);
    host.settings.FrameRate = 25;
    host.settings.RecordMouse = host.settings.HighLightMouse = host.settings.ClickHighMouse = 1;
    control.OnStart();
    ASSERT_EQ(started.size(), 1u);
    auto& job = control.Job();
    EXPECT_EQ(asked, (std::vector<std::vector<int>>{{25, job.Left, job.Top, job.Width, job.Height, 1}}));
    EXPECT_GT(job.Width, 0);
    ASSERT_TRUE(started[0].openScreen);
    EXPECT_NE(started[0].openScreen(nullptr), nullptr);
    EXPECT_EQ(opened, 1);
    // With the desktop's cursor in the picture, all three pointer features are turned off for this
    // job and no click hook is installed.
    EXPECT_EQ(control.Job().RecordMouse, 0);
    EXPECT_EQ(control.Job().HighLightMouse, 0);
    EXPECT_EQ(control.Job().ClickHighMouse, 0);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "hook"), 0);
    EXPECT_TRUE(log.Has("The screen cast shows the desktop's own cursor")) << log.Text();

    // The cursor not recorded: the desktop is asked to leave its pointer out.
    control.OnStop();
    ThreadEnds();
    // With RecordMouse 0, the last argument of the second prepare call must be 0.
    host.settings.RecordMouse = 0;
    control.OnStart();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].back(), 0);
}

// Where the cast opened at Start carries the pointer as metadata, the recording draws the pointer
// and the halo itself; whether it does is asked once the cast is open.
TEST_F(ControlTest, APortalCastWithThePointerAsMetadataKeepsThePointerAndHalo) {
    // castEmbedsCursor answers true until prepare has run and false afterwards. The job keeps the
    // pointer only if the question is asked after prepare.
    bool open = false;
    ScreenGate gate;
    gate.castEmbedsCursor = [&open] { return !open; };
    gate.prepare = [&open](int, int, int, int, int, bool) -> const char* {
        open = true;
        return nullptr;
    };
    gate.open = [](std::string*) -> std::unique_ptr<platform::ScreenSource> {
        return std::make_unique<rectest::FakeScreen>();
    };
    control.SetScreenGate(gate);
    host.settings.RecordMouse = host.settings.HighLightMouse = 1;
    control.OnStart();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(control.Job().RecordMouse, 1);
    EXPECT_EQ(control.Job().HighLightMouse, 1);
}

// A Stop given while the desktop asks the user (the windows keep working) is kept.
TEST_F(ControlTest, AStopWhileThePortalAsksTheUserStartsNothing) {
    // prepare calls OnStop from inside Start, like a Stop given while the portal dialog is up.
    // Start must then see the stop and start no thread.
    ScreenGate gate;
    gate.prepare = [this](int, int, int, int, int, bool) -> const char* {
        control.OnStop();
        return nullptr;
    };
    control.SetScreenGate(gate);
    control.OnStart();
    EXPECT_TRUE(started.empty());
    // Only the digits are compared; the status text in this path is not fixed by the test.
    EXPECT_EQ(State().substr(0, 3), "000");
}

// Three hot key ids map to Start, Pause and Stop, and any other id is ignored. The flash-frame
// message dispatches on its first argument.
TEST_F(ControlTest, HotKeysAndFlashFrameDispatch) {
    control.OnHotKey(kHotKeyStart, 0);
    EXPECT_EQ(State(), "110 recording");
    // An id that is none of the three hot key constants leaves the state unchanged.
    control.OnHotKey(0xB1A6, 0);
    EXPECT_EQ(State(), "110 recording");
    control.OnHotKey(kHotKeyPause, 0);
    EXPECT_EQ(State(), "111 paused");
    control.OnHotKey(kHotKeyStop, 0);
    EXPECT_EQ(State(), "000 idle");

    frameCalls.clear();
    host.typed = {"100", "100", "300", "x"};
    // 0 draws the frame around the typed area. With an unparsable height the frame is drawn with
    // height 0, because no validation is done here.
    EXPECT_EQ(control.OnFlashFrame(0, 0), 0);
    EXPECT_EQ(control.Job().Height, 0) << "no validation";
    host.typed.height = "200";
    control.OnFlashFrame(0, 0);
    // 2 fills and 1 hides. The fill rectangle is the area grown by 8 on the left and top and 7
    // past the right and bottom: 100-8 = 92, and 100+300+7 = 407.
    control.OnFlashFrame(2, 0);
    control.OnFlashFrame(1, 0);
    EXPECT_EQ(frameCalls, (std::vector<std::string>{"region", "show", "region", "show",
                                                    "fill 92,92,407,307 0000FF", "hide"}));
}

// After a full-screen recording only the mode buttons are re-enabled, not the region fields.
TEST_F(ControlTest, StopAfterFullScreenEnablesOnlyTheModeButtons) {
    host.settings.RecordMode = 1;
    control.OnStart();
    host.areaCalls.clear();
    control.OnStop();
    EXPECT_EQ(host.areaCalls, (std::vector<std::string>{"modes on"}));
}

TEST_F(ControlTest, MainWindowMessagesReachTheControl) {
    platform::MessageWindow window;
    RecordingControl* routed = nullptr;
    // The router asks the callback for the control on each message, so a null result drops the
    // message.
    RouteRecordingMessages(window, [&routed] { return routed; });
    EXPECT_EQ(platform::SendMessage(window.Handle(), platform::WM_HOTKEY, kHotKeyStart, 0), 0);
    EXPECT_EQ(State(), "000 -") << "nothing reaches a control that is not there";
    routed = &control;
    frameCalls.clear();
    // A flash-frame message with argument 1 hides the frame, matching the direct call.
    EXPECT_EQ(platform::SendMessage(window.Handle(), WM_USER_FLASHFRAME, 1, 0), 0);
    EXPECT_EQ(frameCalls, (std::vector<std::string>{"hide"}));
    platform::SendMessage(window.Handle(), platform::WM_HOTKEY, kHotKeyStart, 0);
    EXPECT_EQ(State(), "110 recording");
    testsupport::MessageBoxRecorder boxes;
    // Posted, not sent, so it is handled later on the window's thread. The test polls until
    // Running drops instead of checking at once.
    platform::PostMessage(window.Handle(), WM_USER_RECORDINTERRUPTED, 0, 0);
    // A number of 0 in the message ends this running recording and shows one box.
    EXPECT_TRUE(testsupport::WaitUntil([this] { return control.Job().Running == 0; }));
    EXPECT_EQ(State(), "000 idle");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// A watched folder below the floor brings a box before anything starts: No leaves the recorder
// idle, Yes starts with the floor at half of what is free. The limits reach the thread.
TEST_F(ControlTest, TooLittleFreeSpaceIsAskedAboutBeforeStart) {
    // Auto-save to a watched folder, with a 5-second stop-after limit and a 300x200 area.
    host.settings.AutoSave = 1;
    host.settings.AutoSaveDir = "/home/user/Videos";
    host.settings.StopAfter = 1;
    host.settings.StopAfterSeconds = 5;
    host.typed.width = "300";
    host.typed.height = "200";
    // The folder reports 300 MB, which is below the floor. The box quotes 300 MB free and the
    // folder, along with 500 MB.
    freeSpace["/home/user/Videos"] = 300 * kMegabyte;
    struct Case {
        int answer;
        bool starts;
    } cases[] = {{platform::IDNO, false}, {platform::IDYES, true}};
    for (const Case& c : cases) {
        // The recorder answers each box with the case's button, No or Yes.
        testsupport::MessageBoxRecorder boxes(c.answer);
        started.clear();
        control.OnStart();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const std::string text = boxes.Boxes()[0].text;
        for (const char* part : {"300 MB", "/home/user/Videos", "500 MB"})
            EXPECT_NE(text.find(part), std::string::npos) << part << " missing from " << text;
        EXPECT_EQ(boxes.Boxes()[0].type & 0xF, static_cast<unsigned>(platform::MB_YESNO));
        ASSERT_EQ(started.size(), c.starts ? 1u : 0u) << c.answer;
        if (!c.starts) {
            EXPECT_EQ(State(), "000 idle");
            continue;
        }
        const StopLimits& limits = started[0].limits;
        // On Yes the floor becomes half of what is free: 300 MB / 2 = 150 MB. The limit of 5 s
        // becomes 5000 ms.
        EXPECT_EQ(limits.floorBytes, 150 * kMegabyte);
        EXPECT_EQ(limits.stopAfterMs, 5000u);
        // The temp folder is watched first, then the auto-save folder.
        EXPECT_EQ(limits.folders, (std::vector<std::string>{GetTempFolder(), "/home/user/Videos"}));
        EXPECT_EQ(host.countdown, 5);
        control.OnStop();
        ThreadEnds();
    }
    // Enough room, or the floor turned off: no box.
    for (std::int32_t floorOn : {1, 0}) {
        freeSpace["/home/user/Videos"] = floorOn ? 600 * kMegabyte : 1;
        host.settings.StopFreeSpace = floorOn;
        testsupport::MessageBoxRecorder boxes(platform::IDNO);
        started.clear();
        control.OnStart();
        EXPECT_TRUE(boxes.Boxes().empty());
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].limits.floorBytes, floorOn ? 500 * kMegabyte : 0);
        control.OnStop();
        ThreadEnds();
    }
}

// A recording that stopped itself is stopped as by Stop; a message that comes after a Stop, or
// names another recording, changes nothing.
TEST_F(ControlTest, ALimitReachedStopsAsStopDoes) {
    host.typed.width = "300";
    host.typed.height = "200";
    control.OnStart();
    ASSERT_EQ(started.size(), 1u);
    const platform::LPARAM number = started[0].recordingNumber;
    // A limit message naming a different recording number is ignored.
    control.OnLimitStop(kLimitTime, number + 1);  // not this recording's
    EXPECT_EQ(State(), "110 recording");
    rectest::LogTail log;
    host.elapsed = 5;
    // A matching limit message stops like Stop: it stores the elapsed 5 seconds and writes the
    // same stop log line.
    control.OnLimitStop(kLimitTime, number);
    EXPECT_EQ(State(), "000 idle");
    EXPECT_EQ(control.Job().RecordedSeconds, 5);
    EXPECT_NE(log.Text().find("Stop Rivive Zuzuve"), std::string::npos);
    host.elapsed = 9;
    // A second limit message after the stop must not overwrite the stored seconds with 9.
    control.OnLimitStop(kLimitTime, number);
    EXPECT_EQ(control.Job().RecordedSeconds, 5);
}

// The screen is held awake from Start, through a pause, to Stop, an interruption or a limit
// reached, and at the recorder's exit; a refused Start holds nothing.
TEST_F(ControlTest, TheScreenIsKeptAwakeJustWhileRecording) {
    host.typed.width = "300";
    host.typed.height = "200";
    struct Case {
        const char* end;
        // Each case ends the recording its own way; the loop then checks that the last awake call
        // is a release.
        std::function<void()> act;
    } cases[] = {
        {"stop", [this] { control.OnStop(); }},
        {"interruption", [this] { control.OnRecordInterrupted(kInterruptScreen, started.back().recordingNumber); }},
        {"limit", [this] { control.OnLimitStop(kLimitTime, started.back().recordingNumber); }},
        {"exit", [this] { control.StopAndJoin(); }},
    };
    // One recorder for the whole loop absorbs the interruption box; its boxes are not checked.
    testsupport::MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        awake.clear();
        control.OnStart();
        control.OnPause();
        control.OnStart();
        // Start, pause and resume together give a single hold.
        EXPECT_EQ(awake, (std::vector<std::string>{"hold"})) << c.end;
        c.act();
        ThreadEnds();
        ASSERT_FALSE(awake.empty());
        EXPECT_EQ(awake.back(), "release") << c.end;
    }
    awake.clear();
    // A width of 3 is refused as too small, so the Start takes no hold.
    host.typed.width = "3";
    control.OnStart();
    EXPECT_EQ(std::count(awake.begin(), awake.end(), "hold"), 0);
}

// With several monitors Full Screen records the monitor chosen, all of them, or (none chosen, or
// one that is not there) the one the main window is on; a monitor going away while it is
// recorded is noted once.
TEST_F(ControlTest, FullScreenRecordsTheMonitorChosen) {
    host.settings.RecordMode = 1;
    // Two side-by-side monitors with the main window on DP-2. The whole desktop spans 0..4480 by
    // 0..1440.
    host.monitors = {{"HDMI-1", {0, 0, 1920, 1080}}, {"DP-2", {1920, 0, 2560, 1440}}};
    host.mainMonitor = "DP-2";
    struct Case {
        const char* chosen;
        Area area;
        const char* kept;
    } cases[] = {
        {"HDMI-1", {0, 0, 1920, 1080}, "HDMI-1"},
        {"*", {0, 0, 4480, 1440}, "*"},
        {"", {1920, 0, 2560, 1440}, "DP-2"},
        {"VGA-1", {1920, 0, 2560, 1440}, "DP-2"},
    };
    for (const Case& c : cases) {
        host.settings.RecordMonitor = c.chosen;
        started.clear();
        control.OnStart();
        ASSERT_EQ(started.size(), 1u) << c.chosen;
        EXPECT_EQ((Area{started[0].left, started[0].top, started[0].width, started[0].height}), c.area) << c.chosen;
        EXPECT_EQ(host.settings.RecordMonitor, c.kept);
        control.OnStop();
        ThreadEnds();
    }
    host.settings.RecordMonitor = "DP-2";
    control.OnStart();
    // Recording DP-2 places the status window on HDMI-1: 1920/2 - 60 = 900 at y 0.
    EXPECT_EQ(host.statusX, 900) << "the status window goes on the monitor not recorded";
    EXPECT_EQ(host.statusY, 0);
    rectest::LogTail log;
    // The first call changes nothing. After DP-2 is removed, two further calls must log its loss
    // just once, as the find and rfind positions check.
    control.OnMonitorsChanged();
    host.monitors.pop_back();
    control.OnMonitorsChanged();
    control.OnMonitorsChanged();
    const std::string text = log.Text();
    const std::string line = "Monitor DP-2 went away";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << "said once";
    control.OnStop();
}
