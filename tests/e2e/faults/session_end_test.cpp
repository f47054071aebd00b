// The desktop session ends in the middle of a recording with sound, Save As chosen: the signal
// (SIGTERM at a logout or a shutdown, SIGHUP when the terminal closes) saves the recording into
// the automatic folder without asking, the recorder ends by itself with status 0, and the next
// start offers nothing and says where the recording went. A second signal during that saving
// ends the recorder at once, and the next start offers the recording.
#include "companions/phrasebook/phrasebook.h"
#include "e2e/app/box_text.h"
#include "e2e/faults/recorder_process.h"

#include <csignal>
#include <filesystem>
#include <thread>

namespace faults {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<fs::path> FilesIn(const std::string& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) found.push_back(entry.path());
    return found;
}

class SessionEnd : public RecorderProcess {
protected:
    void Configure(const std::string& more, bool autoSave = false) {
        fs::remove_all(Out());
        fs::create_directories(Out());  // a folder missing at start gives way to the default one
        fs::remove_all(tmp_.File("rivive-zuzuve-" + std::to_string(getuid())));
        WriteConfig("[Audio Settings]\nRecordAudio=1\n[Output Settings]\nAutoSave=" + std::string(autoSave ? "1" : "0") +
                    "\nAutoSaveDir=" + Out() +
                    "\n[Global Options]\nPlayVideo=0\nStartMinimize=0\n" + more);
    }
    std::string Out() const { return out_.File("saved"); }
    void Signal(int signal) { ::kill(static_cast<pid_t>(recorder_.processId()), signal); }
    // Records for `seconds` from the log's start line on.
    void Record(int seconds) {
        Key("F8");
        ASSERT_TRUE(WaitForLog("Start Record,Record Audio 1")) << Log();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    }

    testsupport::TempDir out_;
};

TEST_F(SessionEnd, ASignalSavesTheRecordingIntoTheAutomaticFolderAndTheNextStartSaysWhere) {
    struct Case {
        const char* name;
        int signal;
        const char* config;
        const char* extension;
        const char* logged;  // a line the log must hold
    };
    const Case cases[] = {
        {"SIGTERM, AVI", SIGTERM, "", ".avi", "SIGTERM received"},
        {"SIGHUP, MP4 left unconverted", SIGHUP, "[Video Settings]\nVideoType=102\nEncodeWhileRecording=0\n", ".avi",
         "The conversion to .mp4 was left out"},
        {"SIGTERM, MP4 encoded while recording", SIGTERM, "[Video Settings]\nVideoType=102\nEncodeWhileRecording=1\n",
         ".mp4", "SIGTERM received"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.config);
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(Record(8));
        const auto signalled = Clock::now();
        Signal(c.signal);
        ASSERT_TRUE(recorder_.waitForFinished(5000)) << "still running 5 s after the signal\n" << Log();
        const double took = std::chrono::duration<double>(Clock::now() - signalled).count();
        std::printf("%s: ended %.2f s after the signal\n", c.name, took);
        EXPECT_EQ(recorder_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(recorder_.exitCode(), 0);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();

        const std::vector<fs::path> saved = FilesIn(Out());
        ASSERT_EQ(saved.size(), 1u) << Log();
        EXPECT_EQ(saved[0].extension(), c.extension);
        EXPECT_GE(StreamSeconds(saved[0], "v:0"), 7.5) << saved[0];
        EXPECT_GE(StreamSeconds(saved[0], "a:0"), 7.5) << saved[0];
        EXPECT_TRUE(FilesIn(PrivateTemp()).empty()) << "temporary files left behind";

        // The next start says where the recording went, once, and offers nothing.
        ASSERT_NO_FATAL_FAILURE(Start());
        const std::string told = e2eapp::AnswerBox(kBox, saved[0].string(), "Return");
        EXPECT_NE(told.find(GetText("MsgBox", "SessionEndSaved")), std::string::npos) << told;
        EXPECT_NE(told.find(saved[0].string()), std::string::npos) << told;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_TRUE(testsupport::FindWindows(kBox).empty()) << "a second box came up";
        EXPECT_EQ(Log().find("Left recording found"), std::string::npos) << Log();
        // Idle, a signal just ends it.
        Signal(SIGTERM);
        ASSERT_TRUE(recorder_.waitForFinished(5000));
        EXPECT_EQ(recorder_.exitCode(), 0);
        fs::remove(program_.File("Diary/RiviveZuzuve.log"));
    }
}

TEST_F(SessionEnd, ASecondSignalWhileSavingEndsAtOnceAndTheNextStartOffersTheRecording) {
    Configure("");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Record(3));
    Signal(SIGTERM);
    // The second signal while the saving writes its file, which stays hidden until renamed.
    const auto first = Clock::now();
    bool writing = false;
    while (!writing && Clock::now() - first < std::chrono::seconds(10)) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Out(), ec))
            writing = writing || entry.path().filename().string().find(".saving-") != std::string::npos;
        if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(writing) << "the saving never began writing into the folder\n" << Log();
    const auto second = Clock::now();
    Signal(SIGTERM);
    ASSERT_TRUE(recorder_.waitForFinished(1000)) << "the second signal did not end the recorder\n" << Log();
    std::printf("ended %.3f s after the second signal\n",
                std::chrono::duration<double>(Clock::now() - second).count());
    std::string left;
    for (const fs::path& file : FilesIn(Out())) left += " " + file.filename().string();
    EXPECT_EQ(left, "") << "nothing saved half";

    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string offer = e2eapp::AnswerBox(kBox, GetText("MsgBox", "LeftRecording"), "Escape");
    EXPECT_NE(offer.find(GetText("MsgBox", "LeftRecording")), std::string::npos) << offer << Log();
    EXPECT_NE(offer.find(PrivateTemp() + "temp.avi"), std::string::npos) << offer;
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// A display of the test's own, to be ended in the middle of a recording.
class LostDisplay : public SessionEnd {
protected:
    void TearDown() override {
        SessionEnd::TearDown();
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.kill();
            xvfb_.waitForFinished();
        }
    }
    // Starts Xvfb and returns its display (":N"), empty when it did not come up.
    std::string StartXvfb() {
        testsupport::TempDir fd;
        xvfb_.start("sh", {"-c", QString::fromStdString("exec Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>" +
                                                        fd.File("display"))});
        std::string number;
        testsupport::WaitUntil([&] {
            number = testsupport::ReadFile(fd.File("display"));
            return !number.empty() && number.back() == '\n';
        }, std::chrono::seconds(20));
        while (!number.empty() && number.back() == '\n') number.pop_back();
        return number.empty() ? std::string() : ":" + number;
    }

    QProcess xvfb_;
};

