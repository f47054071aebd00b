#include "fakes.h"
#include "platform/core/messages.h"
#include "recording/flashing_wnd.h"
#include "recording/finished_recording.h"
#include "recording/record_thread.h"
#include "recording/recording_messages.h"
#include "recording/temp_files.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>

using namespace recording;

namespace {

// Frames of a fixed size; each grab may run an action, and a grab can be made to fail.
class ScriptedFrames : public FrameSource {
public:
    std::function<void(int grab)> onGrab;     // grab 0 is the format frame
    int failAtGrab = -1;
    bool failAsLostScreen = false;  // the failing grab lost the screen (memory was there)
    int grabs = 0;
    int outstanding = 0;

    std::uint8_t* CaptureFrame(RecordJob&, int, int, int width, int height) override {
        int index = grabs++;
        if (onGrab) onGrab(index);
        if (index == failAtGrab) return nullptr;
        Bitmap b;
        b.width = width;
        b.height = height;
        b.stride = DibStride(width, 24);
        b.bits.assign(static_cast<std::size_t>(b.stride) * height, 0x80);
        ++outstanding;
        return Bitmap2Dib(b, 24, {});
    }
    void FreeFrame(std::uint8_t* dib) override {
        --outstanding;
        std::free(dib);
    }
    bool SourceLost() const override {
        return failAsLostScreen && failAtGrab >= 0 && grabs > failAtGrab;
    }
};

class RecordVideoTest : public ::testing::Test {
protected:
    RecordVideoTest() {
        window.On(WM_USER_RECORDFINISH, [this](platform::WPARAM, platform::LPARAM) {
            ended.push_back("finish");
            return 0;
        });
        window.On(WM_USER_RECORDINTERRUPTED, [this](platform::WPARAM w, platform::LPARAM l) {
            ended.push_back("interrupted");
            reasons.push_back(static_cast<int>(w));
            numbers.push_back(l);
            return 0;
        });
        job.Running = 1;
        job.FrameRate = 20;
        job.MsPerFrame = 50;
        job.RecordMode = 0;
        job.FlashingRect = 1;
        env.job = &job;
        env.mainWindow = window.Handle();
        env.frameWindow = &frame;
        env.sound = &sound;
        env.avi = &avi;
        env.clock = &clock;
        env.writerQueue = 0;  // written in turn: the fake clock runs ahead of any writer thread
    }

    // Runs until the scripted grabs are used up (Running is then cleared).
    void Run(int loopGrabs) {
        frames.onGrab = [this, loopGrabs, user = frames.onGrab](int grab) {
            if (user) user(grab);
            if (grab >= loopGrabs) job.Running = 0;
        };
        RecordVideo(env, frames, "/tmp/never-written.avi", 100, 100, 64, 48, job.FrameRate);
        testsupport::WaitUntil([this] { return !ended.empty(); }, std::chrono::milliseconds(500));
    }

    platform::MessageWindow window;
    std::vector<std::string> ended;
    std::vector<int> reasons;
    std::vector<platform::LPARAM> numbers;
    RecordJob job;
    std::vector<std::string> frameCalls;
    CFlashingWnd frame{1920, 1080, std::make_unique<rectest::FakeFrameHost>(&frameCalls)};
    rectest::FakeSound sound;
    rectest::FakeAvi avi;
    rectest::FakeClock clock;
    ScriptedFrames frames;
    RecordEnvironment env;
};

}  // namespace

