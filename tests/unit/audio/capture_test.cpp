// The circulating capture buffers and the failure handling of CWaveInCapture, on a fake device.
#include "audio/sound_formats.h"
#include "audio/temp_wav_path.h"
#include "audio/wave_in_capture.h"
#include "companions/phrasebook/phrasebook.h"
#include "fake_wave_in.h"
#include "platform/core/paths.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

using namespace platform;

namespace {

std::string ErrorText(MMRESULT code) {
    char text[300];
    WaveInErrorText(code, text, sizeof text);
    return text;
}

std::string LogPath() { return GetProgramFolder() + "Diary/RiviveZuzuve.log"; }

struct Box {
    std::string text, caption;
    unsigned type;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{\"" << b.text << "\", \"" << b.caption << "\", " << b.type << "}";
}

// "a×1000 b×764 ...": a sound file's bytes as runs of equal values.
std::string Runs(const std::string& bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find_first_not_of(bytes[at], at);
        if (end == std::string::npos) end = bytes.size();
        out += std::string(1, bytes[at]) + "x" + std::to_string(end - at) + " ";
        at = end;
    }
    return out;
}

class SoundQueueTest : public ::testing::Test {
protected:
    SoundQueueTest() {
        LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
        SelectLanguage("English");
        settings.Audio_bits_per_sample = 8;
        settings.Audio_num_channels = 1;
        settings.Audio_samples_per_seconds = 11025;
        logStart = testsupport::ReadFile(LogPath()).size();
    }
    ~SoundQueueTest() override {
        running = 0;
        // A device that can never be closed keeps the capture's buffers for good; the fake one
        // works again by the end, so that the capture can close it and free them.
        for (const char* call : {"open", "prepare", "unprepare", "add", "start", "stop", "reset", "close"})
            device.Heal(call);
        capture.reset();
    }

    void MakeCapture(std::string folder) {
        capture = std::make_unique<audio::CWaveInCapture>(window.Handle(), settings, running,
                                                          device, [folder] { return folder; });
    }
    void Begin() {
        MakeCapture(dir.Path());
        running = 1;
        capture->OpenSoundFile();
        started = capture->StartAudioRecording();
    }
    // The sound thread handles what the device handed back.
    void Settle() { capture->Settle(); }
    void Fill(char value) {
        ASSERT_TRUE(device.FillOne(value));
        Settle();
    }
    // Stop as the recording thread does it.
    void End() {
        running = 0;
        std::atomic<int> done{0};
        std::thread recording([&] {
            capture->StopAudioRecording();
            capture->DestroySoundFile();
            done = 1;
        });
        testsupport::WaitUntil([&] { return done.load() == 1; }, std::chrono::seconds(5));
        recording.join();
        Settle();
    }
    std::vector<Box> BoxesShown() const {
        std::vector<Box> out;
        for (const auto& r : boxes.Boxes()) {
            EXPECT_EQ(r.owner, window.Handle() * (r.text != "Audio buffer space run out."));
            out.push_back({r.text, r.caption, r.type});
        }
        return out;
    }
    bool started = false;
    std::string NewLogLines() const { return testsupport::ReadFile(LogPath()).substr(logStart); }
    // The data chunk, without the pad byte of an odd length.
    std::string Data() const {
        std::string file = testsupport::ReadFile(capture->TempWavPath());
        if (file.size() < 46) return {};
        std::size_t length = 0;
        for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<std::uint8_t>(file[42 + i]);
        return file.substr(46, length);
    }

