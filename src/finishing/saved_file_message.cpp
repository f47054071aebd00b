/*
 * Builds the text of the saved-file message from a recording's notes and shows it in a box, first
 * telling the one process-wide listener. The listener is kept behind a lock, so any thread may set
 * or call it. NotesOf copies the fields from a FinishedRecording but leaves soundRecordedFormat
 * false for the caller to set.
 */
#include "finishing/saved_file_message.h"

#include "companions/phrasebook/phrasebook.h"
#include "finishing/finish_texts.h"
#include "platform/core/guarded.h"
#include "platform/core/message_box.h"
#include "recording/stop_limits.h"

#include <cstdio>

namespace finishing {

namespace {

std::string Filled(const char* key, const std::string& value) { return FilledText("MsgBox", key, {value}); }

std::string Tenths(std::uint32_t ms) {
    char seconds[32];
    // Milliseconds become seconds with one decimal; for example, 2340 gives "2.3".
    std::snprintf(seconds, sizeof seconds, "%.1f", ms / 1000.0);
    return seconds;
}

platform::Guarded<SavedFileListener>& Listener() {
    // A function-local static, so it is built on first use whatever the order of static
    // initialisation.
    static platform::Guarded<SavedFileListener> listener;
    return listener;
}

}  // namespace

void SetSavedFileListener(SavedFileListener listener) { *Listener().Lock() = std::move(listener); }

SavedFileNotes NotesOf(const recording::FinishedRecording& recording) {
    SavedFileNotes notes;
    notes.soundMissingMs = recording.SoundMissingMs;
    notes.lostSources = recording.SoundLostSources;
    notes.stoppedBy = recording.StoppedBy;
    notes.stoppedFolder = recording.StoppedFolder;
    notes.stopAfterSeconds = recording.StopAfterSeconds;
    notes.programMissing = recording.SoundProgramMissing;
    notes.recordedSeconds = recording.RecordedSeconds;
    return notes;
}

std::string SavedFileText(std::int32_t autoSave, const std::string& path, const SavedFileNotes& notes) {
    std::string text = std::string(GetText("MsgBox", autoSave ? "AutoSaveFile" : "SaveFile")) + path +
                       GetText("MsgBox", "SaveSuccess");
    // A time limit and a free-space stop exclude each other, so only one stop note is ever added.
    if (notes.stoppedBy == recording::kLimitTime)
        text += "\n" + Filled("StoppedAfterTime",
                              recording::FormatDuration(static_cast<std::int32_t>(notes.stopAfterSeconds)));
    else if (notes.stoppedBy == recording::kLimitFreeSpace)
        text += "\n" + Filled("StoppedFreeSpace", notes.stoppedFolder);
    if (notes.soundMissingMs > 0) text += "\n" + Filled("SoundMissing", Tenths(notes.soundMissingMs));
    if (!notes.lostSources.empty()) text += "\n" + Filled("SoundSourceLost", notes.lostSources);
    if (!notes.programMissing.empty()) text += "\n" + Filled("ProgramSoundMissing", notes.programMissing);
    if (notes.soundRecordedFormat) text += "\n" + std::string(GetText("MsgBox", "SoundRecordedFormat"));
    return text;
}

void ShowSavedFileMessage(platform::WindowHandle mainWindow, std::int32_t autoSave, const std::string& path,
                          const SavedFileNotes& notes) {
    {
        auto listener = Listener().Lock();
        if (*listener) (*listener)(path, notes.recordedSeconds);
    }
    platform::MessageBox(mainWindow, SavedFileText(autoSave, path, notes), kApplicationName, platform::MB_OK);
}

}  // namespace finishing