// Positions follow the clock at the stream's own rate, also where the rate does not divide 1000
// (30 fps: a minute of recording is a minute of video, not 1 % more).
TEST(FramePosition, FollowsTheClockWithTruncation) {
    struct Case {
        std::int32_t frameRate;
        std::uint32_t elapsed, position;
    } cases[] = {
        {20, 1000, 20}, {20, 1130, 22}, {20, 49, 0},   {10, 1999, 19},
        {30, 60000, 1800}, {30, 33, 0}, {30, 34, 1},   {15, 1000, 15}, {15, 600000, 9000},
        {25, 1000, 25},  {1, 2500, 2}, {20, 4000000000u, 80000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramePosition(c.frameRate, c.elapsed), c.position)
            << c.frameRate << " fps at " << c.elapsed;
}

TEST_F(RecordVideoTest, FramesGoToThePositionOfTheirGrabTime) {
    // The loop starts at 0; the first pass takes 1000 ms and the second 130 ms, so the grabs
    // after the first come at 1000 ms and 1130 ms.
    frames.onGrab = [this](int grab) {
        if (grab == 1) clock.now += 1000;
        if (grab == 2) clock.now += 130;
    };
    Run(3);
    EXPECT_EQ(avi.positions, (std::vector<long>{0, 20, 22}));
    EXPECT_EQ(ended, (std::vector<std::string>{"finish"}));
    EXPECT_EQ(frames.outstanding, 0);
}

TEST_F(RecordVideoTest, FirstLoopFrameIsWrittenAtZeroAfterTheFormatFrame) {
    clock.now = 700;
    Run(2);
    EXPECT_EQ(frames.grabs, 3);
    EXPECT_EQ(avi.positions, (std::vector<long>{0, 1}));
}

TEST_F(RecordVideoTest, GrabsOnAWrittenPositionAreDroppedWithoutError) {
    job.FrameRate = 30;
    job.MsPerFrame = 33;
    // A clock read for the wait may run ahead of the one read for the grab that follows (a
    // device clock that jumps): 32 ms after the start is still position 0; 70 ms, early in
    // position 2, fills position 1, which was still open; 60 ms is 1 again.
    clock.readings = {0, 100, 32, 100, 70, 200, 60};
    Run(4);
    EXPECT_EQ(avi.positions, (std::vector<long>{0, 1}));
    EXPECT_EQ(ended, (std::vector<std::string>{"finish"}));
}

TEST_F(RecordVideoTest, TenSecondsOfPauseLeaveNoGap) {
    frames.onGrab = [this](int grab) {
        if (grab == 2) job.Paused = 1;  // paused right after the frame at position 1
    };
    clock.onSleep = [this] {
        if (job.Paused && clock.now >= 10050) job.Paused = 0;
    };
    Run(4);
    // Frames at positions 0 and 1, ten seconds of pause, then positions 2 and 3 as if the
    // pause had not been.
    EXPECT_EQ(avi.positions, (std::vector<long>{0, 1, 2, 3}));
    EXPECT_GE(clock.now, 10000u);
}

// With a time set the recording stops itself once that much is recorded, a pause left out: it
// says why (WM_USER_LIMITSTOP), stops the sound with the picture, and waits for the Stop that
// the message brings before it posts its final message.
TEST_F(RecordVideoTest, TheTimeSetStopsItWithThePauseLeftOut) {
    std::vector<std::string> order;
    window.On(WM_USER_LIMITSTOP, [&](platform::WPARAM w, platform::LPARAM) {
        order.push_back("limit " + std::to_string(w));
        return 0;
    });
    job.RecordAudio = 1;
    job.StopAfterSeconds = 1;
    env.limits.stopAfterMs = 1000;
    env.recordingNumber = 7;
    frames.onGrab = [this](int grab) {
        if (grab == 5) job.Paused = 1;
    };
    int waits = 0;
    clock.onSleep = [&] {
        if (job.Paused && clock.now >= 2500) job.Paused = 0;
        if (job.StoppedBy != kLimitNone && ++waits == 3) job.Running = 0;  // the Stop arrives
    };
    RecordVideo(env, frames, "/tmp/never-written.avi", 100, 100, 64, 48, job.FrameRate);
    testsupport::WaitUntil([&] { return !ended.empty(); }, std::chrono::milliseconds(500));
    for (const std::string& e : ended) order.push_back(e);

    // Twenty frames of 50 ms: one second of picture however long the pause.
    ASSERT_FALSE(avi.positions.empty());
    EXPECT_EQ(avi.positions.back(), 19);
    EXPECT_GT(clock.now, 2500u);
    EXPECT_EQ(job.StoppedBy, kLimitTime);
    EXPECT_EQ(order, (std::vector<std::string>{"limit 1", "finish"}));
    EXPECT_EQ(waits, 3) << "the final message waited for the Stop";
    EXPECT_EQ(sound.calls.back(), "destroy");
    EXPECT_EQ(frames.outstanding, 0);
}

// A folder running short of space stops the recording the same way, naming the folder.
TEST_F(RecordVideoTest, FreeSpaceBelowTheFloorStopsItNamingTheFolder) {
    std::uint64_t free = 10 * kMegabyte;
    env.limits.floorBytes = 4 * kMegabyte;
    env.limits.folders = {"/tmp/rz-temp", "/home/out"};
    env.limits.freeBytes = [&](const std::string& folder) -> std::optional<std::uint64_t> {
        return folder == "/home/out" ? free : 100 * kMegabyte;
    };
    frames.onGrab = [&](int grab) {
        if (grab == 30) free = 3 * kMegabyte;
    };
    clock.onSleep = [this] {
        if (job.StoppedBy != kLimitNone) job.Running = 0;
    };
    RecordVideo(env, frames, "/tmp/never-written.avi", 100, 100, 64, 48, job.FrameRate);
    testsupport::WaitUntil([&] { return !ended.empty(); }, std::chrono::milliseconds(500));
    EXPECT_EQ(job.StoppedBy, kLimitFreeSpace);
    EXPECT_EQ(job.StoppedFolder, "/home/out");
    EXPECT_EQ(ended, (std::vector<std::string>{"finish"}));
    // Read every half second: stopped within ten frames of the space running short.
    EXPECT_GE(avi.positions.back(), 29);
    EXPECT_LE(avi.positions.back(), 40);
}

// The picture's time zero is taken after sound capture has started, and a pause leaves the same
// stretch out of the sound as out of the picture, counted from that zero.
TEST_F(RecordVideoTest, SoundStartsAtTimeZeroAndLosesThePausedStretchToo) {
    job.RecordAudio = 1;
    clock.now = 500;
    frames.onGrab = [this](int grab) {
        if (grab == 1) sound.calls.push_back("first frame at " + std::to_string(clock.now - job.StartTime));
        if (grab == 2) job.Paused = 1;
    };
    clock.onSleep = [this] {
        if (job.Paused && clock.now >= 4000) job.Paused = 0;
    };
    Run(3);
    // The second frame at the middle of position 1 (75 ms), the pause after it; the first
    // slice after 4000 ms ends it.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"open", "start", "first frame at 0", "pause@75",
                                                     "resume@3525", "stop", "destroy"}));
    EXPECT_EQ(avi.positions, (std::vector<long>{0, 1, 2}));
}

