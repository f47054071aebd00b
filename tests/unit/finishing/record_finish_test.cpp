// The record-finish handler with a stand-in main window and real temporary files: where the
// output goes, what is kept or deleted, what the user is told, and the copy worker.
#include "fake_converter.h"
#include "finish_files.h"
#include "../media/media_test_util.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/file_copy.h"
#include "finishing/finish_texts.h"
#include "finishing/merge.h"
#include "finishing/output_names.h"
#include "finishing/output_refused.h"
#include "finishing/progess_dlg.h"
#include "finishing/record_finish.h"
#include "finishing/saved_file_message.h"
#include "finishing/session_end_save.h"
#include "platform/core/messages.h"
#include "recording/finished_recording.h"
#include "recording/recording_messages.h"
#include "support/test_support.h"

#include <QProgressBar>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace finishing;
using namespace finishtest;
namespace fs = std::filesystem;

// Host that answers the finisher's questions from plain fields and counts what the finisher asks
// of the main window, so each test can set a recording's state before the finish and check the
// calls afterwards.
class FakeHost : public FinishHost {
public:
    FakeHost() {
        // Flash-frame messages are recorded by their WPARAM. The cancel test expects exactly {0}
        // after a cancelled dialog, and the ticket test expects none when another recording is
        // still running.
        window.On(recording::WM_USER_FLASHFRAME, [this](platform::WPARAM w, platform::LPARAM) {
            flashFrames.push_back(static_cast<int>(w));
            return 0;
        });
        // Each finish message posted back to the main window is recorded by its ticket. The
        // output-refused test feeds that ticket into a second finisher to run the same recording
        // again through Save As.
        window.On(recording::WM_USER_RECORDFINISH, [this](platform::WPARAM w, platform::LPARAM) {
            finishTickets.push_back(w);
            return 0;
        });
    }
    platform::WindowHandle MainWindow() override { return window.Handle(); }
    const recording::RecordJob& Job() override { return job; }
    const settings::RecordSettings& Settings() override { return settings; }
    // A reference to the atomic, not a copy, so the finisher can clear it. The auto-save test
    // starts it at 1 and expects 0 together with one RemoveClickHook call.
    std::atomic<std::int32_t>& HookInstalled() override { return hook; }
    void RemoveClickHook() override { ++hookRemoved; }
    void RestoreMain() override { ++restored; }
    std::string TempAviPath() override { return tempAvi; }
    std::string TempWavPath() override { return tempWav; }
    bool ShowSelectedArea() override { return showSelectedArea; }
    // The finisher sets this flag before the converter worker starts and clears it when the worker
    // ends. The converter test reads it at both points.
    std::atomic<std::int32_t>& Converting() override { return converting; }
    std::atomic<std::int32_t>& CancelConvert() override { return cancelConvert; }
    // A default-constructed format, the same for every test.
    audio::CompressedSoundFormat JoinFormat() override { return {}; }
    // Each call of the returned closure counts one end of the recorder. Only the quit-during-join
    // test expects a count of 1.
    std::function<void()> EndApplication() override {
        return [this] { ++ended; };
    }

    platform::MessageWindow window;
    recording::RecordJob job;
    settings::RecordSettings settings;
    std::atomic<std::int32_t> hook{0};
    std::atomic<std::int32_t> converting{0}, cancelConvert{0};
    std::atomic<int> ended{0};
    int hookRemoved = 0, restored = 0;
    // A ticket lands here only when the posted message is processed, which is what Drain and
    // Settle do.
    std::vector<platform::WPARAM> finishTickets;  // of the finish messages posted
    std::vector<int> flashFrames;
    std::string tempAvi, tempWav;
    bool showSelectedArea = true;
};

// Each test gets a fresh temporary folder, host and services. The progress dialog is shared and is
// created again in SetUp.
class RecordFinishTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Created before each test because the copy and join tests later wait for this instance to
        // hide and check its bar range.
        CProgessDlg::Create(1920, 1080);
        host_.tempAvi = dir_.File("temp.avi");
        host_.tempWav = dir_.File("temp.wav");
        // Defaults for every test: RecordMode 1 and PlayVideo 1. Tests that need another mode set
        // it themselves after SetUp.
        host_.job.RecordMode = 1;
        host_.settings.PlayVideo = 1;
        // Records every Save As request. An empty chosen_ answers as a cancelled dialog (false).
        // Otherwise the dialog answers with chosen_, so a test picks the output name by setting
        // chosen_ before the finish.
        services_.chooseSavePath = [this](const SaveAsRequest& r, std::string* path) {
            requests_.push_back(r);
            if (chosen_.empty()) return false;
            *path = chosen_;
            return true;
        };
        // Shell opens can come from a worker thread, so the list is guarded. Opened() hands back a
        // copy taken under the same lock.
        services_.shellOpen = [this](const std::string& path) {
            std::lock_guard lock(openedMutex_);
            opened_.push_back(path);
            return true;
        };
    }
    // Writes a fresh video at the temporary AVI path. With sound, it also writes a wave file.
    // Without sound, it sets RecordAudio to 0 but leaves any sound file an earlier call wrote.
    void Record(bool sound) {
        WriteVideo(host_.tempAvi);
        host_.job.RecordAudio = sound ? 1 : 0;
        if (sound) WriteWave(host_.tempWav);
    }
    std::vector<std::string> Opened() {
        std::lock_guard lock(openedMutex_);
        return opened_;
    }
    // The messages the handler posts to the main window.
    void Drain() { ASSERT_TRUE(testsupport::ProcessPosted()); }
    // Every worker started has ended, its boxes shown.
    void Settle() {
        // Waits for FinishesInProgress to reach 0 first, then processes the posts, so boxes a
        // worker posts on its way out are recorded before the checks.
        ASSERT_TRUE(testsupport::WaitUntil([] { return FinishesInProgress() == 0; }));
        Drain();
    }

    // TempDir::Path() ends in a slash; the folder test appends "/" to LastSaveFolder() to compare
    // with it.
    testsupport::TempDir dir_;
    FakeHost host_;
    FinishServices services_;
    std::vector<SaveAsRequest> requests_;
    std::string chosen_;
    std::mutex openedMutex_;
    std::vector<std::string> opened_;
};

