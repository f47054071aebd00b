#pragma once
// The saved-file message: ("MsgBox", "AutoSaveFile") or ("MsgBox", "SaveFile") by the job's
// AutoSave, then the output path, then ("MsgBox", "SaveSuccess"); owned by the main window,
// the application's name as caption, an OK button and no icon. Notes on the recording follow:
// why it stopped by itself (the time set ran out, free space fell below the floor), and sound
// missing from it (the sound server was lost, ("MsgBox", "SoundMissing") with its length), sources
// lost, or the chosen program's sound missing for a while; and a join that kept the sound in its
// recorded format because the compressed one could not be used.
// Thread contract: any thread (the box is shown on the user-interface thread).
#include "platform/core/types.h"
#include "recording/finished_recording.h"

#include <cstdint>
#include <functional>
#include <string>

namespace finishing {

struct SavedFileNotes {
    std::uint32_t soundMissingMs = 0;
    std::string lostSources;
    std::int32_t stoppedBy = 0;  // a recording::LimitStop
    std::string stoppedFolder;   // the folder that ran short of space
    std::uint32_t stopAfterSeconds = 0;
    std::string programMissing;  // the chosen program, when its sound was missing for a while
    std::int64_t recordedSeconds = 0;  // the recording's length, for the saved-file listener
    bool soundRecordedFormat = false;  // the chosen sound format failed: joined in the recorded one
};

SavedFileNotes NotesOf(const recording::FinishedRecording& recording);

std::string SavedFileText(std::int32_t autoSave, const std::string& path, const SavedFileNotes& notes = {});
// Told of each file saved (its path and the recording's length) just before its message shows,
// on the thread that saved it; empty: no one is told. Replaces any earlier listener.
using SavedFileListener = std::function<void(const std::string& path, std::int64_t seconds)>;
void SetSavedFileListener(SavedFileListener listener);

void ShowSavedFileMessage(platform::WindowHandle mainWindow, std::int32_t autoSave, const std::string& path,
                          const SavedFileNotes& notes = {});

}  // namespace finishing