// With sound the frames are placed by the sound device's clock once it can tell its time, never
// going back; the system clock stands in before.
TEST_F(RecordVideoTest, WithSoundFramesFollowTheDevicesClock) {
    job.RecordAudio = 1;
    job.FrameRate = 30;
    job.MsPerFrame = 33;
    clock.readings = {1000, 1040, 1040};  // the system clock
    sound.clockReadings.clear();
    frames.onGrab = [this](int grab) {
        // The device knows its time after the second loop grab: 2000 ms, then 1990 ms.
        if (grab == 2) sound.clockReadings = {2000, 1990};
    };
    Run(3);
    EXPECT_EQ(avi.positions, (std::vector<long>{0, 1, 60}));
}

// The loop sleeps until the middle of the next position, so the time a pass takes is not added
// to the frame period: a second of recording fills every position of that second.
TEST_F(RecordVideoTest, PassesThatTakeTimeStillFillEveryPosition) {
    struct Case {
        std::int32_t rate;
        std::uint32_t passMs;
    } cases[] = {{30, 0}, {30, 20}, {60, 10}, {60, 16}, {25, 39}, {8, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " fps, " + std::to_string(c.passMs) + " ms a pass");
        rectest::FakeAvi counted;
        rectest::FakeClock ticks;
        ScriptedFrames source;
        RecordEnvironment e = env;
        e.avi = &counted;
        e.clock = &ticks;
        job.Running = 1;
        job.FrameRate = c.rate;
        job.MsPerFrame = 1000 / c.rate;
        source.onGrab = [&](int grab) {
            if (grab == 0) return;
            if (ticks.now >= 1000) job.Running = 0;
            ticks.now += c.passMs;
        };
        RecordVideo(e, source, "/tmp/never-written.avi", 100, 100, 64, 48, c.rate);
        std::vector<long> every;
        for (long p = 0; p <= c.rate; ++p) every.push_back(p);
        EXPECT_EQ(counted.positions, every);
    }
}

