/*
 * Runs one join job and tells what came of it. JoinThreadProc turns the shared CopyQuit into the
 * `stop` question that JoinAndSave asks, then checks for a pending quit before anything is shown.
 * With a quit it only logs and ends the recorder; without one it hands the outcome to ReportJoin,
 * which picks the log lines and the message box for each kind of outcome.
 */
#include "finishing/join_worker.h"

#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/finish_texts.h"
#include "platform/core/message_box.h"

namespace finishing {

namespace {

// Maps a merge result to its log line. Any value other than the three named ones, kMergeJoined
// included, gets the shared "2 or 4" line.
const char* ErrorLine(int mergeResult) {
    switch (mergeResult) {
        case kMergeVideoError: return "Merge_Video_And_Sound_File Error code 1!";
        case kMergeNotVideo: return "Merge_Video_And_Sound_File Error code 3!";
        case kMergeSaveFailed: return "Merge_Video_And_Sound_File Error code 5!";
        default: return "Merge_Video_And_Sound_File Error code 2 or 4!";
    }
}

void Warn(const JoinJob& job, const std::string& text) {
    platform::MessageBox(job.mainWindow, text, kNoteCaption, platform::MB_OK | platform::MB_ICONWARNING);
}

std::string Kept(const JoinJob& job) { return job.recording.tempAviPath + " " + job.recording.tempWavPath; }

}  // namespace

void ReportJoin(const JoinJob& job, const JoinOutcome& outcome) {
    const recording::FinishedRecording& rec = job.recording;
    const std::string& path = job.outputPath;
    // Every outcome that is neither joined nor stopped logs the merge error line first, before its
    // own box.
    if (outcome.kind != JoinOutcome::kJoined && outcome.kind != JoinOutcome::kStopped)
        WriteLogLine(ErrorLine(outcome.mergeResult));
    switch (outcome.kind) {
        case JoinOutcome::kJoined: {
            SavedFileNotes notes = NotesOf(rec);
            notes.soundRecordedFormat = outcome.recordedFormat;
            ShowSavedFileMessage(job.mainWindow, rec.AutoSave, path, notes);
            WriteLogLine("Merge_Video_And_Sound_File Successful!");
            // The player opens only when `playVideo` is nonzero and a `shellOpen` function was
            // given.
            if (job.playVideo && job.shellOpen) job.shellOpen(path);
            return;
        }
        case JoinOutcome::kSideBySide: {
            // The video, its sound, and the sources' own tracks beside them.
            std::string files = GetText("MsgBox", "FailedMessage") + outcome.saved.at(0);
            for (std::size_t i = 1; i < outcome.saved.size(); ++i) files += "\n" + outcome.saved[i];
            Warn(job, files);
            return;
        }
        case JoinOutcome::kVideoAlone:
            Warn(job, std::string(GetText("MsgBox", "UnableCombine")) + "\n" + path);
            return;
        case JoinOutcome::kKept:
            // Nothing could be joined; the recording's files stay where they are, for the offer at
            // the next start, rather than being thrown away.
            WriteLogLine("Temporary files kept: " + Kept(job));
            Warn(job, GetText("MsgBox", "NotJoinedKept") + rec.tempAviPath + "\n" + rec.tempWavPath + "\n\n" +
                          GetText("MsgBox", "OfferedAtNextStart"));
            return;
        case JoinOutcome::kNotPlaced:
            // When a handler is given, it takes over offering another place and no box is shown
            // here.
            if (job.outputRefused) job.outputRefused(path);
            else Warn(job, GetText("MsgBox", "UnableCreateFile"));
            return;
        case JoinOutcome::kStopped: {
            // A cancelled save is logged with the paths of the kept temporary files and shows no
            // box.
            const std::string line = kQuitKeptLine + Kept(job);
            WriteLogLine(line);
            return;
        }
    }
}

void JoinThreadProc(const JoinJob& job) {
    const CopyQuit* quit = job.quit.get();
    std::function<bool()> stop;
    // Without a CopyQuit, `stop` stays empty, so JoinAndSave never asks whether to stop.
    if (quit) stop = [quit] { return quit->Requested(); };
    const JoinOutcome outcome = JoinAndSave(job.recording, job.outputPath, job.replace, job.format, job.api, stop);
    // A quit that came before the end: the recorder ends here, without a box.
    if (job.quit && !job.quit->End()) {
        std::string line = kQuitKeptLine + Kept(job);
        if (!outcome.saved.empty()) {
            line = "Saved before the quit:";
            for (const std::string& path : outcome.saved) line += " " + path;
        }
        WriteLogLine(line);
        if (job.endApplication) job.endApplication();
        return;
    }
    ReportJoin(job, outcome);
}

}  // namespace finishing