// AutoSave with sound into a folder two levels deep that does not exist yet. The hook starts at 1
// so its removal can be seen.
TEST_F(RecordFinishTest, AutoSaveCreatesTheFolderAndJoinsVideoAndSound) {
    Record(true);
    host_.job.AutoSave = 1;
    host_.settings.AutoSaveDir = dir_.File("missing/auto/");  // created with its parent
    host_.hook = 1;
    RecordFinisher finisher(host_, services_);
    testsupport::MessageBoxRecorder boxes;
    LogMark log;
    // OnRecordFinish returns 0 here for arbitrary arguments 5 and 6.
    EXPECT_EQ(finisher.OnRecordFinish(5, 6), 0);
    Settle();

    ASSERT_TRUE(fs::is_directory(dir_.File("missing/auto")));
    std::vector<fs::path> files;
    // The new folder must hold exactly one entry: the joined output, with nothing left beside it.
    for (const auto& e : fs::directory_iterator(dir_.File("missing/auto"))) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string out = files[0].string();
    // The automatic name follows the pattern Recorder-, two 2-digit groups, an underscore, six
    // digits, and the .avi extension. The pattern is checked, not the time it encodes.
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(Recorder-\d\d-\d\d_\d{6}\.avi)")));
    // Video probed as msvideo1, plus a first audio stream, means the sound was joined into the
    // output.
    EXPECT_EQ(mediatest::Probe(out, "codec_name", "v:0"), "msvideo1");
    EXPECT_FALSE(mediatest::Probe(out, "codec_name", "a:0").empty());
    EXPECT_TRUE(requests_.empty()) << "no dialog when saving automatically";
    EXPECT_EQ(host_.hookRemoved, 1);
    EXPECT_EQ(host_.hook, 0);
    EXPECT_EQ(host_.restored, 1);
    EXPECT_FALSE(Exists(host_.tempAvi));
    EXPECT_FALSE(Exists(host_.tempWav));
    // The saved file is opened once, by its full path.
    EXPECT_EQ(Opened(), std::vector<std::string>{out});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const platform::MessageBoxRequest saved = boxes.Boxes()[0];
    EXPECT_EQ(saved.owner, host_.MainWindow());
    EXPECT_EQ(saved.caption, "Rivive Zuzuve");
    EXPECT_EQ(saved.type, platform::MB_OK);
    // The saved box is the AutoSaveFile text, then the path, then the SaveSuccess text, with no
    // separators between them.
    EXPECT_EQ(saved.text, std::string(GetText("MsgBox", "AutoSaveFile")) + out + GetText("MsgBox", "SaveSuccess"));
    const std::string lines = log.Since();
    // Each line only has to appear somewhere in the log since the mark, in any order.
    const std::vector<std::string> expected = {"OnRecordFinish Math!", "File Path is " + out + " ",
                                               "Merge_Video_And_Sound_File Successful!"};
    for (const std::string& line : expected)
        EXPECT_NE(lines.find(line), std::string::npos) << line;
}

// Sound missing because the sound server was lost is named after the saved path, to a tenth
// of a second; a recording that lost nothing gets the plain message.
TEST_F(RecordFinishTest, TheSavedFileMessageSaysHowLongSoundWasMissingAndWhichSourceWasLost) {
    // Six cases: no loss, two missing durations, a lost source alone and with a duration, and a
    // program whose sound was missing.
    struct Case {
        std::uint32_t missingMs;
        const char* seconds;  // null: nothing is added
        const char* lost;     // sources lost while the others went on
        const char* program = "";  // the chosen program whose sound was missing for a while
    } cases[] = {{0, nullptr, ""}, {3040, "3.0", ""}, {12960, "13.0", ""}, {0, nullptr, "USB Microphone"},
                 {3040, "3.0", "USB Microphone"}, {0, nullptr, "", "Quartz tone"}};
    // A separate automatic folder per case, auto-0/ to auto-5/, so the outputs of earlier cases do
    // not share a folder.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.missingMs << " " << c.lost);
        Record(true);
        host_.job.AutoSave = 1;
        host_.job.SoundMissingMs = c.missingMs;
        host_.job.SoundLostSources = c.lost;
        host_.job.SoundProgramMissing = c.program;
        host_.settings.AutoSaveDir = dir_.File("auto-" + std::to_string(n++) + "/");
        RecordFinisher finisher(host_, services_);
        testsupport::MessageBoxRecorder boxes;
        // Ticket 0.
        finisher.OnRecordFinish(0, 0);
        Settle();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const std::string text = boxes.Boxes()[0].text;
        const std::string plainEnd = GetText("MsgBox", "SaveSuccess");
        std::string lost = GetText("MsgBox", "SoundSourceLost");
        // %1 is replaced by the lost source's name. When no source was lost, the test expects this
        // line to be absent from the box.
        lost.replace(lost.find("%1"), 2, c.lost);
        EXPECT_EQ(text.find(lost) != std::string::npos, *c.lost != 0) << text;
        std::string program = GetText("MsgBox", "ProgramSoundMissing");
        program.replace(program.find("%1"), 2, c.program);
        EXPECT_EQ(text.find(program) != std::string::npos, *c.program != 0) << text;
        // The box ends with the plain SaveSuccess text only when nothing at all was lost. With a
        // lost source or a missing program, extra text may follow.
        if (!c.seconds) {
            if (!*c.lost && !*c.program) EXPECT_EQ(text.substr(text.size() - plainEnd.size()), plainEnd) << text;
            continue;
        }
        std::string missing = GetText("MsgBox", "SoundMissing");
        missing.replace(missing.find("%1"), 2, c.seconds);
        // The missing-sound line follows the plain end after one newline. The durations show
        // rounding to a tenth: 3040 ms gives "3.0", and 12960 ms, which is 12.96 s, gives "13.0".
        EXPECT_NE(text.find(plainEnd + "\n" + missing), std::string::npos) << text;
        // The template places the seconds right before " s".
        EXPECT_NE(missing.find(std::string(c.seconds) + " s"), std::string::npos) << missing;
    }
}

// The finish message's ticket names the recording: its own files and job values are finished,
// whatever the main window's current recording is, and that recording keeps its click hook, its
// window state and its area frame.
TEST_F(RecordFinishTest, TheTicketsRecordingIsFinishedNotTheOneRunningNow) {
    // The host describes a recording still running with its own mode, type and installed hook.
    // Every one of these must stay as it is.
    Record(true);  // the recording running now: host_.tempAvi/tempWav
    host_.job.Running = 1;
    host_.job.RecordMode = 0;
    host_.job.VideoType = 102;
    host_.hook = 1;
    // The recording that ended earlier, with its own temporary files, sound and VideoType 100,
    // deposited for a ticket.
    recording::FinishedRecording earlier;
    earlier.tempAviPath = dir_.File("earlier.avi");
    earlier.tempWavPath = dir_.File("earlier.wav");
    WriteVideo(earlier.tempAviPath);
    WriteWave(earlier.tempWavPath);
    earlier.RecordAudio = 1;
    earlier.VideoType = 100;
    earlier.RecordMode = 0;
    chosen_ = dir_.File("earlier-out.avi");
    RecordFinisher finisher(host_, services_);
    testsupport::MessageBoxRecorder boxes;
    // The deposited recording comes back only through the ticket, passed as WPARAM.
    finisher.OnRecordFinish(recording::DepositFinished(earlier), 0);
    Settle();
    EXPECT_EQ(mediatest::Probe(chosen_, "codec_name", "v:0"), "msvideo1");
    EXPECT_FALSE(mediatest::Probe(chosen_, "codec_name", "a:0").empty());
    // The filter comes from the ticket's VideoType 100 (the AVI filter), not from the host's 102.
    EXPECT_EQ(requests_.at(0).filter, "AVI - Audio Video Interleaved(*.avi)|*.avi||") << "the ticket's format";
    EXPECT_FALSE(Exists(earlier.tempAviPath));
    EXPECT_FALSE(Exists(earlier.tempWavPath));
    EXPECT_TRUE(Exists(host_.tempAvi)) << "the running recording's files are not touched";
    EXPECT_TRUE(Exists(host_.tempWav));
    EXPECT_EQ(host_.hookRemoved, 0);
    EXPECT_EQ(host_.hook, 1);
    EXPECT_EQ(host_.restored, 0);
    EXPECT_TRUE(host_.flashFrames.empty());
    // Zero pending finishes after the ticket is used means the deposit was taken out, not left
    // behind.
    EXPECT_EQ(recording::PendingFinishes(), 0);
}