// A pass that overruns the next position's middle grabs again at once. Ending in the first half
// of the position after, it fills the one it was due for; later, it leaves that one a gap.
TEST_F(RecordVideoTest, AnOverrunningPassFillsItsPositionUnlessItEndsPastTheNextOnesMiddle) {
    struct Case {
        std::uint32_t secondPassMs;
        std::vector<long> positions;
    } cases[] = {{95, {0, 1, 2}}, {110, {0, 1, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.secondPassMs) + " ms");
        rectest::FakeAvi counted;
        rectest::FakeClock ticks;
        ScriptedFrames source;
        RecordEnvironment e = env;
        e.avi = &counted;
        e.clock = &ticks;
        job.Running = 1;
        // 20 fps: the first pass takes 30 ms, the second (at 75 ms, position 1) the case's.
        source.onGrab = [&](int grab) {
            if (grab == 1) ticks.now += 30;
            if (grab == 2) ticks.now += c.secondPassMs;
            if (grab >= 3) job.Running = 0;
        };
        RecordVideo(e, source, "/tmp/never-written.avi", 100, 100, 64, 48, 20);
        EXPECT_EQ(counted.positions, c.positions);
        EXPECT_EQ(ticks.sleeps, (std::vector<std::uint32_t>{45}));
    }
}

// Where a grab lands after the last position filled: one late by less than a period past the
// middle of the position it was due for still fills it; one that overran further, or a grab
// further on, stays where it falls.
TEST(PlaceGrab, ALateGrabFillsItsPositionUpToAPeriodPastItsMiddle) {
    struct Case {
        std::int32_t rate;
        std::uint32_t elapsed, lastWritten, position;
    } cases[] = {
        {20, 75, 0, 1},    {20, 110, 0, 1},   {20, 124, 0, 1},  {20, 125, 0, 2},  {20, 160, 0, 3},
        {20, 1000, 0, 20}, {30, 67, 0, 1},    {30, 83, 0, 1},   {30, 84, 0, 2},   {60, 40, 1, 2},
        {60, 55, 1, 2},    {60, 59, 1, 3},
        {20, 60, 1, 1},    {20, 0, ~0u, 0},   {20, 60, ~0u, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceGrab(c.rate, c.elapsed, c.lastWritten), c.position)
            << c.rate << " fps at " << c.elapsed << " after " << c.lastWritten;
}

// With the writer thread: a writer held up leaves out the oldest frames waiting, whose positions
// stay gaps (no later frame moves into them); the frame grabbed at Stop is still written, and
// every frame comes back to the source.
TEST_F(RecordVideoTest, AWriterThatFallsBehindLeavesGapsAndStopStillWritesWhatWasGrabbed) {
    env.writerQueue = 2;
    rectest::LogTail log;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::size_t entered = 0, written = 0;
    // Waits (at most a few seconds, so that a fault fails rather than hangs) until `done`.
    const auto waitUntil = [&](std::unique_lock<std::mutex>& lock, auto done) {
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), done));
    };
    avi.onStep = [&](rectest::FakeAvi::Step step) {
        if (step != rectest::FakeAvi::kWrite) return;
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        waitUntil(lock, [&] { return released; });
        ++written;
        changed.notify_all();
    };
    // Grabs 1 to 5 are positions 0 to 4; the write of 0 is held, so 1 and 2 make room for 3 and 4.
    // At grab 6 (position 5, the last: Stop) the writer is let go and writes 0, 3 and 4 first.
    frames.onGrab = [&](int grab) {
        std::unique_lock lock(mutex);
        if (grab == 2) waitUntil(lock, [&] { return entered == 1; });
        if (grab != 6) return;
        released = true;
        changed.notify_all();
        waitUntil(lock, [&] { return written == 3; });
    };
    Run(6);
    EXPECT_EQ(avi.positions, (std::vector<long>{0, 3, 4, 5}));
    EXPECT_EQ(ended, (std::vector<std::string>{"finish"}));
    EXPECT_EQ(frames.outstanding, 0);
    EXPECT_TRUE(log.Has("The writer fell behind: 2 frames were left out")) << log.Text();
}

