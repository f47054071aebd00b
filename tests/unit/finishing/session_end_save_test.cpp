// Saving at a session's end, with nobody to answer: what each kind of recording becomes in the
// automatic folder, what is kept for the offer, and the note the next start reads once.
#include "finish_files.h"
#include "../media/media_test_util.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/session_end_save.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace finishing;
using namespace finishtest;
namespace fs = std::filesystem;

// Lists a folder's entries sorted by path, so saved files compare in name order; with the
// error_code overload a missing folder gives an empty list instead of throwing.
std::vector<fs::path> FilesIn(const std::string& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(SessionEndSaveTest, EachRecordingIsSavedAsAnAviOrKeptForTheOffer) {
    // One recording to save: its video type, whether it has a sound file, whether its video can be
    // read, the extensions expected back, and text the log must hold; the cases given 1000 as join
    // limit take the too-long path their names describe.
    struct Case {
        const char* name;
        std::int32_t videoType;
        bool sound;
        bool videoReadable;
        std::vector<const char*> saved;  // extensions, in name order
        const char* logged;
        std::uint64_t joinLimit = kSessionEndJoinLimit;
        bool otherFileSystem = false;  // the automatic folder on /dev/shm, away from the temporary one
    };
    const Case cases[] = {
        {"AVI with sound, joined", 100, true, true, {".avi"}, "Saved at the session's end"},
        {"MP4 left unconverted", 102, true, true, {".avi"}, "The conversion to .mp4 was left out"},
        {"AVI without sound, copied", 100, false, true, {".avi"}, "Saved at the session's end"},
        {"unreadable video, kept", 100, true, false, {}, "recording kept"},
        {"too long to join, moved side by side", 100, true, true, {".avi", ".wav"}, "side by side", 1000},
        {"too long without sound, moved", 100, false, true, {".avi"}, "Saved at the session's end", 1000},
        {"too long, another file system: kept", 100, true, true, {}, "Too long to copy", 1000, true},
        {"too long without sound, another file system: kept", 100, false, true, {}, "Too long to copy", 1000, true},
    };
    // The join's own boxes are answered as the shutdown answers them.
    testsupport::MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir temp, out;
        recording::FinishedRecording rec;
        rec.tempAviPath = temp.File("temp.avi");
        // An unreadable video is a plain text file, which the save must keep rather than save.
        if (c.videoReadable) WriteVideo(rec.tempAviPath);
        else testsupport::WriteFile(rec.tempAviPath, "not a video");
        if (c.sound) {
            rec.tempWavPath = temp.File("temp.wav");
            WriteWave(rec.tempWavPath);
        }
        rec.RecordAudio = c.sound;
        rec.VideoType = c.videoType;
        // Parents that do not exist yet are made.
        std::string folder = out.File("a/b");
        // mkdtemp replaces the trailing XXXXXX in place through data(), so the string then names
        // the folder it made.
        std::string shm = "/dev/shm/rz-session-end-XXXXXX";
        if (c.otherFileSystem) {
            if (!mkdtemp(shm.data())) {
                std::printf("no /dev/shm here: \"%s\" left out\n", c.name);
                // Where no folder can be made under /dev/shm, the case is skipped rather than
                // failed.
                continue;
            }
            folder = shm + "/a/b";
        }
        // Removes the /dev/shm folder when the case ends, also when an ASSERT leaves the loop
        // early; the empty path used by the other cases removes nothing.
        struct RemoveAfter {
            std::string path;
            ~RemoveAfter() {
                std::error_code ec;
                if (!path.empty()) fs::remove_all(path, ec);
            }
        } removeShm{c.otherFileSystem ? shm : std::string()};
        LogMark log;
        // Runs with the case's join limit; the log mark sees only lines written from here on.
        const std::vector<std::string> saved = SaveAtSessionEnd(rec, folder, {}, nullptr, c.joinLimit);
        EXPECT_NE(log.Since().find(c.logged), std::string::npos) << log.Since();
        ASSERT_EQ(saved.size(), c.saved.size());
        // The folder must hold only the returned files, so a kept or failed case leaves no
        // part-written file behind.
        EXPECT_EQ(FilesIn(folder).size(), c.saved.size()) << "nothing half made";
        for (std::size_t i = 0; i < saved.size(); ++i) {
            EXPECT_EQ(fs::path(saved[i]).extension(), c.saved[i]);
        }
        if (!saved.empty()) {
            // The first saved file is the video, and its first video stream must be msvideo1
            // whichever way the case saved it.
            EXPECT_EQ(mediatest::Probe(saved[0], "codec_name", "v:0"), "msvideo1") << saved[0];
            // The sound is in the video, or beside it.
            if (c.sound) EXPECT_FALSE(mediatest::Probe(saved.back(), "codec_name", "a:0").empty()) << saved.back();
        }
        // Saved: nothing is left to offer; kept: both files stay.
        EXPECT_EQ(Exists(rec.tempAviPath), saved.empty());
        if (c.sound) EXPECT_EQ(Exists(rec.tempWavPath), saved.empty());
    }
}

// Saves two recordings into one folder back to back and expects two different paths and two files,
// neither overwriting the other.
TEST(SessionEndSaveTest, TwoRecordingsInOneSecondKeepTheirOwnFiles) {
    testsupport::TempDir temp, out;
    std::vector<std::string> saved;
    for (const char* name : {"temp.avi", "temp1.avi"}) {
        recording::FinishedRecording rec;
        rec.tempAviPath = temp.File(name);
        WriteVideo(rec.tempAviPath);
        for (std::string& path : SaveAtSessionEnd(rec, out.Path(), {})) saved.push_back(path);
    }
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_NE(saved[0], saved[1]);
    EXPECT_EQ(FilesIn(out.Path()).size(), 2u);
}

TEST(SessionEndSaveTest, TheNextStartTellsWhatWasSavedWhereOnce) {
    // Languages are loaded so that GetText gives the English phrase the box text is compared with.
    LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
    SelectLanguage("English");
    testsupport::TempDir config;
    testsupport::MessageBoxRecorder boxes;
    // With no note in the config folder, telling must show no box.
    TellSessionEndSaves(0, config.Path());
    EXPECT_TRUE(boxes.Boxes().empty()) << "nothing was saved: nothing to tell";

    // Two notes add up: the told text lists the paths of both, in the order noted, each on its own
    // line after the phrase.
    ASSERT_TRUE(NoteSessionEndSaves(config.Path(), {"/out/a.avi"}));
    ASSERT_TRUE(NoteSessionEndSaves(config.Path(), {"/out/b.avi", "/out/b.avi.wav"}));
    TellSessionEndSaves(0, config.Path());
    // The second tell finds no note because the first removed it, so only one box shows.
    TellSessionEndSaves(0, config.Path());
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "told once";
    EXPECT_EQ(boxes.Boxes()[0].text,
              std::string(GetText("MsgBox", "SessionEndSaved")) + "\n/out/a.avi\n/out/b.avi\n/out/b.avi.wav");
    EXPECT_FALSE(Exists(SessionEndNotePath(config.Path())));
}

}  // namespace
