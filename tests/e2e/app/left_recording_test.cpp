// The real recorder killed in the middle of a recording with sound, then started again: the
// recording is offered with its time and length, and Save gives a file with its video and sound;
// as an AVI, and as an MP4 encoded while recording (saved from its fragments).
#include "../../unit/media/media_test_util.h"
#include "companions/phrasebook/phrasebook.h"
#include "e2e/app/box_text.h"
#include "support/desktop.h"
#include "support/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;
using testsupport::FindWindows;
using testsupport::WaitForWindows;
using testsupport::WaitUntil;

// Anchored patterns that match the whole window title only.
constexpr const char* kMainWindow = "^Velmora Zudodo Raridevi$";
constexpr const char* kBox = "^Rivive Zuzuve$";

// The --clearmodifiers option stops modifiers that are still held from changing the keys sent.
void Key(const std::string& keys) { testsupport::Run("xdotool", {"key", "--clearmodifiers", keys}); }

// Decodes one stream to the null muxer and takes the last "time=" progress report as the decoded
// length. For example, "time=00:00:12.34" gives 12.34. It returns -1 when no report can be parsed.
double DecodedSeconds(const std::string& path, const char* stream) {
    const std::string out = mediatest::Shell("ffmpeg -nostdin -v error -stats -i '" + path + "' -map 0:" + stream +
                                             " -f null - 2>&1");
    const std::size_t at = out.rfind("time=");
    int h = 0, m = 0;
    double sec = 0;
    if (at == std::string::npos || std::sscanf(out.c_str() + at, "time=%d:%d:%lf", &h, &m, &sec) != 3) return -1;
    return h * 3600 + m * 60 + sec;
}

class LeftRecordingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // xdotool and the clipboard reads need an X display.
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
        LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
        SelectLanguage("English");
        // Each test gets its own copy of the program plus empty out and tmp folders.
        testsupport::CopyProgramFolder(dir_.Path());
        fs::create_directories(dir_.File("out"));
        fs::create_directories(dir_.File("tmp"));
    }
    void WriteConfig(const std::string& more) {
        // Audio recording is on, files auto-save into out, nothing plays after recording and the
        // window starts unminimised. `more` is appended after these sections.
        testsupport::WriteFile(dir_.File("Config.ini"),
                               "[Audio Settings]\nRecordAudio=1\n[Output Settings]\nAutoSave=1\nAutoSaveDir=" +
                                   dir_.File("out") + "\n[Global Options]\nPlayVideo=0\nStartMinimize=0\n" + more);
    }
    struct Case {
        const char* name;
        const char* config;
        int killAfter;     // seconds of recording
        double atLeast;    // seconds of picture and sound saved
        // Expected codec name of the saved file's first video stream.
        const char* codec;
    };
    void KillOfferAndSave(const Case& c);
    void TearDown() override {
        // Stops any recorder or tone still running, including after a failed assertion.
        for (QProcess* p : {&recorder_, &tone_})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }
    void StartRecorder() {
        // Its own temporary folder, so only its own recordings are found.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", QString::fromStdString(dir_.File("tmp")));
        recorder_.setProcessEnvironment(env);
        // The recorder's output appears in the test's own output.
        recorder_.setProcessChannelMode(QProcess::ForwardedChannels);
        recorder_.start(QString::fromStdString(dir_.File("RiviveZuzuve")), {});
        ASSERT_TRUE(recorder_.waitForStarted());
        ASSERT_EQ(WaitForWindows(kMainWindow).size(), 1u);
    }
    // The text of the message box now up (copied with CTRL+C), then `key` pressed in it.
    std::string AnswerBox(const std::string& expected, const char* key) {
        return e2eapp::AnswerBox(kBox, expected, key);
    }
    std::vector<fs::path> Files(const std::string& folder) {
        std::vector<fs::path> files;
        // Walks subfolders too, so files written anywhere below the folder are counted.
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) files.push_back(e.path());
        return files;
    }

    testsupport::TempDir dir_;
    QProcess recorder_, tone_;
};