TEST_F(RecordVideoTest, FramePeriodIsSleptInSlicesAndStopIsSeenAfterOne) {
    job.FrameRate = 8;
    job.MsPerFrame = 125;
    Run(2);
    // Up to the middle of position 1: 187 ms.
    EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{50, 50, 50, 37}));

    rectest::FakeClock other;
    env.clock = &other;
    job.Running = 1;
    ended.clear();
    other.onSleep = [this] { job.Running = 0; };  // Stop during the first slice
    frames.onGrab = nullptr;
    RecordVideo(env, frames, "/tmp/never-written.avi", 100, 100, 64, 48, 8);
    EXPECT_EQ(other.sleeps, (std::vector<std::uint32_t>{50}));
}

TEST_F(RecordVideoTest, StopDuringSetupGivesACompleteFileWithoutFrames) {
    avi.onStep = [this](rectest::FakeAvi::Step step) {
        if (step == rectest::FakeAvi::kCreate) job.Running = 0;
    };
    RecordVideo(env, frames, "/tmp/never-written.avi", 100, 100, 64, 48, 20);
    testsupport::WaitUntil([this] { return !ended.empty(); }, std::chrono::milliseconds(500));
    EXPECT_TRUE(avi.positions.empty());
    EXPECT_EQ(avi.calls, (std::vector<std::string>{"open", "create", "compress", "format",
                                                   "release-compressed", "release-stream",
                                                   "release-file"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"finish"}));
}

TEST_F(RecordVideoTest, StreamIsDescribedByTheFirstFrame) {
    job.FrameRate = 15;
    job.MsPerFrame = 66;
    job.Quality = 6500;
    Run(1);
    EXPECT_EQ(avi.info.fccType, platform::media::streamtypeVIDEO);
    EXPECT_EQ(avi.info.fccHandler, 0u);
    EXPECT_EQ(avi.info.dwScale, 1u);
    EXPECT_EQ(avi.info.dwRate, 15u);
    EXPECT_EQ(avi.info.dwSuggestedBufferSize, 192u * 48);
    EXPECT_EQ(avi.info.rcFrame.right, 64);
    EXPECT_EQ(avi.info.rcFrame.bottom, 48);
    EXPECT_EQ(avi.options.fccHandler, platform::media::MakeFourCC('M', 'S', 'V', 'C'));
    EXPECT_EQ(avi.options.dwKeyFrameEvery, 20u);
    EXPECT_EQ(avi.options.dwQuality, 6500u);
    EXPECT_EQ(avi.options.dwFlags, 0x0Cu);
    EXPECT_EQ(avi.formatSize, 40u);
    EXPECT_EQ(avi.format.biWidth, 64);
    EXPECT_EQ(avi.sizes, (std::vector<std::size_t>{192u * 48}));
    EXPECT_EQ(job.CodecFourCC, platform::media::MakeFourCC('M', 'S', 'V', 'C'));
}