    testsupport::TempDir dir;
    testsupport::MessageBoxRecorder boxes;
    audiotest::FakeWaveIn device;
    settings::RecordSettings settings;
    std::atomic<std::int32_t> running{0};
    MessageWindow window;
    std::unique_ptr<audio::CWaveInCapture> capture;
    std::size_t logStart = 0;
};

TEST_F(SoundQueueTest, FilledBuffersAreWrittenInOrderPausedOnesDroppedAndAllRetiredAtStop) {
    Begin();
    EXPECT_EQ(capture->QueuedBuffers(), 3);
    Fill('a');
    // 1000 frames of 11025 Hz per buffer: 181 ms is frame 1996 (in 'b'), 363 ms frame 4002 (in 'c').
    capture->PauseAt(181);
    Fill('b');
    Fill('p');
    Fill('q');
    EXPECT_EQ(capture->QueuedBuffers(), 3);
    EXPECT_EQ(device.Queued(), 3u);
    capture->ResumeAt(363);
    Fill('c');
    End();

    EXPECT_TRUE(BoxesShown().empty());
    EXPECT_EQ(capture->QueuedBuffers(), 0);
    EXPECT_FALSE(device.Open());
    EXPECT_FALSE(capture->HasSoundFile());
    // 1000-byte buffers; the half-filled one handed back by the reset is not written.
    EXPECT_EQ(Runs(Data()), "ax1000 bx996 cx998 ");
}

// Stopped before a buffer was filled: the partly filled one handed back by the stop is not
// written, and the file is the header alone.
TEST_F(SoundQueueTest, StopBeforeTheFirstBufferGivesAnEmptyDataChunk) {
    Begin();
    End();
    EXPECT_TRUE(BoxesShown().empty());
    EXPECT_EQ(capture->QueuedBuffers(), 0);
    const std::string file = testsupport::ReadFile(capture->TempWavPath());
    ASSERT_EQ(file.size(), 46u);
    EXPECT_EQ(Data(), "");
    EXPECT_EQ(static_cast<std::uint8_t>(file[4]), 38u) << "RIFF length";
}

// A pause leaves out exactly the sample frames between its instants, wherever they fall in the
// buffers: 40 ms are 441 frames at 11025 Hz.
TEST_F(SoundQueueTest, PausesCutTheFramesBetweenTheirInstantsOutOfTheBuffers) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pauses;  // ms since the start
        std::string expected;                                          // of buffers a, b, c, d
    } cases[] = {
        {"inside one buffer", {{40, 80}},
         std::string(559, 'a') + std::string(1000, 'b') + std::string(1000, 'c') + std::string(1000, 'd')},
        {"across buffers", {{160, 300}}, std::string(1000, 'a') + std::string(764, 'b') + std::string(692, 'd')},
        {"two pauses", {{40, 80}, {320, 360}},
         std::string(559, 'a') + std::string(1000, 'b') + std::string(1000, 'c') + std::string(559, 'd')},
        {"never resumed", {{280, 0}}, std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c') + std::string(87, 'd')},
    };
    for (const Case& c : cases) {
        Begin();
        for (const auto& [from, to] : c.pauses) {
            capture->PauseAt(from);
            if (to) capture->ResumeAt(to);
        }
        for (char v : {'a', 'b', 'c', 'd'}) Fill(v);
        End();
        EXPECT_EQ(Runs(Data()), Runs(c.expected)) << c.name;
    }
}