// chosen_ stays empty, so the Save As dialog answers as a cancel.
TEST_F(RecordFinishTest, CancelledDialogDeletesTheTemporaryFilesAndShowsTheAreaAgain) {
    Record(true);
    host_.job.RecordMode = 0;
    RecordFinisher finisher(host_, services_);
    LogMark log;
    // No Settle: the dialog runs before OnRecordFinish returns, so requests_, the file checks and
    // the flash frame can be read straight away.
    finisher.OnRecordFinish(0, 0);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].title, "Save As");
    EXPECT_EQ(requests_[0].filter, "AVI - Audio Video Interleaved(*.avi)|*.avi||");
    EXPECT_EQ(requests_[0].owner, host_.MainWindow());
    EXPECT_FALSE(requests_[0].initialFolder.empty()) << "the documents folder at first";
    EXPECT_FALSE(Exists(host_.tempAvi));
    EXPECT_FALSE(Exists(host_.tempWav));
    // One flash-frame message with WPARAM 0 has reached the window by the time OnRecordFinish
    // returns. No Drain is run first.
    EXPECT_EQ(host_.flashFrames, std::vector<int>{0});
    EXPECT_NE(log.Since().find("Save Canceled!"), std::string::npos);
}

// A name typed without an extension is used exactly as typed: no .avi is added.
TEST_F(RecordFinishTest, ChosenNameIsUsedAsTypedAndItsFolderIsRemembered) {
    Record(true);
    chosen_ = dir_.File("typed-without-extension");
    RecordFinisher finisher(host_, services_);
    testsupport::MessageBoxRecorder boxes;
    finisher.OnRecordFinish(0, 0);
    Settle();
    EXPECT_TRUE(Exists(chosen_));
    EXPECT_EQ(mediatest::Probe(chosen_, "codec_name", "v:0"), "msvideo1");
    // LastSaveFolder has no trailing slash; the fixture's folder path has one.
    EXPECT_EQ(finisher.LastSaveFolder() + "/", dir_.Path());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, std::string(GetText("MsgBox", "SaveFile")) + chosen_ + GetText("MsgBox", "SaveSuccess"));

    // The next dialog opens in that folder.
    Record(true);
    // The second dialog is cancelled. Only its starting folder matters here.
    chosen_.clear();
    finisher.OnRecordFinish(0, 0);
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_EQ(requests_[1].initialFolder + "/", dir_.Path());
}

// Wherever the output cannot be made (the automatic folder, a read-only folder on the join,
// copy and converter paths, a place picked in Save As): one box naming the folder and the kept
// files; No keeps the recording as it is, Yes brings it back with the Save As dialog, and a
// second place that works gives the file.
TEST_F(RecordFinishTest, OutputThatCannotBeCreatedIsOfferedAnotherPlace) {
    // Each row puts the output where it cannot be written, by a different route: automatic folder,
    // join, copy, converter, or Save As.
    struct Row {
        const char* what;
        bool sound;
        std::int32_t videoType;
        bool autoSave;
        bool underAFile;  // else a read-only folder
    };
    const Row rows[] = {
        {"automatic folder under a file", true, 100, true, true},
        {"join into a read-only folder", true, 100, true, false},
        {"copy into a read-only folder", false, 100, true, false},
        {"conversion into a read-only folder", false, 102, true, false},
        {"read-only folder picked in Save As", true, 100, false, false},
    };
    // A read-only folder for the rows that can reach the folder but not write in it.
    ReadOnlyFolder readOnly(dir_.File("ro"));
    // An ordinary file, so a folder beneath it ("a-file/auto") cannot be created.
    testsupport::WriteFile(dir_.File("a-file"), "x");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row runs twice: the warning box is answered No, then Yes.
        // MessageBoxRecorder(answer) gives that answer to each box it records.
        for (int answer : {platform::IDNO, platform::IDYES}) {
            Record(row.sound);
            host_.job.VideoType = row.videoType;
            host_.job.AutoSave = row.autoSave ? 1 : 0;
            const std::string folder = row.underAFile ? dir_.File("a-file/auto") : readOnly.Path();
            host_.settings.AutoSaveDir = folder;
            // Save As also answers with a place inside the same unusable folder, so the Save As
            // row fails the same way.
            chosen_ = folder + "/picked.avi";
            // Cleared per run, because the Yes branch counts the tickets and dialogs that this run
            // alone produced.
            host_.finishTickets.clear();
            requests_.clear();
            FakeConverter converter;  // not reached: the place is tried first
            services_.launcher = &converter;
            RecordFinisher finisher(host_, services_);
            testsupport::MessageBoxRecorder boxes(answer);
            LogMark log;
            finisher.OnRecordFinish(0, 0);
            // Waits for the box itself instead of for the workers, then processes the posts that
            // came with it.
            ASSERT_TRUE(testsupport::WaitUntil([&] { return !boxes.Boxes().empty(); }));
            Drain();
            // The extra text is built only on failure, and only when at least two boxes exist, so
            // indexing [1] is in range there.
            ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Boxes()[1].text;
            const platform::MessageBoxRequest box = boxes.Boxes()[0];
            // The kept files are listed one per line: the video, then the sound file only when
            // there was sound.
            std::string kept = host_.tempAvi;
            if (row.sound) kept += "\n" + host_.tempWav;
            EXPECT_EQ(box.text, GetText("MsgBox", "OutputNotCreated") + folder + "\n\n" +
                                    GetText("MsgBox", "RecordingKeptIn") + kept + "\n\n" +
                                    GetText("MsgBox", "ChooseAnotherPlace"));
            EXPECT_EQ(box.type, platform::MB_YESNO | platform::MB_ICONWARNING);
            EXPECT_EQ(box.owner, host_.MainWindow());
            EXPECT_TRUE(Exists(host_.tempAvi));
            EXPECT_EQ(Exists(host_.tempWav), row.sound);
            EXPECT_TRUE(converter.Starts().empty());
            EXPECT_NE(log.Since().find("Output not created in " + folder), std::string::npos);
            // The progress window must hide before the next run shows it again.
            ASSERT_TRUE(testsupport::WaitUntil([] { return !CProgessDlg::Instance()->isVisible(); }));
            if (answer == platform::IDNO) {
                // No means the recording stays where it is: nothing is posted back to finish it
                // again.
                EXPECT_TRUE(host_.finishTickets.empty());
                continue;
            }
            // Yes: the same recording comes back, this time through the Save As dialog: a
            // writable place saves it; a cancel there still keeps it.
            ASSERT_EQ(host_.finishTickets.size(), 1u);
            const std::size_t asked = requests_.size();
            // Only the AVI rows save at the second place. The converter row answers the second
            // dialog as a cancel, so the path of a cancel on the retry is also covered.
            const bool saveThere = row.videoType == 100;
            chosen_ = saveThere ? dir_.File("elsewhere.avi") : "";
            // Removes the output of an earlier row's Yes run, so the probes below see this run's
            // file. The other branch names a path that nothing creates.
            fs::remove(chosen_.empty() ? dir_.File("none") : chosen_);
            RecordFinisher again(host_, services_);
            again.OnRecordFinish(host_.finishTickets[0], 0);
            // For a save, waits until the temporary video is gone. For a cancel, the condition
            // holds at once.
            ASSERT_TRUE(testsupport::WaitUntil([&] { return !Exists(host_.tempAvi) || !saveThere; }));
            EXPECT_EQ(requests_.size(), asked + 1);
            if (saveThere) {
                EXPECT_EQ(mediatest::Probe(chosen_, "codec_name", "v:0"), "msvideo1");
                // The second place has an audio stream exactly when the row recorded sound.
                EXPECT_EQ(mediatest::Probe(chosen_, "codec_name", "a:0").empty(), !row.sound);
            } else {
                EXPECT_TRUE(Exists(host_.tempAvi)) << "a cancel on the second try keeps the recording";
                EXPECT_NE(log.Since().find("Save Canceled, recording kept"), std::string::npos);
            }
        }
    }
}