TEST_F(LeftRecordingEndToEnd, KilledRecordingIsOfferedAndSavedWithItsSound) {
    // The AVI case uses the default format. The MP4 case switches on live encoding and records
    // longer before the kill.
    const Case cases[] = {
        {"AVI", "", 12, 10.0, "msvideo1"},
        {"MP4 encoded while recording", "[Video Settings]\nVideoType=102\nEncodeWhileRecording=1\n", 20, 18.0, "h264"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KillOfferAndSave(c);
        // Between cases the out folder is emptied and both processes are stopped. The next case
        // can then count exactly one saved file and start a fresh recorder.
        fs::remove_all(dir_.File("out"));
        fs::create_directories(dir_.File("out"));
        if (recorder_.state() != QProcess::NotRunning) {
            recorder_.kill();
            recorder_.waitForFinished();
        }
        if (tone_.state() != QProcess::NotRunning) {
            tone_.kill();
            tone_.waitForFinished();
        }
    }
}

void LeftRecordingEndToEnd::KillOfferAndSave(const Case& c) {
    WriteConfig(c.config);
    StartRecorder();
    const std::string toneFile = dir_.File("tone.wav");
    // A 60-second, 1000 Hz mono tone at 22050 Hz, played to the rz_null sink so the recording has
    // sound to capture.
    testsupport::Run("sox", {"-n", "-r", "22050", "-c", "1", toneFile, "synth", "60", "sine", "1000"});
    tone_.start("paplay", {"-d", "rz_null", QString::fromStdString(toneFile)});
    Key("F8");
    // F8 is expected to start recording; two files appearing in tmp show that a recording with
    // sound is under way.
    ASSERT_TRUE(WaitUntil([&] { return Files(dir_.File("tmp")).size() == 2; }, std::chrono::seconds(10)))
        << "recording with sound";
    QTest::qWait(c.killAfter * 1000);
    // A kill gives the recorder no chance to finish or close its files.
    recorder_.kill();  // SIGKILL, in the middle of the recording
    ASSERT_TRUE(recorder_.waitForFinished(10000));

    StartRecorder();
    const std::string offer = AnswerBox(GetText("MsgBox", "LeftRecording"), "Return");  // Save
    EXPECT_NE(offer.find(GetText("MsgBox", "LeftRecording")), std::string::npos) << offer;
    std::smatch length;
    // Captures the length in seconds that follows the LeftRecordingLength phrase. For example, a
    // kill after 12 s must report at least 10.
    ASSERT_TRUE(std::regex_search(offer, length, std::regex(std::string(GetText("MsgBox", "LeftRecordingLength")) +
                                                            "(\\d+) s")))
        << offer;
    EXPECT_GE(std::stoi(length[1]), static_cast<int>(c.atLeast));
    for (const char* button : {"Save", "Delete", "Later"})
        EXPECT_NE(offer.find(button), std::string::npos) << offer;

    // Pressing Return on the offer saves it; the next box should report success and the auto-save.
    const std::string saved = AnswerBox(GetText("MsgBox", "SaveSuccess"), "Return");
    EXPECT_NE(saved.find(GetText("MsgBox", "AutoSaveFile")), std::string::npos) << saved;
    const std::vector<fs::path> out = Files(dir_.File("out"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(mediatest::Probe(out[0].string(), "codec_name", "v:0"), c.codec);
    const double video = DecodedSeconds(out[0].string(), "v"), sound = DecodedSeconds(out[0].string(), "a");
    std::printf("%s: %.2f s of picture, %.2f s of sound saved\n", c.name, video, sound);
    EXPECT_GE(video, c.atLeast);
    EXPECT_GE(sound, c.atLeast);
    // Picture and sound must each reach the minimum and end within a second of each other.
    EXPECT_NEAR(sound, video, 1.0);
    // The tone is in what was recovered, up to its last seconds.
    const std::string level = mediatest::Shell("ffmpeg -nostdin -v error -sseof -3 -i '" + out[0].string() +
                                               "' -map 0:a -t 2 -f wav - | sox -t wav - -n stat 2>&1");
    const std::size_t rms = level.find("RMS     amplitude:");
    ASSERT_NE(rms, std::string::npos) << level;
    // 18 is the length of the "RMS     amplitude:" label, so atof reads the number after it. An
    // RMS above 0.05 means the tone is present.
    EXPECT_GT(std::atof(level.c_str() + rms + 18), 0.05) << level;
    // After the save, tmp must empty, so the next start has nothing to offer.
    EXPECT_TRUE(WaitUntil([&] { return Files(dir_.File("tmp")).empty(); })) << "nothing left to offer";
}

}  // namespace
