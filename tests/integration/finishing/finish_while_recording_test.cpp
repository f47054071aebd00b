// A recording being finished while the user goes on: Start while its Save As dialog is open,
// Start right after Stop, Stop twice, and a quit right after Stop. Nothing hangs (each wait has a
// deadline), and every recording ends as its own file, never another recording's.
#include "../../unit/media/media_test_util.h"
#include "support/save_as_window_fixture.h"
#include "app/main_finish_host.h"
#include "app/main_skin_layout.h"
#include "finishing/record_finish.h"
#include "finishing/session_end_save.h"
#include "platform/core/paths.h"
#include "recording/finished_recording.h"
#include "recording/recording_control.h"
#include "recording/temp_files.h"

#include <QGuiApplication>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace app;

// An empty or "N/A" duration gives -1, so the later lower-bound checks fail instead of calling
// stod on non-numeric text.
double VideoSeconds(const std::string& path) {
    const std::string text = mediatest::Probe(path, "duration", "v:0");
    return text.empty() || text == "N/A" ? -1 : std::stod(text);
}

class FinishWhileRecordingTest : public SaveAsWindowTest {
protected:
    // True once no recording is left being finished, within WaitUntil's default deadline.
    static bool WaitUntilNothingPending() {
        return testsupport::WaitUntil([] { return recording::PendingFinishes() == 0; });
    }
    // Joins the recorded message box texts in brackets, for failure messages.
    std::string Texts() const {
        std::string all;
        for (const auto& box : boxes_.Boxes()) all += "[" + box.text + "] ";
        return all;
    }

};

// The first recording lasts about 1.2 s and the second about 3.5 s, so the duration bounds would
// catch files holding each other's recording.
TEST_F(FinishWhileRecordingTest, StartWhileSaveAsIsOpenKeepsBothRecordingsApart) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "records a real screen";
    CRiviveZuzuveDlg& dlg = Open();
    bool secondDone = false;
    // The second recording is made and finished while the first one's dialog is open.
    whileDialogOpen_ = [&] {
        ASSERT_TRUE(Start(dlg));
        QTest::qWait(3500);
        dlg.RunCommand(IDC_STOP);
        // The second recording counts as done once out2.avi exists and exactly one box, its own,
        // has been recorded, all while the first dialog is still open.
        secondDone = testsupport::WaitUntil([&] { return fs::exists(dir_.File("out2.avi")) && boxes_.Boxes().size() == 1; },
                                            kDeadline);
    };
    ASSERT_TRUE(Start(dlg));
    QTest::qWait(1200);
    dlg.RunCommand(IDC_STOP);
    ASSERT_TRUE(Saved(2)) << "boxes: " << boxes_.Boxes().size();
    EXPECT_TRUE(secondDone);

    const std::string first = dir_.File("out1.avi"), second = dir_.File("out2.avi");
    for (const std::string& out : {first, second}) {
        EXPECT_EQ(mediatest::Probe(out, "codec_name", "v:0"), "msvideo1") << out;
        EXPECT_FALSE(mediatest::Probe(out, "codec_name", "a:0").empty()) << out;
    }
    // One file must fall between 0.5 s and 2.5 s and the other above 2.5 s, which separates the
    // two recordings.
    const double one = VideoSeconds(first), two = VideoSeconds(second);
    EXPECT_GT(one, 0.5);
    EXPECT_LT(one, 2.5) << "the first file holds the short first recording";
    EXPECT_GT(two, 2.5) << "the second file holds the long second recording";
    EXPECT_FALSE(fs::exists(recording::TempAviPath()));
}

TEST_F(FinishWhileRecordingTest, StartRightAfterStopAndStopTwiceSaveEachRecordingOnce) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "records a real screen";
    CRiviveZuzuveDlg& dlg = Open();
    ASSERT_TRUE(Start(dlg));
    QTest::qWait(1200);
    dlg.RunCommand(IDC_STOP);
    // The second Stop arrives while the first recording is already being finished, and must not
    // start a second finish of it.
    dlg.RunCommand(IDC_STOP);
    ASSERT_TRUE(Start(dlg)) << "Start right after Stop";
    QTest::qWait(1200);
    dlg.RunCommand(IDC_STOP);
    ASSERT_TRUE(Saved(2));
    // The short pause gives a stray extra dialog or box time to appear, so the counts below would
    // catch it.
    QTest::qWait(300);
    EXPECT_EQ(dialogs_, 2) << "one Save As per recording";
    EXPECT_EQ(boxes_.Boxes().size(), 2u) << Texts();
    for (const char* name : {"out1.avi", "out2.avi"}) {
        const std::string out = dir_.File(name);
        EXPECT_GT(VideoSeconds(out), 0.5) << out;
        EXPECT_FALSE(mediatest::Probe(out, "codec_name", "a:0").empty()) << out;
    }
}