// A sound file that cannot be read is kept beside the video; without one, the video is saved
// alone. Either replaces the file the user confirmed in Save As.
TEST_F(RecordFinishTest, UnreadableSoundSavesTheVideoWithTheSoundFileBesideIt) {
    // Covers both ways the sound can fail: a file that exists but is unreadable, and no file at
    // all.
    for (const bool soundFileLeft : {true, false}) {
        SCOPED_TRACE(soundFileLeft ? "a sound file that cannot be read" : "no sound file");
        Record(true);
        if (soundFileLeft) testsupport::WriteFile(host_.tempWav, "garbage");
        else fs::remove(host_.tempWav);
        chosen_ = dir_.File(soundFileLeft ? "out.avi" : "alone.avi");
        // An older file already sits at the chosen name, so the test can check it gets replaced.
        testsupport::WriteFile(chosen_, "an older file of that name");
        RecordFinisher finisher(host_, services_);
        testsupport::MessageBoxRecorder boxes;
        LogMark log;
        finisher.OnRecordFinish(0, 0);
        Settle();
        EXPECT_EQ(mediatest::Probe(chosen_, "codec_name", "v:0"), "msvideo1");
        EXPECT_TRUE(mediatest::Probe(chosen_, "codec_name", "a:0").empty());
        // The unreadable sound is kept under the video's full name plus ".wav", with its bytes
        // unchanged.
        EXPECT_EQ(Exists(chosen_ + ".wav"), soundFileLeft);
        if (soundFileLeft) EXPECT_EQ(testsupport::ReadFile(chosen_ + ".wav"), "garbage");
        EXPECT_FALSE(Exists(host_.tempAvi));
        EXPECT_FALSE(Exists(host_.tempWav));
        ASSERT_EQ(boxes.Boxes().size(), 1u) << "told once, after the video was saved";
        // With a kept sound file, the box lists both paths after FailedMessage. With no sound
        // file, it is UnableCombine, a newline, and the video path.
        EXPECT_EQ(boxes.Boxes()[0].text, soundFileLeft
                                             ? GetText("MsgBox", "FailedMessage") + chosen_ + "\n" + chosen_ + ".wav"
                                             : GetText("MsgBox", "UnableCombine") + std::string("\n") + chosen_);
        EXPECT_EQ(boxes.Boxes()[0].owner, host_.MainWindow());
        // Both cases log the same join error line, mentioning codes 2 or 4.
        EXPECT_NE(log.Since().find("Merge_Video_And_Sound_File Error code 2 or 4!"), std::string::npos);
        // Nothing is opened when the join did not succeed.
        EXPECT_TRUE(Opened().empty());
    }
}

// An unreadable video gives the join's error code 1. Nothing is written and both temporary files
// stay.
TEST_F(RecordFinishTest, UnreadableVideoKeepsBothTemporaryFiles) {
    Record(true);
    testsupport::WriteFile(host_.tempAvi, "garbage");
    chosen_ = dir_.File("out.avi");
    RecordFinisher finisher(host_, services_);
    testsupport::MessageBoxRecorder boxes;
    LogMark log;
    finisher.OnRecordFinish(0, 0);
    Settle();
    EXPECT_NE(log.Since().find("Merge_Video_And_Sound_File Error code 1!"), std::string::npos);
    EXPECT_TRUE(Exists(host_.tempAvi));
    EXPECT_TRUE(Exists(host_.tempWav));
    EXPECT_FALSE(Exists(chosen_));
    // Nothing was saved, and the box says so and where the recording waits.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The box names both temporary paths one per line, then a blank line, then the text saying the
    // recording is offered again at the next start.
    EXPECT_EQ(boxes.Boxes()[0].text, GetText("MsgBox", "NotJoinedKept") + host_.tempAvi + "\n" + host_.tempWav +
                                         "\n\n" + GetText("MsgBox", "OfferedAtNextStart"));
    EXPECT_EQ(boxes.Boxes()[0].owner, host_.MainWindow());
    EXPECT_TRUE(Opened().empty());
}

