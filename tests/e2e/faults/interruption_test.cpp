// A recording interrupted by a full temporary folder: the user is told why and where the
// recording is kept, the files stay, and once there is room again the recorder records.
#include "companions/phrasebook/phrasebook.h"
#include "e2e/app/box_text.h"
#include "e2e/faults/recorder_process.h"

#include <filesystem>
#include <thread>

namespace faults {
namespace {

// A small tmpfs of its own; needs the right to mount. The free-space floor is turned off in
// these tests: they are about meeting the full disk.
class SmallTemporaryFolder : public RecorderProcess {
protected:
    void SetUp() override {
        RecorderProcess::SetUp();
        if (IsSkipped()) return;
        folder_ = tmp_.File("small");
        if (!tmpfs_.Mount(folder_, 3)) GTEST_SKIP() << "cannot mount a tmpfs here";
    }

    std::string folder_;
    SmallTmpfs tmpfs_;
};

std::vector<std::string> Avis(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".avi" && entry.path().filename().string()[0] != '.') found.push_back(entry.path());
    return found;
}

TEST_F(SmallTemporaryFolder, AFullDiskIsNamedTheRecordingSavedOnTheSpotAndTheNextOneWorks) {
    testsupport::TempDir out;
    WriteConfig("[Area Settings]\nRecordMode=1\n[Audio Settings]\nRecordAudio=0\n"
                "[Output Settings]\nStopFreeSpace=0\nAutoSave=1\nAutoSaveDir=" + out.Path() + "\n");
    ASSERT_NO_FATAL_FAILURE(Start(folder_));
    Key("F8");
    ASSERT_TRUE(WaitForLog("Start Record")) << Log();
    ASSERT_TRUE(WaitForLog("Recording interrupted: InterruptedDiskFull", 120)) << Log();
    const std::string video = PrivateTemp() + "temp.avi";
    EXPECT_NE(Log().find("kept " + video), std::string::npos) << Log();
    EXPECT_GT(MediaSeconds(video), 0.5) << "what was recorded is readable";

    // The box says why and where the recording is, and offers to finish it now; Save (the
    // default) saves it as a finished recording would be.
    const std::string offer = e2eapp::AnswerBox(kBox, GetText("MsgBox", "InterruptedDiskFull"), "Return");
    for (const std::string& part : {std::string(GetText("MsgBox", "InterruptedDiskFull")), video,
                                    std::string(GetText("MsgBox", "LeftRecordingLength")), std::string("Save"),
                                    std::string("Delete"), std::string("Later")})
        EXPECT_NE(offer.find(part), std::string::npos) << part << " missing from:\n" << offer;
    const std::string saved = e2eapp::AnswerBox(kBox, GetText("MsgBox", "SaveSuccess"), "Return");
    EXPECT_NE(saved.find(GetText("MsgBox", "AutoSaveFile")), std::string::npos) << saved << Log();
    std::vector<std::string> avis = Avis(out.Path());
    ASSERT_EQ(avis.size(), 1u) << Log();
    EXPECT_GT(StreamSeconds(avis[0], "v:0"), 0.5) << avis[0];
    // Given the index and length the full disk kept from it.
    EXPECT_NEAR(HeaderSeconds(avis[0]), StreamSeconds(avis[0], "v:0"), 0.5) << avis[0];
    EXPECT_FALSE(std::filesystem::exists(video)) << "the saved recording is still offered";

    // Room again: the next recording runs and is saved next to the first.
    int code = -1;
    testsupport::Run("mount", {"-o", "remount,size=256m", folder_}, &code);
    ASSERT_EQ(code, 0);
    Key("F8");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Count(Log(), "Start Record") == 2; },
                                       std::chrono::seconds(20)))
        << "Start did nothing after the interruption:\n" << Log();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Key("F10");
    e2eapp::AnswerBox(kBox, GetText("MsgBox", "SaveSuccess"), "Return");
    avis = Avis(out.Path());
    ASSERT_EQ(avis.size(), 2u) << Log();
    for (const std::string& avi : avis) EXPECT_GT(StreamSeconds(avi, "v:0"), 0.5) << avi;
}

// The same while an MP4 is encoded while recording: the full disk is named, the fragments written
// before it are offered and saved as an MP4.
TEST_F(SmallTemporaryFolder, AFullDiskWhileEncodingMp4KeepsItsFragmentsAndSavesThem) {
    testsupport::TempDir out;
    WriteConfig("[Area Settings]\nRecordMode=1\n[Audio Settings]\nRecordAudio=0\n"
                "[Video Settings]\nVideoType=102\nEncodeWhileRecording=1\n"
                "[Output Settings]\nStopFreeSpace=0\nAutoSave=1\nAutoSaveDir=" + out.Path() + "\n");
    ASSERT_NO_FATAL_FAILURE(Start(folder_));
    Key("F8");
    ASSERT_TRUE(WaitForLog("Start Record")) << Log();
    // A few fragments in, the rest of the folder is taken (an H.264 desktop fills little).
    const std::string video = PrivateTemp() + "temp.mp4";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return MediaSeconds(video) >= 3.0; }, std::chrono::seconds(60)))
        << "no fragments written: " << MediaSeconds(video) << " s\n" << Log();
    const double before = MediaSeconds(video);
    testsupport::Shell("dd if=/dev/zero of=" + folder_ + "/filler bs=4k 2>/dev/null");
    ASSERT_TRUE(WaitForLog("Recording interrupted: InterruptedDiskFull", 60)) << Log();
    EXPECT_GE(MediaSeconds(video), before) << "the fragments written before";
    EXPECT_NE(Log().find("kept " + video), std::string::npos) << Log();
    const std::string offer = e2eapp::AnswerBox(kBox, GetText("MsgBox", "InterruptedDiskFull"), "Return");
    EXPECT_NE(offer.find(video), std::string::npos) << offer;
    const std::string saved = e2eapp::AnswerBox(kBox, GetText("MsgBox", "SaveSuccess"), "Return");
    EXPECT_NE(saved.find(GetText("MsgBox", "AutoSaveFile")), std::string::npos) << saved << Log();
    std::vector<std::string> mp4s;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
        if (entry.path().extension() == ".mp4" && entry.path().filename().string()[0] != '.') mp4s.push_back(entry.path());
    ASSERT_EQ(mp4s.size(), 1u) << Log();
    EXPECT_GT(StreamSeconds(mp4s[0], "v:0"), 0.5) << mp4s[0];
    EXPECT_FALSE(std::filesystem::exists(video)) << "the saved recording is still offered";
}

}  // namespace
}  // namespace faults