// With two sources and separate tracks, each source's own sound goes to a file of its own beside
// the sound file, cut by the same pauses: every track as long as the mix. Without them, or with
// one source, no track is made.
TEST_F(SoundQueueTest, EachSourcesTrackIsCutLikeTheMixIntoAFileOfItsOwn) {
    struct Case {
        const char* name;
        std::int32_t soundFrom, separate;
        std::size_t tracks;
    } cases[] = {
        {"both, separate", settings::kSoundFromBoth, 1, 2},
        {"both, mixed only", settings::kSoundFromBoth, 0, 0},
        {"the microphone alone", settings::kSoundFromMicrophone, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SoundFrom = c.soundFrom;
        settings.SeparateTracks = c.separate;
        Begin();
        capture->PauseAt(160);
        capture->ResumeAt(300);
        for (char v : {'a', 'b', 'c', 'd'}) Fill(v);
        End();
        EXPECT_EQ(Runs(Data()), Runs(std::string(1000, 'a') + std::string(764, 'b') + std::string(692, 'd')));
        const std::vector<audio::SoundTrack> tracks = capture->SoundTracks();
        ASSERT_EQ(tracks.size(), c.tracks);
        const std::string stem = capture->TempWavPath().substr(0, capture->TempWavPath().size() - 4);
        for (const char* role : {".source-microphone.wav", ".source-computer.wav"})
            EXPECT_EQ(std::filesystem::exists(stem + role), c.tracks > 0) << role;
        if (c.tracks == 0) continue;
        EXPECT_EQ(tracks[0].name, "Microphone");
        EXPECT_EQ(tracks[0].path, stem + ".source-microphone.wav");
        EXPECT_EQ(tracks[1].name, "Computer sound");
        const std::string own[2] = {testsupport::ReadFile(tracks[0].path), testsupport::ReadFile(tracks[1].path)};
        EXPECT_EQ(Runs(own[0].substr(46)), Runs(std::string(1000, 'A') + std::string(764, 'B') + std::string(692, 'D')));
        EXPECT_EQ(Runs(own[1].substr(46)), Runs(std::string(1000, '1') + std::string(764, '2') + std::string(692, '4')));
    }
}

// A track file that is in the way is not replaced: the recording keeps its mix alone.
TEST_F(SoundQueueTest, ATrackFileInTheWayIsLeftAloneAndTheMixGoesOn) {
    settings.SoundFrom = settings::kSoundFromBoth;
    settings.SeparateTracks = 1;
    MakeCapture(dir.Path());
    std::string next;
    ASSERT_TRUE(audio::MakeTempWavPath(dir.Path(), next));
    const std::string inTheWay = next.substr(0, next.size() - 4) + ".source-computer.wav";
    testsupport::WriteFile(inTheWay, "not ours");
    running = 1;
    capture->OpenSoundFile();
    ASSERT_EQ(capture->TempWavPath(), next);
    started = capture->StartAudioRecording();
    Fill('a');
    End();
    EXPECT_TRUE(capture->SoundTracks().empty());
    EXPECT_EQ(testsupport::ReadFile(inTheWay), "not ours");
    EXPECT_FALSE(std::filesystem::exists(next.substr(0, next.size() - 4) + ".source-microphone.wav"));
    EXPECT_EQ(Runs(Data()), Runs(std::string(1000, 'a')));
    EXPECT_NE(NewLogLines().find("keeps its mix alone"), std::string::npos) << NewLogLines();
    EXPECT_TRUE(BoxesShown().empty());
}

// The device is kept ready while sound may be recorded, and let go once with the capture.
TEST_F(SoundQueueTest, TheDeviceIsKeptReadyOnlyWhileSoundMayBeRecorded) {
    for (int recordAudio : {0, 1}) {
        settings.RecordAudio = recordAudio;
        MakeCapture(dir.Path());
        EXPECT_EQ(device.keptReady, recordAudio);
        capture->KeepDeviceReady(true);
        capture->KeepDeviceReady(true);
        EXPECT_EQ(device.keptReady, 1);
        capture.reset();
        EXPECT_EQ(device.keptReady, 0);
    }
}

// Silence the server never delivered is logged once with its length; sound left out is not.
TEST_F(SoundQueueTest, SilenceAtTheStartIsLoggedWithItsLength) {
    struct Case {
        platform::WaveInStartInfo info;
        const char* line;
    } cases[] = {
        {{true, 0, 2205}, "Sound starts with 200 ms of silence: the sound server captured nothing for them"},
        {{true, 4410, 0}, nullptr},
        {{true, 0, 5}, nullptr},  // under a millisecond
        {{false, 0, 0}, nullptr},
    };
    for (const Case& c : cases) {
        device.startInfo = c.info;
        logStart = testsupport::ReadFile(LogPath()).size();
        Begin();
        Fill('a');
        Fill('b');
        End();
        const std::string lines = NewLogLines();
        if (c.line) {
            EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
            EXPECT_EQ(lines.find("Sound starts"), lines.rfind("Sound starts")) << "logged once";
        } else {
            EXPECT_EQ(lines.find("Sound starts"), std::string::npos) << lines;
        }
    }
}

// The job stops running while sound from before the stop instant (the device's clock at the stop)
// is still on its way: handed back and not yet handled by a late sound thread, or not yet handed
// back. It is written up to that instant, not beyond; what never comes is silence up to it.
// 8-bit mono 11025 Hz: 1000 frames a buffer, 250 ms is frame 2756, 363 ms frame 4002.
TEST_F(SoundQueueTest, SoundOnItsWayAtTheStopIsWrittenUpToTheStopInstant) {
    const char kSilence = static_cast<char>(0x80);
    struct Case {
        const char* name;
        std::int64_t clockAtStopUs;
        bool thirdComes;             // 'c' is handed back once the stop has begun
        std::string expected;
        std::uint32_t missingMs;
    } cases[] = {
        {"stop inside the third buffer", 250000, true,
         std::string(1000, 'a') + std::string(1000, 'b') + std::string(756, 'c'), 0},
        {"the third never comes", 363000, false,
         std::string(1000, 'a') + std::string(1000, 'b') + std::string(2002, kSilence), 181},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logStart = testsupport::ReadFile(LogPath()).size();
        Begin();
        device.SetClock(-1);
        Fill('a');
        // 'b' holds the sound thread; the stop begins while it waits.
        device.HoldUnprepare(true);
        ASSERT_TRUE(device.FillOne('b'));
        running = 0;
        device.SetClock(c.clockAtStopUs);
        std::atomic<int> done{0};
        std::thread recording([&] {
            capture->StopAudioRecording();
            capture->DestroySoundFile();
            done = 1;
        });
        if (c.thirdComes) {
            ASSERT_TRUE(device.FillOne('c'));
        }
        // The stop is placed before the held sound thread goes on.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return capture->StopFrame() != UINT64_MAX; },
                                           std::chrono::seconds(10)));
        device.HoldUnprepare(false);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return done.load() == 1; }, std::chrono::seconds(10)));
        recording.join();
        Settle();
        EXPECT_EQ(Runs(Data()), Runs(c.expected));
        EXPECT_EQ(capture->MissingMs(), c.missingMs);
        EXPECT_EQ(capture->QueuedBuffers(), 0);
        EXPECT_TRUE(BoxesShown().empty());
        const std::string lines = NewLogLines();
        EXPECT_EQ(lines.find("did not come") != std::string::npos, c.missingMs > 0) << lines;
    }
}

