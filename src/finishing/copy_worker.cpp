/*
 * Runs one save of the temporary video to the output, either as a chunked copy that moves the
 * progress bar or, when the video lacks an index, as a rewrite that gives it one, and then reports
 * the result. CopyQuit's single atomic state settles once whether a quit beat the end of the copy:
 * the user-interface thread calls Request, the worker calls End after the copy, and whichever
 * moves the state out of running decides who ends the recorder.
 */
#include "finishing/copy_worker.h"

#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/file_copy.h"
#include "finishing/finish_plan.h"
#include "finishing/finish_texts.h"
#include "finishing/progess_dlg.h"
#include "finishing/saved_file_message.h"
#include "platform/core/message_box.h"
#include "platform/media/avi_repair.h"
#include "platform/media/mp4_remux.h"

namespace finishing {

namespace {

// A quit came before the worker could report: the recorder ends here, keeping the recording
// unless the copy had already been completed.
void EndAfterQuit(const CopyJob& job, bool copied) {
    // The quit can land after the last chunk, or during a reindexed write that does not watch it,
    // so the copy may still be complete; its temporary files are then already deleted.
    if (copied) {
        WriteLogLine("Copy Complete!");
    } else {
        const std::string line = kQuitKeptLine + job.tempAviPath;
        WriteLogLine(line);
    }
    if (job.endApplication) job.endApplication();
}

void ReportCopyFailed(const CopyJob& job) {
    WriteLogLine("CopyFileEx Error!");
    if (job.outputRefused) job.outputRefused(job.outputPath);
    else
        platform::MessageBox(0, GetText("MsgBox", "UnableCreateFile"), kNoteCaption,
                             platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace

bool CopyQuit::Request() {
    int expected = kRunning;
    // A second confirmation while the quit is pending still reports true; once End has won it
    // stays false.
    return state_.compare_exchange_strong(expected, kQuitRequested) || expected == kQuitRequested;
}

bool CopyQuit::End() {
    int expected = kRunning;
    // Also true when End is called again after the state has already ended.
    return state_.compare_exchange_strong(expected, kEnded) || expected == kEnded;
}

int CopyProgress::BarRange(std::uint64_t totalSize) {
    const auto low = static_cast<std::uint32_t>(totalSize);
    // Worked: 200000 bytes is 3 full blocks (196608) plus a remainder, so 4, one bar step per
    // chunk that CopyChunks reports.
    const std::uint32_t blocks = (low >> 16) + ((low & 0xFFFF) ? 1 : 0);
    return static_cast<int>(blocks & 0xFFFF);
}

std::uint32_t CopyProgress::operator()(std::uint64_t totalSize, std::uint64_t, int reason) {
    // Checked before anything else so that the next chunk report cancels the copy, which removes
    // the unfinished file.
    if (quit_ && quit_->Requested()) return kCopyCancel;
    if (reason == kCopyStreamSwitch) {
        // Reset at each stream start; the range then matches the chunk count, so the position ends
        // at the top of the bar.
        steps_ = 0;
        SetProgressRange(0, BarRange(totalSize));
    } else {
        ++steps_;
        SetProgressPos(steps_);
    }
    return kCopyContinue;
}

void ReportCopyDone(const CopyJob& job) {
    ShowSavedFileMessage(job.mainWindow, job.autoSave, job.outputPath, job.notes);
    if (job.playVideo && job.shellOpen) job.shellOpen(job.outputPath);
    WriteLogLine("Copy Complete!");
}

void CopyThreadProc(const CopyJob& job) {
    CopyProgress progress(job.quit.get());
    // An MP4 is recognised by its suffix alone; anything else is taken as AVI.
    const bool mp4 = job.tempAviPath.size() > 4 && job.tempAviPath.compare(job.tempAviPath.size() - 4, 4, ".mp4") == 0;
    const bool copied =
        job.reindex ? WriteFileBeside(job.outputPath, /*failIfExists=*/!job.replace,
                                      [&job, mp4](const std::string& temp) {
                                          // The reindexed write has no progress routine, so the
                                          // bar stays still and a quit is not seen until it ends.
                                          return mp4 ? platform::media::WriteMp4WithIndex(job.tempAviPath, temp)
                                                     : platform::media::WriteAviWithIndex(job.tempAviPath, temp);
                                      })
                    : CopyFileWithProgress(job.tempAviPath, job.outputPath, /*failIfExists=*/!job.replace,
                                           [&progress](std::uint64_t total, std::uint64_t done, int reason) {
                                               return progress(total, done, reason);
                                           });
    // The bar goes back to its 0-100 scale for the next save, whether the copy ended or failed.
    ShowProgress(false);
    SetProgressPos(0);
    SetProgressRange(0, 100);
    if (copied) {
        // Saved: the temporary video goes before anything can end the process.
        DeleteFileQuietly(job.tempAviPath);
        if (!job.tempWavPath.empty()) DeleteFileQuietly(job.tempWavPath);
        DeleteSoundTracks(job.soundTracks);
    }
    // End fails only if Request came first; the worker then ends the recorder itself and shows
    // neither the success nor the failure report.
    if (job.quit && !job.quit->End()) {
        EndAfterQuit(job, copied);
        return;
    }
    if (copied) ReportCopyDone(job);
    else ReportCopyFailed(job);
}

}  // namespace finishing