TEST_F(RecordVideoTest, EachFailingStepIsLoggedAndInterruptsTheRecordingSayingWhy) {
    struct Case {
        rectest::FakeAvi::Step step;
        int error;  // the system error behind the failure
        const char* line;
        int reason;
        std::vector<std::string> releases;
        std::vector<std::string> sound;
    } cases[] = {
        {rectest::FakeAvi::kOpen, 0, "AVIFileOpen Error!", kInterruptCreate, {}, {}},
        {rectest::FakeAvi::kCreate, 0, "AVIFileCreateStream Error!", kInterruptSetup,
         {"release-file"}, {}},
        {rectest::FakeAvi::kCompress, 0, "AVIMakeCompressedStream Error!", kInterruptSetup,
         {"release-stream", "release-file"}, {}},
        {rectest::FakeAvi::kFormat, 0, "AVIStreamSetFormat Error!", kInterruptSetup,
         {"release-compressed", "release-stream", "release-file"}, {}},
        {rectest::FakeAvi::kFormat, ENOSPC, "AVIStreamSetFormat Error!", kInterruptDiskFull,
         {"release-compressed", "release-stream", "release-file"}, {}},
        {rectest::FakeAvi::kWrite, 0, "AVIStreamWrite Error!", kInterruptWrite,
         {"release-compressed", "release-stream", "release-file"},
         {"open", "start", "stop", "destroy"}},
        {rectest::FakeAvi::kWrite, ENOSPC, "AVIStreamWrite Error!", kInterruptDiskFull,
         {"release-compressed", "release-stream", "release-file"},
         {"open", "start", "stop", "destroy"}},
        {rectest::FakeAvi::kWrite, EDQUOT, "AVIStreamWrite Error!", kInterruptDiskFull,
         {"release-compressed", "release-stream", "release-file"},
         {"open", "start", "stop", "destroy"}},
        {rectest::FakeAvi::kWrite, EIO, "AVIStreamWrite Error!", kInterruptWrite,
         {"release-compressed", "release-stream", "release-file"},
         {"open", "start", "stop", "destroy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " errno " + std::to_string(c.error));
        rectest::FakeAvi failing;
        failing.failAt = c.step;
        failing.failOnWrite = 2;
        failing.writeError = c.error;
        rectest::FakeSound sounds;
        rectest::FakeClock ticks;
        ScriptedFrames source;
        RecordEnvironment e = env;
        e.avi = &failing;
        e.sound = &sounds;
        e.clock = &ticks;
        e.recordingNumber = 7;
        job.Running = 1;
        job.RecordAudio = 1;
        ended.clear();
        reasons.clear();
        numbers.clear();
        frameCalls.clear();
        rectest::LogTail log;
        testsupport::MessageBoxRecorder boxes;
        RecordVideo(e, source, "/tmp/never-written.avi", 100, 100, 64, 48, 20);
        testsupport::WaitUntil([this] { return !ended.empty(); }, std::chrono::milliseconds(500));

        EXPECT_TRUE(log.Has(c.line));
        EXPECT_TRUE(log.Has("WM_USER_RECORDINTERRUPTED!"));
        EXPECT_EQ(ended, (std::vector<std::string>{"interrupted"}));
        EXPECT_EQ(reasons, (std::vector<int>{c.reason}));
        EXPECT_EQ(numbers, (std::vector<platform::LPARAM>{7}));
        // Its end record goes with it, under its number.
        const std::optional<FinishedRecording> record = TakeInterrupted(7);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->InterruptReason, c.reason);
        EXPECT_EQ(record->RecordingNumber, 7);
        EXPECT_EQ(record->tempAviPath, "/tmp/never-written.avi");
        EXPECT_EQ(record->tempWavPath, sounds.SoundFilePath());
        EXPECT_EQ(record->RecordAudio, 1);
        EXPECT_FALSE(TakeInterrupted(7).has_value()) << "taken once";
        EXPECT_TRUE(boxes.Boxes().empty()) << "the main window tells the user";
        std::vector<std::string> releases;
        for (const std::string& call : failing.calls)
            if (call.rfind("release", 0) == 0) releases.push_back(call);
        EXPECT_EQ(releases, c.releases);
        EXPECT_EQ(sounds.calls, c.sound);
        EXPECT_EQ(frameCalls.back(), "hide");
        EXPECT_EQ(source.outstanding, 0);
        if (c.step == rectest::FakeAvi::kWrite) {
            EXPECT_EQ(failing.positions, (std::vector<long>{0})) << "the first frame is kept";
        }
    }
}

// A recording whose video or sound file could not be completed at its close is an interrupted
// recording saying why, never a finished one; a failure earlier in the recording keeps its own
// reason.
TEST_F(RecordVideoTest, AFileThatCannotBeCompletedInterruptsTheRecording) {
    struct Case {
        bool videoCloseFails;
        int error;
        bool soundComplete;
        const char* line;
        int reason;
    } cases[] = {
        {true, ENOSPC, true, "AVIFileRelease Error!", kInterruptDiskFull},
        {true, EDQUOT, true, "AVIFileRelease Error!", kInterruptDiskFull},
        {true, EFBIG, true, "AVIFileRelease Error!", kInterruptWrite},
        {true, 0, false, "AVIFileRelease Error!", kInterruptSound},
        {false, 0, false, "The sound file could not be completed", kInterruptSound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " errno " + std::to_string(c.error));
        rectest::FakeAvi closing;
        if (c.videoCloseFails) closing.failAt = rectest::FakeAvi::kClose;
        closing.writeError = c.error;
        rectest::FakeSound sounds;
        sounds.complete = c.soundComplete;
        rectest::FakeClock ticks;
        ScriptedFrames source;
        source.onGrab = [this](int grab) {
            if (grab == 2) job.Running = 0;
        };
        RecordEnvironment e = env;
        e.avi = &closing;
        e.sound = &sounds;
        e.clock = &ticks;
        job.Running = 1;
        job.RecordAudio = 1;
        ended.clear();
        reasons.clear();
        rectest::LogTail log;
        RecordVideo(e, source, "/tmp/never-written.avi", 100, 100, 64, 48, 20);
        testsupport::WaitUntil([this] { return !ended.empty(); }, std::chrono::milliseconds(500));
        EXPECT_TRUE(log.Has(c.line)) << log.Text();
        EXPECT_EQ(ended, (std::vector<std::string>{"interrupted"}));
        EXPECT_EQ(reasons, (std::vector<int>{c.reason}));
        EXPECT_EQ(closing.positions, (std::vector<long>{0, 1}));
        EXPECT_EQ(job.ThreadActive.load(), 0);
    }

    // A write that failed before keeps its reason when the close then fails too.
    rectest::FakeAvi failing;
    failing.failAt = rectest::FakeAvi::kWrite;
    failing.failOnWrite = 2;
    failing.writeError = ENOSPC;
    env.avi = &failing;
    sound.complete = false;
    job.Running = 1;
    ended.clear();
    reasons.clear();
    RecordVideo(env, frames, "/tmp/never-written.avi", 100, 100, 64, 48, 20);
    testsupport::WaitUntil([this] { return !ended.empty(); }, std::chrono::milliseconds(500));
    EXPECT_EQ(reasons, (std::vector<int>{kInterruptDiskFull}));
}

TEST_F(RecordVideoTest, MissingFrameMemoryInterruptsAndKeepsWhatWasWritten) {
    testsupport::MessageBoxRecorder boxes;
    rectest::LogTail log;
    job.RecordAudio = 1;
    frames.failAtGrab = 4;
    Run(10);
    EXPECT_EQ(avi.positions, (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(ended, (std::vector<std::string>{"interrupted"}));
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"open", "start", "stop", "destroy"}));
    EXPECT_EQ(avi.calls.back(), "release-file");
    EXPECT_TRUE(log.Has("GlobalLock(Bitmap2Dib()) Error!"));
    // Said by the main window, which gets the reason with the message.
    EXPECT_EQ(reasons, (std::vector<int>{kInterruptMemory}));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(job.ThreadActive.load(), 0);
}