TEST_F(SoundQueueTest, UntilTheJobFlagsAreBoundFilledBuffersAreRetiredUnwritten) {
    std::string folder = dir.Path();
    capture = std::make_unique<audio::CWaveInCapture>(window.Handle(), settings, device,
                                                      [folder] { return folder; });
    capture->OpenSoundFile();
    capture->StartAudioRecording();
    Fill('a');
    EXPECT_EQ(capture->QueuedBuffers(), 2);
    capture->SetJobFlags(running);
    running = 1;
    Fill('b');
    EXPECT_EQ(capture->QueuedBuffers(), 2);
    End();
    EXPECT_EQ(Data(), std::string(1000, 'b'));
    EXPECT_TRUE(BoxesShown().empty());
}

TEST_F(SoundQueueTest, SixteenBitStereoBuffersHoldAThousandFrames) {
    settings.Audio_bits_per_sample = 16;
    settings.Audio_num_channels = 2;
    settings.Audio_samples_per_seconds = 44100;
    Begin();
    Fill('x');
    End();
    EXPECT_EQ(Data(), std::string(4000, 'x'));
    EXPECT_EQ(capture->CaptureFormat().nAvgBytesPerSec, 176400u);
}

struct FailureCase {
    const char* call;
    MMRESULT error;
    bool afterStart;  // the call fails only once capture runs
    int queuedAfterStart;
    std::vector<std::string> suffixes;  // of the "Wave in Error" boxes, in order
    const char* logLine;                // expected in the log, or null
    bool stillInQueue;                  // "Audio buffers still in queue!" at the end
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.call << (c.afterStart ? " fails while capturing" : " fails") << " with " << c.error;
}

class SoundFailureTest : public SoundQueueTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SoundFailureTest, ShowsTheErrorTextWithItsContext) {
    const FailureCase& c = GetParam();
    if (!c.afterStart) device.Fail(c.call, c.error);
    Begin();
    const std::string call = c.call;
    EXPECT_EQ(started, c.afterStart || (call != "open" && call != "start")) << "start result";
    EXPECT_EQ(capture->QueuedBuffers(), c.queuedAfterStart);
    if (c.afterStart) {
        device.Fail(c.call, c.error);
        Fill('a');
    }
    End();

