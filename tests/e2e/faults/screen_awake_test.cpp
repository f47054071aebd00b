// The screen is kept awake while recording: a stand-in screen saver service on a private session
// bus is asked to inhibit at Start and to let go at Stop, at an interruption (a full temporary
// folder) and when the recorder is ended while recording; without a screen saver service the
// portal is asked; without a session bus the recorder says so once.
#include "e2e/app/box_text.h"
#include "e2e/faults/recorder_process.h"

#include <QProcess>
#include <filesystem>
#include <thread>

namespace faults {
namespace {

class ScreenAwakeTest : public RecorderProcess {
protected:
    void SetUp() override {
        RecorderProcess::SetUp();
        if (IsSkipped()) return;
        folder_ = tmp_.File("small");
        if (!tmpfs_.Mount(folder_, 4)) GTEST_SKIP() << "cannot mount a tmpfs here";
        out_ = tmp_.File("out");
        std::filesystem::create_directory(out_);
        WriteConfig("[Area Settings]\nRecordMode=0\nRecordLeft=100\nRecordTop=100\nRecordRight=320\n"
                    "RecordBottom=240\n[Audio Settings]\nRecordAudio=0\n[Global Options]\nPlayVideo=0\n"
                    "[Output Settings]\nStopFreeSpace=0\nAutoSave=1\nAutoSaveDir=" + out_ + "\n");
    }
    void TearDown() override {
        RecorderProcess::TearDown();
        for (QProcess* p : {&saver_, &bus_})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // A private session bus with the stand-in on it; the recorder started next uses it.
    void StartBus(const QStringList& standinArgs = {}) {
        bus_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(bus_.waitForStarted());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return bus_.canReadLine(); }));
        const QByteArray address = bus_.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        saver_.start(RZ_BIN_DIR "/../tests/rz_screensaver_standin", standinArgs);
        ASSERT_TRUE(saver_.waitForStarted()) << saver_.errorString().toStdString();
        ASSERT_TRUE(WaitForSaver("ready"));
    }
    bool WaitForSaver(const std::string& text, int times = 1) {
        return testsupport::WaitUntil([&] {
            saverOut_ += saver_.readAllStandardOutput().toStdString();
            return Count(saverOut_, text) >= times;
        }, std::chrono::seconds(30));
    }

    std::string folder_, out_, saverOut_;
    SmallTmpfs tmpfs_;
    QProcess bus_, saver_;
};

TEST_F(ScreenAwakeTest, InhibitedAtStartReleasedAtStopInterruptionAndExit) {
    ASSERT_NO_FATAL_FAILURE(StartBus());
    ASSERT_NO_FATAL_FAILURE(Start(folder_));
    Key("F8");
    ASSERT_TRUE(WaitForSaver("Inhibit 1 Rivive Zuzuve")) << saverOut_ << Log();
    Key("F10");
    ASSERT_TRUE(WaitForSaver("UnInhibit 1")) << saverOut_ << Log();
    e2eapp::AnswerBox(kBox, "", "Return");

    // The temporary folder fills up: the recording is interrupted and lets go.
    Key("F8");
    ASSERT_TRUE(WaitForSaver("Inhibit 2 ")) << saverOut_ << Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    testsupport::Shell("dd if=/dev/zero of=" + folder_ + "/filler bs=4k 2>/dev/null");
    ASSERT_TRUE(WaitForLog("Recording interrupted")) << Log();
    EXPECT_TRUE(WaitForSaver("UnInhibit 2")) << saverOut_ << Log();
    EXPECT_NE(Log().find("Screen saver inhibited"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Screen saver released"), std::string::npos) << Log();

    // The recording is left for later; then, with room again, the recorder is ended (as at a
    // logout) while it records, and lets go on its way out.
    e2eapp::AnswerBox(kBox, "", "Escape");
    std::filesystem::remove(folder_ + "/filler");
    Key("F8");
    ASSERT_TRUE(WaitForSaver("Inhibit 3 ")) << saverOut_ << Log();
    recorder_.terminate();
    EXPECT_TRUE(recorder_.waitForFinished(60000));
    EXPECT_TRUE(WaitForSaver("UnInhibit 3")) << saverOut_ << Log();
}

// Without a screen saver service the desktop portal is asked to inhibit idle, and its request
// is closed at Stop.
TEST_F(ScreenAwakeTest, WithoutAScreenSaverServiceThePortalIsAsked) {
    ASSERT_NO_FATAL_FAILURE(StartBus({"--portal"}));
    ASSERT_NO_FATAL_FAILURE(Start(tmp_.Path()));
    Key("F8");
    ASSERT_TRUE(WaitForSaver("Inhibit portal 8")) << saverOut_ << Log();
    Key("F10");
    EXPECT_TRUE(WaitForSaver("Close")) << saverOut_ << Log();
    e2eapp::AnswerBox(kBox, "", "Return");
    EXPECT_NE(Log().find("Idle inhibited through the desktop portal"), std::string::npos) << Log();
}

TEST_F(ScreenAwakeTest, WithoutASessionBusOneLineSaysSo) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NO_FATAL_FAILURE(Start(tmp_.Path()));
    Key("F8");
    ASSERT_TRUE(WaitForLog("Start Record")) << Log();
    Key("F10");
    e2eapp::AnswerBox(kBox, "", "Return");
    EXPECT_EQ(Count(Log(), "No session bus"), 1) << Log();
}

}  // namespace
}  // namespace faults
