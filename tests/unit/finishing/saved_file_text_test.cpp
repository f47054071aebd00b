/*
 * Tests the saved-file message and its listener. SavedFileText gets a fresh SavedFileNotes for
 * each stop reason. Its text must begin with the AutoSaveFile phrase, the path and the SaveSuccess
 * phrase, then hold the case's parts in the listed order. ShowSavedFileMessage passes the path and
 * the recording's seconds to the listener set by SetSavedFileListener, at a moment when the
 * recorder has no box yet. An empty listener stops those calls while the boxes still show.
 */
#include "companions/phrasebook/phrasebook.h"
#include "finishing/saved_file_message.h"
#include "recording/stop_limits.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using finishing::SavedFileNotes;

// The saved-file message says why a recording stopped by itself, after the saved path and before
// any note on its sound.
TEST(SavedFileText, NamesWhyTheRecordingStoppedByItself) {
    // One stop reason, the missing sound it reports, and the text expected after the path;
    // kLimitNone with no parts must give exactly the start.
    struct Case {
        std::int32_t stoppedBy;
        std::uint32_t soundMissingMs;
        std::vector<std::string> parts;  // in this order after the path
    } cases[] = {
        {recording::kLimitNone, 0, {}},
        {recording::kLimitTime, 0, {GetText("MsgBox", "StoppedAfterTime"), "0:00:05"}},
        {recording::kLimitFreeSpace, 1500, {"/tmp/rz-small", "1.5 s"}},
    };
    for (const Case& c : cases) {
        SavedFileNotes notes;
        notes.stoppedBy = c.stoppedBy;
        // Fixed for every case: the time case expects these 5 seconds as 0:00:05, and the
        // free-space case expects this folder.
        notes.stopAfterSeconds = 5;
        notes.stoppedFolder = "/tmp/rz-small";
        notes.soundMissingMs = c.soundMissingMs;
        const std::string text = finishing::SavedFileText(1, "/out/a.avi", notes);
        std::string expectedStart = std::string(GetText("MsgBox", "AutoSaveFile")) + "/out/a.avi" +
                                    GetText("MsgBox", "SaveSuccess");
        // rfind with a start of 0 can only match at position 0, so this checks that the text
        // begins with the expected start.
        ASSERT_EQ(text.rfind(expectedStart, 0), 0u) << text;
        if (c.parts.empty()) EXPECT_EQ(text, expectedStart);
        std::size_t at = expectedStart.size();
        for (const std::string& part : c.parts) {
            // A phrase with a %1 placeholder is matched only up to it, since the filled value
            // follows; when find gives npos the whole part is kept.
            const std::string wanted = part.substr(0, part.find("%1"));
            // Each search starts where the last match began, so the parts must occur in the listed
            // order.
            at = text.find(wanted, at);
            ASSERT_NE(at, std::string::npos) << wanted << " missing in order from " << text;
        }
    }
}

// Each saved file is told to the listener, with the recording's length, before its message shows;
// a cleared listener hears nothing more.
TEST(SavedFileListener, ToldOfEachSavedFileBeforeItsMessage) {
    testsupport::MessageBoxRecorder boxes;
    std::vector<std::pair<std::string, std::int64_t>> told;
    std::size_t boxesWhenTold = 99;
    finishing::SetSavedFileListener([&](const std::string& path, std::int64_t seconds) {
        told.emplace_back(path, seconds);
        boxesWhenTold = boxes.Boxes().size();
    });
    recording::FinishedRecording recording;
    recording.RecordedSeconds = 7;
    finishing::ShowSavedFileMessage(0, 1, "/out/a.avi", finishing::NotesOf(recording));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(std::string("/out/a.avi"), std::int64_t{7}));
    EXPECT_EQ(boxesWhenTold, 0u) << "told only after the message was answered";
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    finishing::SetSavedFileListener({});
    finishing::ShowSavedFileMessage(0, 1, "/out/b.avi", finishing::NotesOf(recording));
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}