TEST_F(FinishWhileRecordingTest, QuitRightAfterStopAsksAndKeepsTheRecording) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "records a real screen";
    CRiviveZuzuveDlg& dlg = Open();
    ASSERT_TRUE(Start(dlg));
    QTest::qWait(1200);
    dlg.RunCommand(IDC_STOP);
    // Quitting while the finish is under way must ask with OnFinishing, open no Save As, and end
    // the window.
    dlg.OnTrayExit();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !dlg.isVisible(); }, kDeadline));
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << Texts();
    EXPECT_EQ(boxes_.Boxes()[0].text, GetText("MsgBox", "OnFinishing"));
    EXPECT_EQ(dialogs_, 0) << "nothing saved on the way out";
    EXPECT_TRUE(WaitUntilNothingPending()) << "a later quit is not held by it";
    const std::string tempAvi = recording::TempAviPath();
    // The temporary AVI must hold the whole recording. It is then removed so it is not offered to
    // a later test.
    EXPECT_GT(VideoSeconds(tempAvi), 0.5) << "the recording stays for the next start";
    fs::remove(tempAvi);
}

TEST_F(FinishWhileRecordingTest, QuitWhileSaveAsIsOpenClosesItAndKeepsTheRecording) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "records a real screen";
    CRiviveZuzuveDlg& dlg = Open();
    finishing::FinishServices services;
    bool closed = false;
    services.chooseSavePath = [&](const finishing::SaveAsRequest&, std::string*) {
        dlg.OnTrayExit();
        closed = true;  // the stand-in closes at once, as the real dialog is rejected
        return false;
    };
    services.closeSaveAs = [] {};
    InstallFinishing(dlg, services);
    ASSERT_TRUE(Start(dlg));
    QTest::qWait(1200);
    dlg.RunCommand(IDC_STOP);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !dlg.isVisible(); }, kDeadline));
    EXPECT_TRUE(closed);
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << Texts();
    EXPECT_EQ(boxes_.Boxes()[0].text, GetText("MsgBox", "OnFinishing"));
    const std::string tempAvi = recording::TempAviPath();
    EXPECT_GT(VideoSeconds(tempAvi), 0.5) << "kept, not deleted as a cancelled save";
    fs::remove(tempAvi);
}

// The session ends while the Save As dialog asks: the dialog closes and the recording goes into
// the automatic folder (made on the way) without asking, noted for the next start.
TEST_F(FinishWhileRecordingTest, SessionEndWhileSaveAsIsOpenSavesTheRecordingWithoutAsking) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "records a real screen";
    CRiviveZuzuveDlg& dlg = Open();
    // This folder does not exist yet, so the saved file shows the folder is made on the way.
    const std::string autoDir = dir_.File("auto/new");
    dlg.Settings().AutoSaveDir = autoDir;
    finishing::FinishServices services;
    services.chooseSavePath = [&](const finishing::SaveAsRequest&, std::string*) {
        // The session ends from inside the Save As request, before any path is chosen.
        dlg.EndSession();
        return false;  // the stand-in closes at once, as the real dialog is rejected
    };
    services.closeSaveAs = [] {};
    InstallFinishing(dlg, services);
    ASSERT_TRUE(Start(dlg));
    QTest::qWait(1200);
    dlg.RunCommand(IDC_STOP);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !dlg.isVisible(); }, kDeadline));
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(autoDir)) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_GT(VideoSeconds(saved[0]), 0.5) << saved[0];
    EXPECT_FALSE(mediatest::Probe(saved[0], "codec_name", "a:0").empty()) << saved[0];
    EXPECT_FALSE(fs::exists(recording::TempAviPath())) << "nothing left to offer";
    // The session-end note in the program folder must name the saved file. The note is removed so
    // later tests do not see it.
    const std::string notes = platform::GetProgramFolder();
    EXPECT_NE(finishing::SessionEndSavesText(notes).find(saved[0].string()), std::string::npos);
    fs::remove(finishing::SessionEndNotePath(notes));
}

}  // namespace