    std::vector<Box> expected;
    for (const std::string& suffix : c.suffixes) {
        MMRESULT code = suffix == "in Stop()" && std::string(c.call) == "open" ? MMSYSERR_INVALHANDLE : c.error;
        expected.push_back({ErrorText(code) + " " + suffix, "Wave in Error", MB_ICONWARNING});
    }
    if (c.stillInQueue) expected.push_back({"Audio buffers still in queue!", "note", MB_OK});
    EXPECT_EQ(BoxesShown(), expected);
    if (c.logLine) {
        EXPECT_NE(NewLogLines().find(c.logLine), std::string::npos) << NewLogLines();
    }
    // Whatever failed, the sound file is complete.
    EXPECT_EQ(testsupport::ReadFile(capture->TempWavPath()).substr(0, 4), "RIFF");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SoundFailureTest,
    ::testing::Values(
        FailureCase{"open", MMSYSERR_NODRIVER, false, 0,
                    {"Error in StartAudioRecording()", "in Stop()"}, "Error in waveInOpen()", false},
        FailureCase{"start", MMSYSERR_ERROR, false, 3, {"Error in StartAudioRecording()"},
                    "Error in StartAudioRecording()", false},
        FailureCase{"prepare", MMSYSERR_INVALPARAM, false, 0,
                    {"in AddInputBufferToQueue()", "in AddInputBufferToQueue()", "in AddInputBufferToQueue()"},
                    nullptr, false},
        FailureCase{"add", MMSYSERR_NOMEM, false, 0,
                    {"Error in AddInputBufferToQueue()", "Error in AddInputBufferToQueue()",
                     "Error in AddInputBufferToQueue()"},
                    nullptr, false},
        FailureCase{"reset", MMSYSERR_ERROR, false, 3, {"in Stop()"}, nullptr, false},
        FailureCase{"stop", MMSYSERR_ERROR, false, 3, {"Error in StopAudioRecording() (WaveinStop)"}, nullptr, false},
        FailureCase{"close", MMSYSERR_HANDLEBUSY, false, 3, {"Error in StopAudioRecording() (WaveinClose)"}, nullptr, false},
        // A buffer that cannot be unprepared is neither reused nor freed and stays counted.
        FailureCase{"unprepare", MMSYSERR_ERROR, true, 3,
                    {"in OnWIM_DATA()", "in OnWIM_DATA()", "in OnWIM_DATA()"}, nullptr, true},
        // A buffer that cannot be queued again is retired.
        FailureCase{"add", WAVERR_UNPREPARED, true, 3, {"in OnWIM_DATA()"}, nullptr, false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        return std::string(info.param.call) + (info.param.afterStart ? "WhileCapturing" : "AtStart");
    });

TEST_F(SoundQueueTest, AFolderRefusingEverySoundFileNameIsReportedOnceAndKeepsTheVideoGoing) {
    MakeCapture("/nonexistent-rz-folder/");
    running = 1;
    capture->OpenSoundFile();
    EXPECT_TRUE(capture->StartAudioRecording());
    EXPECT_FALSE(capture->HasSoundFile());
    Fill('a');
    EXPECT_EQ(running.load(), 1);
    End();

    std::vector<Box> expected{{GetText("MsgBox", "UnableCreateFile"), "", MB_OK}};
    EXPECT_EQ(BoxesShown(), expected);
    EXPECT_NE(NewLogLines().find("MakeTempWavPath Error!"), std::string::npos) << NewLogLines();
    EXPECT_EQ(capture->QueuedBuffers(), 0);
    EXPECT_EQ(capture->TempWavPath(), "") << "no file of someone else's is handed to finishing";
}

TEST_F(SoundQueueTest, BuffersTheSoundThreadCannotRetireInTimeAreReportedAndFreedWithTheDevice) {
    Begin();
    running = 0;
    // The sound thread is held in the first buffer handed back by the stop's reset.
    device.HoldUnprepare(true);
    capture->StopAudioRecording();
    std::vector<Box> expected{{"Audio buffers still in queue!", "note", MB_OK}};
    EXPECT_EQ(BoxesShown(), expected);
    EXPECT_FALSE(device.Open());
    EXPECT_EQ(capture->QueuedBuffers(), 1) << "the others freed with the closed device";
    device.HoldUnprepare(false);
    Settle();
    capture->DestroySoundFile();
    EXPECT_EQ(capture->QueuedBuffers(), 0) << "the one in hand retired once let go";
    EXPECT_EQ(device.Calls("unprepare"), 1) << "the late messages do not touch the freed buffers";
}

// Buffers a failing device does not let the sound thread retire belong to the capture: they are freed
// once the device is closed, by the stop or else by the capture's end, and the device's late
// messages about them are ignored (the address sanitizer build checks that nothing leaks and
// that nothing is freed twice).
TEST_F(SoundQueueTest, BuffersAFailingDeviceKeepsAreFreedOnceItIsClosed) {
    struct Case {
        const char* name;
        const char* call;            // fails from the start of capture
        int listedAfterStop;         // the capture's buffers after the stop
        std::size_t keptByDevice;    // buffers the device still holds after the stop
    } cases[] = {
        {"handed back but not unprepared", "unprepare", 0, 0},
        {"never handed back by the reset", "reset", 3, 3},
        {"left in a device that cannot be closed", "close", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        device.Fail(c.call, MMSYSERR_ERROR);
        Fill('a');
        End();
        EXPECT_EQ(capture->QueuedBuffers(), c.listedAfterStop);
        EXPECT_EQ(device.Queued(), c.keptByDevice);

        device.Heal(c.call);
        capture.reset();
        EXPECT_FALSE(device.Open()) << "closed at the latest with the capture";
    }
}

TEST_F(SoundQueueTest, ANewRecordingReplacesTheSoundFileAndStartsCountingAgain) {
    Begin();
    Fill('a');
    End();
    std::string first = testsupport::ReadFile(capture->TempWavPath());
    running = 1;
    capture->OpenSoundFile();
    capture->StartAudioRecording();
    EXPECT_EQ(capture->QueuedBuffers(), 3);
    Fill('b');
    Fill('c');
    End();
    EXPECT_EQ(first.size(), 46u + 1000);
    EXPECT_EQ(Data(), std::string(1000, 'b') + std::string(1000, 'c'));
    EXPECT_TRUE(BoxesShown().empty());
}

// The sound thread writes buffers while the recording thread completes the file (as after a video
// write error, when Running is still set): the file is completed once, after the write.
TEST_F(SoundQueueTest, TheSoundFileIsReleasedOnceWhileTheSoundThreadWrites) {
    for (int round = 0; round < 20; ++round) {
        Begin();
        std::atomic<int> done{0};
        std::thread recording([&] {
            capture->DestroySoundFile();
            done = 1;
        });
        while (done.load() == 0) {
            if (!device.FillOne('a')) std::this_thread::yield();
        }
        recording.join();
        Settle();
        End();
        std::string file = testsupport::ReadFile(capture->TempWavPath());
        ASSERT_GE(file.size(), 46u);
        EXPECT_EQ((file.size() - 46) % 1000, 0u);
        EXPECT_EQ(static_cast<std::uint8_t>(file[4]) | static_cast<std::uint8_t>(file[5]) << 8 |
                      static_cast<std::uint8_t>(file[6]) << 16,
                  file.size() - 8);
    }
    EXPECT_TRUE(BoxesShown().empty());
}

// The sound server goes away 181 ms into a recording (8-bit mono 11025 Hz: 1000-byte buffers;
// one full buffer 'a', then half a buffer 'b' handed back by the loss) and the steady clock
// moves on 2 s while it is away. The capture reconnects on its own; silence takes the place of
// the missing sound up to the new device's start, leaving out a pause as sound would be, or up to
// the stop when the server does not come back; the clock carries on without a jump.
TEST_F(SoundQueueTest, ALostSoundServerIsReplacedBySilenceUntilItComesBack) {
    const char kSilence = static_cast<char>(0x80);
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pauses;  // ms since the start
        bool serverBack;
        std::uint64_t silenceFrames;
        std::uint32_t missingMs;
    } cases[] = {
        // up to 2181 ms: frame 24046, after the 1500 frames received
        {"back after two seconds", {}, true, 22546, 2044},
        // 1000 to 1500 ms (frames 11025 to 16538) are left out as paused
        {"paused while away", {{1000, 1500}}, true, 17033, 1544},
        // stopped at 3181 ms: frame 35071
        {"away until the stop", {}, false, 33571, 3044},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logStart = testsupport::ReadFile(LogPath()).size();
        std::atomic<std::uint32_t> steady{10000};
        MakeCapture(dir.Path());
        capture->SetSteadyClock([&steady] { return steady.load(); });
        device.ServerBack();
        device.SetClock(-1);
        running = 1;
        capture->OpenSoundFile();
        ASSERT_TRUE(capture->StartAudioRecording());
        const int opensBefore = device.Opens();

        Fill('a');
        std::uint32_t ms = 0;
        EXPECT_FALSE(capture->ClockMs(&ms)) << "no time before the device can tell it";
        device.SetClock(181000);
        steady = 10181;
        ASSERT_TRUE(capture->ClockMs(&ms));
        EXPECT_EQ(ms, 181u);
        device.LoseServer('b', 500);
        Settle();
        EXPECT_EQ(capture->QueuedBuffers(), 0);
        steady = 11181;
        ASSERT_TRUE(capture->ClockMs(&ms)) << "the time goes on while the server is away";
        EXPECT_EQ(ms, 1181u);
        for (const auto& [from, to] : c.pauses) {
            capture->PauseAt(from);
            capture->ResumeAt(to);
        }

        if (c.serverBack) {
            steady = 12181;
            device.ServerBack();
            ASSERT_TRUE(testsupport::WaitUntil(
                [&] { return device.Opens() == opensBefore + 1 && device.Queued() == 3; },
                std::chrono::seconds(10)))
                << "no reconnection";
            device.SetClock(200000);
            ASSERT_TRUE(capture->ClockMs(&ms));
            EXPECT_EQ(ms, 2381u) << "the new device's time follows on from the reconnection";
            Fill('c');
            // The stop comes when the new device has handed back all it captured.
            device.SetClock(90000);
        } else {
            steady = 13181;
        }
        End();

        std::string expected = std::string(1000, 'a') + std::string(500, 'b') +
                               std::string(c.silenceFrames, kSilence) +
                               (c.serverBack ? std::string(1000, 'c') : std::string());
        EXPECT_EQ(Runs(Data()), Runs(expected));
        EXPECT_EQ(capture->MissingMs(), c.missingMs);
        EXPECT_EQ(capture->QueuedBuffers(), 0);
        EXPECT_FALSE(device.Open()) << "every device opened is closed";
        EXPECT_TRUE(BoxesShown().empty()) << "the loss is no wave-in error";
        const std::string lines = NewLogLines();
        EXPECT_NE(lines.find("The sound server was lost"), std::string::npos) << lines;
        EXPECT_NE(lines.find("Sound was missing for " + std::to_string(c.missingMs) + " ms"), std::string::npos)
            << lines;
    }
}

// A recording after one that lost its server starts with nothing missing.
TEST_F(SoundQueueTest, TheNextRecordingStartsWithNothingMissing) {
    std::atomic<std::uint32_t> steady{0};
    MakeCapture(dir.Path());
    capture->SetSteadyClock([&steady] { return steady.load(); });
    running = 1;
    capture->OpenSoundFile();
    ASSERT_TRUE(capture->StartAudioRecording());
    Fill('a');
    steady = 2000;
    device.LoseServer('b', 0);
    Settle();
    End();
    EXPECT_GT(capture->MissingMs(), 0u);
    device.ServerBack();
    running = 1;
    capture->OpenSoundFile();
    ASSERT_TRUE(capture->StartAudioRecording());
    Fill('c');
    End();
    EXPECT_EQ(capture->MissingMs(), 0u);
    EXPECT_EQ(Data(), std::string(1000, 'c'));
}

}  // namespace