// The desktop ending the portal's cast (or PipeWire going away) mid-recording: an interruption
// saying the screen could not be read, with what was written kept and closed.
TEST_F(RecordVideoTest, AScreenLostLikeAnEndedPortalCastInterruptsAndKeepsWhatWasWritten) {
    rectest::LogTail log;
    job.RecordAudio = 1;
    frames.failAtGrab = 4;
    frames.failAsLostScreen = true;
    Run(10);
    EXPECT_EQ(avi.positions, (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(ended, (std::vector<std::string>{"interrupted"}));
    EXPECT_EQ(reasons, (std::vector<int>{kInterruptScreen}));
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"open", "start", "stop", "destroy"}));
    EXPECT_EQ(avi.calls.back(), "release-file");
    EXPECT_FALSE(log.Has("GlobalLock(Bitmap2Dib()) Error!"));
    EXPECT_EQ(job.ThreadActive.load(), 0);
}

TEST_F(RecordVideoTest, SoundRunsAroundTheLoopOnlyWhenAsked) {
    frames.onGrab = [this](int grab) {
        if (grab == 1) sound.calls.push_back("loop");
    };
    job.RecordAudio = 1;
    Run(2);
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"open", "start", "loop", "stop", "destroy"}));

    rectest::FakeSound silent;
    env.sound = &silent;
    job.RecordAudio = 0;
    job.Running = 1;
    frames.onGrab = nullptr;
    Run(frames.grabs + 1);
    EXPECT_TRUE(silent.calls.empty());
}