TEST_F(RecordFinishTest, FormatsForTheConverterGoToTheConverterWorker) {
    // Each row pairs a type with the name and the Save As filter the test expects for it: 102 with
    // MP4 and sound, 104 with WMV and no sound.
    struct Row {
        std::int32_t type;
        bool sound;
        const char* name;
        const char* filter;
    };
    const Row rows[] = {
        {102, true, "clip.mp4", "MP4 - MPEG-4 Video(*.mp4)|*.mp4||"},
        {104, false, "clip.wmv", "WMV - Windows Media Video(*.wmv)|*.wmv||"},
    };
    for (const Row& row : rows) {
        Record(row.sound);
        host_.job.VideoType = row.type;
        // The recorded length is given as 2 seconds for the run, ahead of the converter's
        // time=1.00 progress line.
        host_.job.RecordedSeconds = 2;
        chosen_ = dir_.File(row.name);
        FakeConverter converter;
        // The first run of the converter only prints a bitrate line.
        converter.Script({{"bitrate: 1250 kb/s"}});
        // Held until the test has looked at the flag: one chunk, then the end.
        converter.Script({{"time=1.00 bitrate=1.0kbits/s\n"}, {true, 0, 0}, /*writesOutput=*/true, /*stepwise=*/true});
        services_.launcher = &converter;
        services_.programFolder = "/opt/rz/";
        requests_.clear();
        RecordFinisher finisher(host_, services_);
        testsupport::MessageBoxRecorder boxes;
        LogMark log;
        finisher.OnRecordFinish(0, 0);
        // The output path and the converting flag are already set when OnRecordFinish returns,
        // while the converter is still held.
        EXPECT_EQ(OutputPath(), chosen_);
        EXPECT_EQ(host_.converting, 1) << "set before the worker runs";
        converter.Release();
        converter.Release();
        ASSERT_EQ(requests_.size(), 1u);
        EXPECT_EQ(requests_[0].filter, row.filter);
        // "Complete!" in the log marks the end of the worker, after which the flag must be back at
        // 0.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return log.Since().find("Complete!") != std::string::npos; }));
        EXPECT_EQ(host_.converting, 0);
        const auto starts = converter.Starts();
        // Two runs: the bitrate query, then the conversion.
        ASSERT_EQ(starts.size(), 2u);
        // With sound, the conversion gets two more arguments than without.
        EXPECT_EQ(starts[1].size(), row.sound ? 9u : 7u) << "the sound goes in as the second input";
        // The last argument is an intermediate file beside the chosen name. The converter writes
        // "converted" there, the result is moved into chosen_, and the intermediate is removed.
        EXPECT_TRUE(IsWrittenBeside(starts[1].back(), chosen_)) << starts[1].back();
        EXPECT_EQ(testsupport::ReadFile(chosen_), "converted");
        EXPECT_FALSE(Exists(starts[1].back()));
        EXPECT_FALSE(Exists(host_.tempAvi));
        if (row.sound) {
            EXPECT_FALSE(Exists(host_.tempWav));
        }
        // No AVI with the chosen name's stem is left in the folder.
        EXPECT_FALSE(Exists(dir_.File("clip.avi"))) << "no AVI beside the chosen name";
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, std::string(GetText("MsgBox", "SaveFile")) + chosen_ + GetText("MsgBox", "SaveSuccess"));
        // The converted file is the last one opened.
        EXPECT_EQ(Opened().back(), chosen_);
    }
}

// Without sound, the temporary AVI is copied by a worker thread instead of joined.
TEST_F(RecordFinishTest, CopyWorkerSavesVideoWithoutSoundAndRefusesAnExistingFile) {
    Record(false);
    chosen_ = dir_.File("copy.avi");
    const std::string original = testsupport::ReadFile(host_.tempAvi);
    RecordFinisher finisher(host_, services_);
    testsupport::MessageBoxRecorder boxes;
    LogMark log;
    finisher.OnRecordFinish(0, 0);
    EXPECT_EQ(OutputPath(), chosen_);
    // A non-default id means a worker thread was started for the copy.
    EXPECT_NE(finisher.WorkerId(), std::thread::id());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return log.Since().find("Copy Complete!") != std::string::npos; }));
    // Once the copy has finished, StopCopies returns false and the recorder is not ended by the
    // worker.
    EXPECT_FALSE(finisher.StopCopies()) << "a quit now is the caller's to carry out";
    EXPECT_EQ(host_.ended, 0);
    // The copy is byte-for-byte the temporary file.
    EXPECT_EQ(testsupport::ReadFile(chosen_), original);
    EXPECT_FALSE(Exists(host_.tempAvi));
    EXPECT_EQ(Opened(), std::vector<std::string>{chosen_});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Rivive Zuzuve");
    EXPECT_EQ(boxes.Boxes()[0].owner, host_.MainWindow());
    // The bar went back to 0-100 and the window was hidden.
    ASSERT_TRUE(testsupport::WaitUntil([] { return !CProgessDlg::Instance()->isVisible(); }));
    // After the copy, the bar's maximum is 100 again.
    EXPECT_EQ(CProgessDlg::Instance()->Bar()->maximum(), 100);

    // A second recording into the same name: refused, the file and the recording are kept.
    Record(false);
    LogMark second;
    finisher.OnRecordFinish(0, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return second.Since().find("CopyFileEx Error!") != std::string::npos; }));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return boxes.Boxes().size() == 2u; }));
    // rfind(prefix, 0) == 0 checks that the box text starts with OutputNotCreated, the folder and
    // a newline. The lines after that are not checked here.
    EXPECT_EQ(boxes.Boxes()[1].text.rfind(GetText("MsgBox", "OutputNotCreated") + FolderOf(chosen_) + "\n", 0), 0u)
        << boxes.Boxes()[1].text;
    EXPECT_EQ(boxes.Boxes()[1].caption, "Note");
    EXPECT_TRUE(Exists(host_.tempAvi));
    EXPECT_EQ(testsupport::ReadFile(chosen_), original);
    ASSERT_TRUE(testsupport::WaitUntil([] { return !CProgessDlg::Instance()->isVisible(); }));
}

// An MP4 encoded while recording is saved as it is, with sound or without: no converter, an
// existing file replaced as the converter would, the temporary video and sound file both gone.
TEST_F(RecordFinishTest, Mp4EncodedWhileRecordingIsCopiedIntoPlaceWithoutTheConverter) {
    for (const bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "with sound" : "without sound");
        // This run's temporary video is an MP4 file at temp.mp4, not temp.avi.
        host_.tempAvi = dir_.File("temp.mp4");
        testsupport::WriteFile(host_.tempAvi, "fragmented mp4 stand-in");
        host_.job.RecordAudio = sound ? 1 : 0;
        if (sound) WriteWave(host_.tempWav);
        // The MP4 type is taken from settings::kVideoMp4 instead of a number.
        host_.job.VideoType = settings::kVideoMp4;
        chosen_ = dir_.File("clip.mp4");
        // An older file at the chosen name must be replaced by the copy.
        testsupport::WriteFile(chosen_, "an older file");
        RecordFinisher finisher(host_, services_);
        testsupport::MessageBoxRecorder boxes;
        LogMark log;
        finisher.OnRecordFinish(0, 0);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return log.Since().find("Copy Complete!") != std::string::npos; }));
        // The bytes arrive unchanged, with no join or conversion.
        EXPECT_EQ(testsupport::ReadFile(chosen_), "fragmented mp4 stand-in");
        EXPECT_FALSE(Exists(host_.tempAvi));
        // The temporary sound file is deleted even though it went into no output.
        EXPECT_FALSE(Exists(host_.tempWav));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return boxes.Boxes().size() == 1u; }));
        EXPECT_EQ(boxes.Boxes()[0].text, std::string(GetText("MsgBox", "SaveFile")) + chosen_ + GetText("MsgBox", "SaveSuccess"));
        EXPECT_EQ(Opened().back(), chosen_);
        ASSERT_TRUE(testsupport::WaitUntil([] { return !CProgessDlg::Instance()->isVisible(); }));
    }
}