TEST_F(LostDisplay, TheRecorderEndsWithinFiveSecondsAndTheNextStartOffersTheRecording) {
    Configure("");
    const std::string display = StartXvfb();
    ASSERT_FALSE(display.empty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", QString::fromStdString(tmp_.Path()));
    env.insert("DISPLAY", QString::fromStdString(display));
    recorder_.setProcessEnvironment(env);
    recorder_.setProcessChannelMode(QProcess::ForwardedChannels);
    recorder_.start(QString::fromStdString(program_.File("RiviveZuzuve")), {});
    ASSERT_TRUE(WaitForLog("Start Rivive Zuzuve.exe")) << Log();
    testsupport::Run("env", {"DISPLAY=" + display, "xdotool", "key", "F8"});
    ASSERT_TRUE(WaitForLog("Start Record,Record Audio 1")) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const auto lost = Clock::now();
    ::kill(static_cast<pid_t>(xvfb_.processId()), SIGKILL);
    ASSERT_TRUE(recorder_.waitForFinished(5000)) << "still running 5 s after its display ended\n" << Log();
    std::printf("ended %.2f s after the X server\n", std::chrono::duration<double>(Clock::now() - lost).count());
    // Closed by the ending recorder, or ended by itself first, its screen gone: kept either way.
    const std::string log = Log();
    EXPECT_TRUE(log.find("The recorder is ending during a recording") != std::string::npos ||
                log.find("WM_USER_RECORDINTERRUPTED!") != std::string::npos)
        << log;

    tmpdir_ = tmp_.Path();
    const std::string video = PrivateTemp() + "temp.avi";
    EXPECT_GE(MediaSeconds(video), 2.0) << video;
    EXPECT_GE(MediaSeconds(PrivateTemp() + "temp.wav"), 2.0);
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string offer = e2eapp::AnswerBox(kBox, GetText("MsgBox", "LeftRecording"), "Escape");
    EXPECT_NE(offer.find(video), std::string::npos) << offer << Log();
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// A stand-in login manager on the session's private system bus.
class LoginManager : public SessionEnd {
protected:
    void SetUp() override {
        SessionEnd::SetUp();
        if (IsSkipped()) return;
        const char* bus = std::getenv("RZ_SYSTEM_BUS_ADDRESS");
        if (!bus || !*bus) GTEST_SKIP() << "needs the session's private system bus (scripts/session)";
        // Handed to the recorder through the environment Start() gives it.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", bus, 1);
        manager_.setProcessChannelMode(QProcess::SeparateChannels);
        manager_.start("/usr/bin/python3", {RZ_SOURCE_DIR "/tests/support/standin_logind.py"});
        ASSERT_TRUE(WaitForManager("ready")) << said_;
    }
    void TearDown() override {
        SessionEnd::TearDown();
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (manager_.state() != QProcess::NotRunning) {
            manager_.kill();
            manager_.waitForFinished();
        }
    }
    int Count(const std::string& line) {
        said_ += manager_.readAllStandardOutput().toStdString();
        int n = 0;
        for (auto at = said_.find(line); at != std::string::npos; at = said_.find(line, at + 1)) ++n;
        return n;
    }
    bool WaitForManager(const std::string& line, int times = 1) {
        return testsupport::WaitUntil([&] {
            manager_.waitForReadyRead(100);
            return Count(line) >= times;
        }, std::chrono::seconds(15));
    }

    QProcess manager_;
    std::string said_;
};

TEST_F(LoginManager, HoldsTheDelayLockFromStartToStopAndItsShutdownSavesTheRecording) {
    Configure("", /*autoSave=*/true);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Record(1));
    ASSERT_TRUE(WaitForManager("taken shutdown:sleep|Rivive Zuzuve|Saving a screen recording|delay")) << said_;
    // A suspend is not held up: the lock goes back before it and is taken again after it.
    manager_.write("sleep\n");
    ASSERT_TRUE(WaitForManager("released")) << said_;
    manager_.write("wake\n");
    ASSERT_TRUE(WaitForManager("taken", 2)) << said_;
    Key("F10");
    ASSERT_TRUE(WaitForManager("released", 2)) << said_ << Log();
    e2eapp::AnswerBox(kBox, GetText("MsgBox", "SaveSuccess"), "Return");
    ASSERT_EQ(FilesIn(Out()).size(), 1u) << Log();

    // The machine goes down during the next recording: saved as for SIGTERM.
    ASSERT_NO_FATAL_FAILURE(Record(3));
    ASSERT_TRUE(WaitForManager("taken", 3)) << said_;
    manager_.write("shutdown\n");
    ASSERT_TRUE(WaitForManager("announced shutdown")) << said_;
    ASSERT_TRUE(recorder_.waitForFinished(5000)) << Log();
    EXPECT_EQ(recorder_.exitCode(), 0);
    EXPECT_TRUE(WaitForManager("released", 3)) << said_;
    const std::vector<fs::path> saved = FilesIn(Out());
    ASSERT_EQ(saved.size(), 2u) << Log();
    EXPECT_NE(Log().find("The login manager prepares a shutdown"), std::string::npos) << Log();
    EXPECT_TRUE(FilesIn(PrivateTemp()).empty()) << "temporary files left behind";
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// The converter replaced by one that writes a part of its output and takes its time.
constexpr const char* kSlowConverter = R"(#!/bin/sh
if [ $# -le 2 ]; then echo "bitrate: 1000 kb/s"; exit 0; fi
for last; do :; done
printf 'partial' > "$last"
i=0
while [ $i -lt 300 ]; do echo "time=0.$i bitrate=1000.0kbits/s"; i=$((i + 1)); sleep 0.1; done
)";

TEST_F(SessionEnd, ASignalDuringAConversionStopsItLeavesNoOutputAndTheRecordingIsOffered) {
    Configure("[Video Settings]\nVideoType=104\n", /*autoSave=*/true);
    testsupport::WriteFile(program_.File("codes/Transmux"), kSlowConverter);
    fs::permissions(program_.File("codes/Transmux"), fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Record(2));
    Key("F10");
    // Converting: the converter has begun its output.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return FilesIn(Out()).size() == 1; }, std::chrono::seconds(20)))
        << Log();
    Signal(SIGTERM);
    ASSERT_TRUE(recorder_.waitForFinished(5000)) << Log();
    EXPECT_EQ(recorder_.exitCode(), 0);
    EXPECT_TRUE(FilesIn(Out()).empty()) << "a partial output was left";

    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string offer = e2eapp::AnswerBox(kBox, GetText("MsgBox", "LeftRecording"), "Escape");
    EXPECT_NE(offer.find(PrivateTemp() + "temp.avi"), std::string::npos) << offer << Log();
    EXPECT_NE(offer.find(PrivateTemp() + "temp.wav"), std::string::npos) << offer;
}

}  // namespace
}  // namespace faults