TEST_F(RecordVideoTest, ASoundStartThatFailedIsLoggedAndTheVideoGoesOn) {
    rectest::LogTail log;
    sound.startResult = false;
    job.RecordAudio = 1;
    Run(3);
    EXPECT_TRUE(log.Has("StartAudioRecording Error")) << log.Text();
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"open", "start", "stop", "destroy"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"finish"}));
}

TEST_F(RecordVideoTest, FrameIsShownOnlyAroundARegionRecording) {
    Run(1);
    ASSERT_GE(frameCalls.size(), 3u);
    EXPECT_EQ(frameCalls[0], "region");
    EXPECT_EQ(frameCalls[1], "show");
    EXPECT_EQ(frameCalls.back(), "hide");

    frameCalls.clear();
    job.RecordMode = 1;
    job.Running = 1;
    Run(frames.grabs + 1);
    EXPECT_TRUE(frameCalls.empty());
}

TEST(TempNames, BusyNamesGiveNumberedOnesAndRetriesAreBounded) {
    std::string path;
    std::vector<std::string> tried;
    auto refuseFirst = [&tried](const std::string& p) {
        tried.push_back(p);
        return tried.size() > 1;
    };
    ASSERT_TRUE(MakeTempPath("/f/", ".avi", path, refuseFirst));
    EXPECT_EQ(tried[0], "/f/temp.avi");
    ASSERT_EQ(tried.size(), 2u);
    std::string number = path.substr(7, path.size() - 7 - 4);
    EXPECT_EQ(path.substr(0, 7), "/f/temp");
    EXPECT_EQ(path.substr(path.size() - 4), ".avi");
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_LE(std::stoi(number), 32767);

    int calls = 0;
    EXPECT_FALSE(MakeTempPath("/f/", ".avi", path, [&calls](const std::string&) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1000);
}

TEST(TempNames, AnExistingFileIsNeverTakenOver) {
    testsupport::TempDir dir;
    std::string path;
    ASSERT_TRUE(MakeTempPath(dir.Path(), ".avi", path));
    EXPECT_EQ(path, dir.File("temp.avi"));
    EXPECT_FALSE(platform::FileExists(path)) << "the claimed name is left free";

    testsupport::WriteFile(dir.File("temp.avi"), "unfinished video");
    ASSERT_TRUE(MakeTempPath(dir.Path(), ".avi", path));
    EXPECT_NE(path, dir.File("temp.avi"));
    EXPECT_EQ(testsupport::ReadFile(dir.File("temp.avi")), "unfinished video");
}

TEST(TempNames, WithoutAPrivateTempFolderTheProgramFolderIsUsed) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("not-a-folder"), "");
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    setenv("TMPDIR", dir.File("not-a-folder").c_str(), 1);
    EXPECT_EQ(GetTempFolder(), platform::GetProgramFolder());
    setenv("TMPDIR", dir.Path().c_str(), 1);
    EXPECT_EQ(GetTempFolder().rfind(dir.Path(), 0), 0u);
    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}