TEST_F(RecordFinishTest, FailedSaveKeepsVideoAndSoundSideBySide) {
    // Only SaveV fails, with AVIERR_FILEWRITE. Every other merge call goes to the real
    // PlatformMergeApi, so the files open and the save alone fails.
    struct FailingSave : PlatformMergeApi {
        AVIERR SaveV(const std::string&, const AviSaveCallback&, int, AviStream* const*,
                     AVICOMPRESSOPTIONS* const*) override {
            return platform::media::AVIERR_FILEWRITE;
        }
    } failing;
    // The finisher uses this object for its merges as long as it lives, and it lives for the whole
    // test.
    services_.mergeApi = &failing;
    Record(true);
    const std::string video = testsupport::ReadFile(host_.tempAvi), sound = testsupport::ReadFile(host_.tempWav);
    chosen_ = dir_.File("out.avi");
    RecordFinisher finisher(host_, services_);
    testsupport::MessageBoxRecorder boxes;
    LogMark log;
    finisher.OnRecordFinish(0, 0);
    Settle();
    // With the save failed, the video is copied byte-for-byte to chosen_ and the sound to chosen_
    // + ".wav".
    EXPECT_EQ(testsupport::ReadFile(chosen_), video);
    EXPECT_EQ(testsupport::ReadFile(chosen_ + ".wav"), sound);
    EXPECT_FALSE(Exists(host_.tempAvi));
    EXPECT_FALSE(Exists(host_.tempWav));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "one box: both paths, no word of a video saved alone";
    EXPECT_EQ(boxes.Boxes()[0].text, GetText("MsgBox", "FailedMessage") + chosen_ + "\n" + chosen_ + ".wav");
    EXPECT_EQ(boxes.Boxes()[0].owner, host_.MainWindow());
    // A failed save is logged as error code 5.
    EXPECT_NE(log.Since().find("Merge_Video_And_Sound_File Error code 5!"), std::string::npos);
    EXPECT_TRUE(Opened().empty());

    // A sound copy that cannot be written keeps the whole recording, and no half of it is left
    // at the chosen place.
    Record(true);
    chosen_ = dir_.File("second.avi");
    // A folder at the sound copy's path, so the sound cannot be written there. The merge still
    // fails through the same object.
    fs::create_directory(chosen_ + ".wav");  // a folder in the sound copy's place
    finisher.OnRecordFinish(0, 0);
    Settle();
    // When the sound copy fails, the video copy is not left at the chosen place either, and both
    // temporary files are kept.
    EXPECT_FALSE(Exists(chosen_));
    EXPECT_TRUE(Exists(host_.tempAvi));
    EXPECT_TRUE(Exists(host_.tempWav));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    // The box is the OutputNotCreated kind for the chosen folder, not FailedMessage.
    EXPECT_EQ(boxes.Boxes()[1].text.rfind(GetText("MsgBox", "OutputNotCreated") + FolderOf(chosen_) + "\n", 0), 0u);
    EXPECT_EQ(boxes.Boxes()[1].owner, host_.MainWindow());
}

// Each source's own track is joined after the mix and goes with the temporary files; when the join
// fails, the tracks are kept beside the video and its sound, and the box names them all.
TEST_F(RecordFinishTest, SourceTracksAreJoinedAfterTheMixOrKeptBesideIt) {
    struct FailingSave : PlatformMergeApi {
        AVIERR SaveV(const std::string&, const AviSaveCallback&, int, AviStream* const*,
                     AVICOMPRESSOPTIONS* const*) override {
            return platform::media::AVIERR_FILEWRITE;
        }
    } failing;
    // One recorder for both rounds, so the failing round checks its last box.
    testsupport::MessageBoxRecorder boxes;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the join fails" : "joined");
        // The joined round sets no merge API and still expects a full join with three sound
        // streams.
        services_.mergeApi = fails ? &failing : nullptr;
        RecordFinisher finisher(host_, services_);
        Record(true);
        // Two per-source tracks: a microphone and a program, each in a temporary file next to
        // temp.wav.
        host_.job.SoundTracks = {{"Microphone", dir_.File("temp.source-microphone.wav")},
                                 {"Quartz tone", dir_.File("temp.source-program.wav")}};
        for (const audio::SoundTrack& track : host_.job.SoundTracks) WriteWave(track.path);
        // The program track's bytes, to compare with the copy kept beside the video.
        const std::string track = testsupport::ReadFile(host_.job.SoundTracks[1].path);
        chosen_ = dir_.File(fails ? "kept.avi" : "joined.avi");
        finisher.OnRecordFinish(0, 0);
        Settle();
        // The tracks' temporary files go in both rounds: joined, or copied beside the video.
        for (const audio::SoundTrack& t : host_.job.SoundTracks) EXPECT_FALSE(Exists(t.path)) << t.path;
        if (!fails) {
            // Three 16-bit PCM sound streams: the mix, then the two tracks.
            EXPECT_EQ(mediatest::Probe(chosen_, "codec_name", "a"), "pcm_s16le\npcm_s16le\npcm_s16le");
            // The third sound stream (a:2) is titled "Quartz tone". The tracks follow the mix in
            // the order they were listed.
            EXPECT_EQ(mediatest::Probe(chosen_, "codec_name:stream_tags=title", "a:2"), "pcm_s16le\nQuartz tone");
            continue;
        }
        // The kept track is named from the chosen path plus the part of the temporary name after
        // "temp": temp.source-program.wav gives chosen_ + ".source-program.wav".
        EXPECT_TRUE(testsupport::ReadFile(chosen_ + ".source-program.wav") == track) << "the program's track beside";
        ASSERT_FALSE(boxes.Boxes().empty());
        // The box lists the video, its sound, then each track, one per line, in track order.
        EXPECT_EQ(boxes.Boxes().back().text, GetText("MsgBox", "FailedMessage") + chosen_ + "\n" + chosen_ +
                                                 ".wav\n" + chosen_ + ".source-microphone.wav\n" + chosen_ +
                                                 ".source-program.wav");
    }
}

// The file names directly inside a folder, sorted so that lists can be compared in a fixed order.
// directory_iterator throws if the folder does not exist.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A quit confirmed while the join saves stops it, as it stops a copy: no output, the recording
// kept for the next start, and the worker ends the recorder.
TEST_F(RecordFinishTest, AQuitDuringTheJoinStopsItAndKeepsTheRecording) {
    // A save that never finishes by itself: percent goes 0, 1, …, 98, then (98 + 1) % 99 = 0
    // again, so it never reaches 100. It ends only when the callback returns non-zero, and then it
    // returns AVIERR_USERABORT.
    struct SlowSave : PlatformMergeApi {
        std::atomic<bool> saving{false};
        AVIERR SaveV(const std::string&, const AviSaveCallback& cb, int, AviStream* const*,
                     AVICOMPRESSOPTIONS* const*) override {
            // Set on entry, so the test asks to stop only while the join is actually saving.
            saving = true;
            for (int percent = 0; percent < 100; percent = (percent + 1) % 99) {
                if (cb && cb(percent) != 0) return platform::media::AVIERR_USERABORT;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return platform::media::AVIERR_OK;
        }
    } slow;
    services_.mergeApi = &slow;
    Record(true);
    chosen_ = dir_.File("stopped.avi");
    testsupport::MessageBoxRecorder boxes;
    LogMark log;
    RecordFinisher finisher(host_, services_);
    finisher.OnRecordFinish(0, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return slow.saving.load(); }));
    // true means the worker itself ends the recorder, counted once in host_.ended after Settle.
    EXPECT_TRUE(finisher.StopCopies()) << "the worker ends the recorder";
    Settle();
    EXPECT_EQ(host_.ended, 1);
    EXPECT_FALSE(Exists(chosen_));
    // The folder holds only the two temporary files: no partial output and no sound copy.
    EXPECT_TRUE(NamesIn(dir_.Path()) == std::vector<std::string>({"temp.avi", "temp.wav"}))
        << "nothing half made beside it";
    EXPECT_TRUE(Exists(host_.tempAvi));
    EXPECT_TRUE(Exists(host_.tempWav));
    // A quit shows no boxes.
    EXPECT_TRUE(boxes.Boxes().empty());
    // The log line is kQuitKeptLine followed directly by the temporary video's path.
    EXPECT_NE(log.Since().find(std::string(kQuitKeptLine) + host_.tempAvi), std::string::npos) << log.Since();
}

