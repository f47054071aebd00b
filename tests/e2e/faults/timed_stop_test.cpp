// Recordings that stop by themselves: after the time set on the Output page (paused time left
// out), and when the temporary folder runs short of space. Each is finished as after Stop and the
// saved-file message says why.
#include "companions/phrasebook/phrasebook.h"
#include "e2e/app/box_text.h"
#include "e2e/faults/recorder_process.h"

#include <chrono>
#include <iostream>
#include <filesystem>
#include <thread>

namespace faults {
namespace {

std::string Prefix(const char* key) {
    const std::string text = GetText("MsgBox", key);
    return text.substr(0, text.find("%1"));
}

std::string AreaConfig(const std::string& out, const std::string& limits) {
    return "[Area Settings]\nRecordMode=0\nRecordLeft=100\nRecordTop=100\nRecordRight=320\n"
           "RecordBottom=240\n[Audio Settings]\nRecordAudio=0\n[Global Options]\nPlayVideo=0\n"
           "[Output Settings]\nAutoSave=1\nAutoSaveDir=" + out + "\n" + limits;
}

// The AVI saved in `folder` (the saved-file message has been answered); empty when none.
std::string SavedAvi(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".avi" && entry.path().filename().string()[0] != '.') return entry.path();
    return {};
}

using TimedStop = RecorderProcess;

// "Stop after" 0:00:05 gives five seconds of video, also with two seconds of pause in them.
TEST_F(TimedStop, TheTimeSetGivesThatMuchVideoWithPausesLeftOut) {
    testsupport::TempDir out;
    WriteConfig(AreaConfig(out.Path(), "StopAfter=1\nStopAfterSeconds=5\n"));
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int pauseMs : {0, 2000}) {
        std::filesystem::remove_all(out.Path());
        std::filesystem::create_directories(out.Path());
        const auto started = std::chrono::steady_clock::now();
        Key("F8");
        if (pauseMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            Key("F9");
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            Key("F8");
        }
        const std::string saved = e2eapp::AnswerBox(kBox, GetText("MsgBox", "SaveSuccess"), "Return");
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_NE(saved.find(Prefix("StoppedAfterTime") + "0:00:05"), std::string::npos) << saved;
        const std::string avi = SavedAvi(out.Path());
        ASSERT_FALSE(avi.empty()) << Log();
        const double seconds = StreamSeconds(avi, "v:0");
        EXPECT_NEAR(seconds, 5.0, 0.2) << "paused " << pauseMs << " ms";
        std::cout << "paused " << pauseMs << " ms: " << seconds << " s of video in " << wall << " s\n";
        EXPECT_GT(wall, 5.0 + pauseMs / 1000.0 - 0.5) << "the pause did not count";
    }
    EXPECT_NE(Log().find("Recording stopped: the time set ran out (0:00:05)"), std::string::npos) << Log();
}

// A temporary folder of 8 MB against the default floor of 500 MB: the box before Start; started
// anyway, the recording runs until half of that space is taken and is then saved whole.
class LowFreeSpace : public RecorderProcess {
protected:
    void SetUp() override {
        RecorderProcess::SetUp();
        if (IsSkipped()) return;
        folder_ = tmp_.File("small");
        if (!tmpfs_.Mount(folder_, 8)) GTEST_SKIP() << "cannot mount a tmpfs here";
    }

    std::string folder_;
    SmallTmpfs tmpfs_;
};

TEST_F(LowFreeSpace, StartAnywayRecordsUntilTheSpaceRunsShortAndSavesItWhole) {
    testsupport::TempDir out;
    WriteConfig(AreaConfig(out.Path(), ""));
    ASSERT_NO_FATAL_FAILURE(Start(folder_));
    Key("F8");
    const std::string ask = e2eapp::AnswerBox(kBox, "500 MB", "Return");
    EXPECT_NE(ask.find(PrivateTemp()), std::string::npos) << ask;
    ASSERT_TRUE(WaitForLog("Start Record")) << Log();
    EXPECT_NE(Log().find("Started anyway"), std::string::npos) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Another program takes the room: 5 of the 8 MB.
    testsupport::Shell("dd if=/dev/zero of=" + folder_ + "/filler bs=1M count=5 2>/dev/null");
    const std::string saved = e2eapp::AnswerBox(kBox, GetText("MsgBox", "SaveSuccess"), "Return");
    EXPECT_NE(saved.find(Prefix("StoppedFreeSpace") + PrivateTemp()), std::string::npos) << saved;
    EXPECT_NE(Log().find("Recording stopped: free space in " + PrivateTemp()), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Recording interrupted"), std::string::npos) << Log();
    const std::string avi = SavedAvi(out.Path());
    ASSERT_FALSE(avi.empty()) << Log();
    const double seconds = StreamSeconds(avi, "v:0");
    EXPECT_GT(seconds, 1.5) << avi;
    EXPECT_NEAR(HeaderSeconds(avi), seconds, 0.2) << "saved whole, index and all";
}

}  // namespace
}  // namespace faults