// The two ways a recording is finished automatically: the finish handler with AutoSave, and the
// session's end.
enum class Policy { kFinishHandler, kSessionEnd };
// Readable names for SCOPED_TRACE.
const char* PolicyName(Policy policy) { return policy == Policy::kFinishHandler ? "finish handler" : "session end"; }


// A folder that already holds a file under every name the recorder could choose in the next
// minute: each of them is left as it was, and the recording takes a numbered name.
TEST_F(RecordFinishTest, AFolderHoldingEveryNameKeepsEachFileAndTheRecordingTakesANumberedName) {
    // Rows for a joined AVI and for an MP4 copied as recorded. Each runs through both policies, in
    // a fresh folder per run.
    struct Row {
        const char* what;
        std::int32_t videoType;
        bool encodedWhileRecording;
    };
    const Row rows[] = {{"AVI with sound", 100, false}, {"MP4 encoded while recording, with sound", 102, true}};
    testsupport::MessageBoxRecorder boxes;
    int n = 0;
    for (const Row& row : rows) {
        for (const Policy policy : {Policy::kFinishHandler, Policy::kSessionEnd}) {
            SCOPED_TRACE(std::string(row.what) + ", " + PolicyName(policy));
            const std::string folder = dir_.File("full-" + std::to_string(n++));
            fs::create_directories(folder);
            std::map<std::string, std::string> before;
            const std::time_t now = std::time(nullptr);
            // Fills 65 names, one for each second from 2 seconds before now to 62 seconds after.
            // Any second in which the save falls during the next minute then finds its plain name
            // taken.
            for (std::time_t t = now - 2; t <= now + 62; ++t) {
                std::tm local{};
                // localtime_r fills the caller's tm, and a null result fails the test.
                ASSERT_TRUE(localtime_r(&t, &local));
                const std::string name = DefaultFileName(row.videoType, local);
                before[name] = "the user's own " + name;
                testsupport::WriteFile(folder + "/" + name, before[name]);
            }
            // Built directly instead of coming from the host, so both policies get the same
            // recording.
            recording::FinishedRecording rec;
            rec.tempAviPath = dir_.File(row.encodedWhileRecording ? "temp.mp4" : "temp.avi");
            rec.tempWavPath = dir_.File("temp.wav");
            if (row.encodedWhileRecording) testsupport::WriteFile(rec.tempAviPath, "fragmented mp4 stand-in");
            else WriteVideo(rec.tempAviPath);
            WriteWave(rec.tempWavPath);
            rec.RecordAudio = 1;
            rec.VideoType = row.videoType;
            rec.AutoSave = 1;
            if (policy == Policy::kFinishHandler) {
                host_.settings.AutoSaveDir = folder;
                RecordFinisher finisher(host_, services_);
                // Finish takes the recording itself, with no ticket or posted message.
                finisher.Finish(rec);
                Settle();
            } else {
                // SaveAtSessionEnd returns the paths it saved. Here it saves one file.
                EXPECT_EQ(SaveAtSessionEnd(rec, folder, {}).size(), 1u);
            }
            std::vector<std::string> added;
            // Every name written beforehand must keep its own contents. Names not written
            // beforehand are collected as the added files.
            for (const std::string& name : NamesIn(folder)) {
                const auto kept = before.find(name);
                if (kept == before.end()) {
                    added.push_back(name);
                } else {
                    EXPECT_EQ(testsupport::ReadFile(folder + "/" + name), kept->second) << name;
                }
            }
            // Exactly one new file; none of the 65 files is replaced or removed.
            EXPECT_EQ(NamesIn(folder).size(), before.size() + 1) << "none of them replaced or removed";
            ASSERT_EQ(added.size(), 1u);
            const std::string ext = row.encodedWhileRecording ? "mp4" : "avi";
            // The taken plain name gets "-2" before the extension.
            EXPECT_TRUE(std::regex_match(added[0], std::regex(R"(Recorder-\d\d-\d\d_\d{6}-2\.)" + ext))) << added[0];
            const std::string out = folder + "/" + added[0];
            if (row.encodedWhileRecording) {
                EXPECT_EQ(testsupport::ReadFile(out), "fragmented mp4 stand-in");
            } else {
                EXPECT_FALSE(mediatest::Probe(out, "codec_name", "a:0").empty()) << "joined with its sound";
            }
            EXPECT_FALSE(Exists(rec.tempAviPath));
            EXPECT_FALSE(Exists(rec.tempWavPath));
        }
    }
}

// Every result the join can give, through both ways of finishing automatically: the same files
// are saved or kept, and the finish handler tells the user what became of the recording.
TEST_F(RecordFinishTest, EveryJoinResultGivesTheSameFilesThroughBothPolicies) {
    // Forces one join result at a time. Each override fails or falsifies one step and otherwise
    // calls the real API.
    struct Forced : PlatformMergeApi {
        int result = kMergeJoined;
        bool retry = false;  // the compressed format fails, the recorded one works
        int infos = 0, saves = 0;
        AVIERR FileOpen(AviFile** f, const std::string& p, std::uint32_t m) override {
            if (result == kMergeVideoError) return platform::media::AVIERR_FILEOPEN;
            return PlatformMergeApi::FileOpen(f, p, m);
        }
        AVIERR StreamOpenFromFile(AviStream** s, const std::string& p, std::uint32_t t, long i,
                                  std::uint32_t m) override {
            if (result == kMergeAudioError) return platform::media::AVIERR_FILEOPEN;
            return PlatformMergeApi::StreamOpenFromFile(s, p, t, i, m);
        }
        AVIERR StreamInfo(AviStream* s, AVISTREAMINFO* info) override {
            const AVIERR rc = PlatformMergeApi::StreamInfo(s, info);
            // The calls are counted, and even-numbered ones are treated as the first stream and
            // odd-numbered ones as the second. NotVideo makes the first stream report audio, and
            // NotAudio makes the second report video.
            const int stream = infos++ % 2;
            if (result == kMergeNotVideo && stream == 0) info->fccType = platform::media::streamtypeAUDIO;
            if (result == kMergeNotAudio && stream == 1) info->fccType = platform::media::streamtypeVIDEO;
            return rc;
        }
        AVIERR SaveV(const std::string& path, const AviSaveCallback& cb, int count, AviStream* const* streams,
                     AVICOMPRESSOPTIONS* const* options) override {
            // With retry, the first save fails and is counted (saves goes 0 → 1). The second call
            // sees 1 and does the real save.
            if (result == kMergeSaveFailed || (retry && saves++ == 0)) return platform::media::AVIERR_BADFORMAT;
            return PlatformMergeApi::SaveV(path, cb, count, streams, options);
        }
    };
    // Which box the finish handler must show for each row.
    enum Told { kSaved, kSavedRecordedFormat, kSideBySide, kVideoAlone, kKept };
    struct Row {
        const char* what;
        int result;
        bool retry;
        bool soundFile;
        // Sorted name endings, so ".avi" comes before ".avi.wav", matching the sorted names from
        // NamesIn.
        std::vector<const char*> saved;  // what the folder holds after, by name ending
        Told told;
    };
    const Row rows[] = {
        {"joined", kMergeJoined, false, true, {".avi"}, kSaved},
        {"joined in the recorded sound format", kMergeJoined, true, true, {".avi"}, kSavedRecordedFormat},
        {"video unreadable", kMergeVideoError, false, true, {}, kKept},
        {"sound unreadable", kMergeAudioError, false, true, {".avi", ".avi.wav"}, kSideBySide},
        {"sound file missing", kMergeAudioError, false, false, {".avi"}, kVideoAlone},
        {"first stream not video", kMergeNotVideo, false, true, {}, kKept},
        {"second stream not sound", kMergeNotAudio, false, true, {".avi", ".avi.wav"}, kSideBySide},
        {"save failed", kMergeSaveFailed, false, true, {".avi", ".avi.wav"}, kSideBySide},
    };
    int n = 0;
    for (const Row& row : rows) {
        for (const Policy policy : {Policy::kFinishHandler, Policy::kSessionEnd}) {
            SCOPED_TRACE(std::string(row.what) + ", " + PolicyName(policy));
            Forced api;
            api.result = row.result;
            api.retry = row.retry;
            const std::string folder = dir_.File("policy-" + std::to_string(n++));
            recording::FinishedRecording rec;
            rec.tempAviPath = dir_.File("temp.avi");
            rec.tempWavPath = dir_.File("temp.wav");
            WriteVideo(rec.tempAviPath);
            // Removes a sound file left by an earlier run, then writes one only when the row has
            // one.
            fs::remove(rec.tempWavPath);
            if (row.soundFile) WriteWave(rec.tempWavPath);
            rec.RecordAudio = 1;
            rec.AutoSave = 1;
            // A fresh recorder per run, so exactly one box can be expected.
            testsupport::MessageBoxRecorder boxes;
            if (policy == Policy::kFinishHandler) {
                host_.settings.AutoSaveDir = folder;
                services_.mergeApi = &api;
                RecordFinisher finisher(host_, services_);
                finisher.Finish(rec);
                Settle();
            } else {
                // The session end is given the forced API directly. It returns as many paths as
                // the row expects files.
                const std::vector<std::string> saved = SaveAtSessionEnd(rec, folder, {}, &api);
                EXPECT_EQ(saved.size(), row.saved.size());
                EXPECT_TRUE(boxes.Boxes().empty()) << "nobody is asked or told";
            }
            const std::vector<std::string> names = NamesIn(folder);
            ASSERT_EQ(names.size(), row.saved.size());
            // Dots in the ending are escaped, so ".avi.wav" becomes "\.avi\.wav" after the name
            // pattern.
            for (std::size_t i = 0; i < names.size(); ++i)
                EXPECT_TRUE(std::regex_match(names[i], std::regex(R"(Recorder-\d\d-\d\d_\d{6})" +
                                                                  std::regex_replace(row.saved[i], std::regex(R"(\.)"), R"(\.)"))))
                    << names[i];
            // Nothing saved means the temporary video stays, and the sound stays only if there was
            // one.
            const bool kept = row.saved.empty();
            EXPECT_EQ(Exists(rec.tempAviPath), kept);
            EXPECT_EQ(Exists(rec.tempWavPath), kept && row.soundFile);
            if (!names.empty()) {
                // names[0] is the video, since ".avi" sorts first.
                EXPECT_EQ(mediatest::Probe(folder + "/" + names[0], "codec_name", "v:0"), "msvideo1");
            }
            if (row.told == kSaved || row.told == kSavedRecordedFormat) {
                EXPECT_FALSE(mediatest::Probe(folder + "/" + names[0], "codec_name", "a:0").empty());
            }
            // Only the finish handler tells the user. The session end was checked above for
            // showing no box.
            if (policy != Policy::kFinishHandler) continue;
            const std::string video = names.empty() ? "" : folder + "/" + names[0];
            std::string text;
            switch (row.told) {
                // SavedFileText builds the plain saved message.
                case kSaved: text = SavedFileText(1, video); break;
                case kSavedRecordedFormat:
                    // A join that needed the recorded sound format adds one line after the saved
                    // message.
                    text = SavedFileText(1, video) + "\n" + GetText("MsgBox", "SoundRecordedFormat");
                    break;
                case kSideBySide: text = GetText("MsgBox", "FailedMessage") + video + "\n" + video + ".wav"; break;
                case kVideoAlone: text = GetText("MsgBox", "UnableCombine") + std::string("\n") + video; break;
                case kKept:
                    text = GetText("MsgBox", "NotJoinedKept") + rec.tempAviPath + "\n" + rec.tempWavPath + "\n\n" +
                           GetText("MsgBox", "OfferedAtNextStart");
                    break;
            }
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, text);
            EXPECT_EQ(boxes.Boxes()[0].owner, host_.MainWindow());
        }
    }
}

}  // namespace

// The finisher owns its workers: when it goes, a copy still running is stopped (its recording
// kept) and every worker has ended, with nothing of it left running.
TEST_F(RecordFinishTest, WorkersEndWithTheirFinisher) {
    // A copy without sound, so a worker thread is started.
    Record(false);
    chosen_ = dir_.File("owned.avi");
    testsupport::MessageBoxRecorder boxes;
    {
        RecordFinisher finisher(host_, services_);
        finisher.OnRecordFinish(0, 0);
        EXPECT_NE(finisher.WorkerId(), std::thread::id());
    }
    // Checked at once, with no wait: by the time the destructor returns, no finish is in progress.
    EXPECT_EQ(FinishesInProgress(), 0) << "the worker was joined";
    // Either the copy ended first (saved), or it was stopped (the recording kept).
    EXPECT_TRUE(Exists(chosen_) != Exists(host_.tempAvi));
}
