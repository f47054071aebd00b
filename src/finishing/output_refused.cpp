/*
 * Handles an output that could not be created. It logs and tells the user where the temporary
 * recording is kept, and it names a full disk when the folder has less than 1 MiB free. If the
 * user answers Yes, it posts the recording back to the main window as a new finish request with
 * AutoSave off and KeepOnCancel on, so the Save As dialog runs and cancelling it keeps the files.
 */
#include "finishing/output_refused.h"

#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/finish_texts.h"
#include "platform/core/free_space.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "recording/recording_messages.h"

#include <optional>

namespace finishing {

namespace {
// Less room than this counts as a full disk.
constexpr unsigned long long kFullBelowBytes = 1024 * 1024;
}  // namespace

// Examples: "a/b.avi" gives "a", "/b.avi" gives "/", and a bare name gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool FolderIsFull(const std::string& folder) {
    const std::optional<std::uint64_t> free = platform::FreeBytes(folder);
    // When the free space cannot be read, the folder is not counted as full and the general
    // message is shown.
    return free && *free < kFullBelowBytes;
}

void OfferAnotherPlace(platform::WindowHandle mainWindow, const recording::FinishedRecording& recording,
                       const std::string& folder) {
    std::string kept = recording.tempAviPath;
    if (recording.RecordAudio && !recording.tempWavPath.empty()) kept += "\n" + recording.tempWavPath;
    const std::string line = "Output not created in " + folder + "; recording kept: " + kept;
    WriteLogLine(line);
    const std::string text = GetText("MsgBox", FolderIsFull(folder) ? "OutputDiskFull" : "OutputNotCreated") +
                             folder + "\n\n" + GetText("MsgBox", "RecordingKeptIn") + kept + "\n\n" +
                             GetText("MsgBox", "ChooseAnotherPlace");
    const int answer = platform::MessageBox(mainWindow, text, kNoteCaption,
                                            platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer != platform::IDYES) return;
    recording::FinishedRecording again = recording;
    again.AutoSave = 0;  // this time the user picks the place
    again.KeepOnCancel = 1;
    // The copy is deposited, and the value DepositFinished returns travels as wParam;
    // OnRecordFinish takes the recording back with it.
    platform::PostMessage(mainWindow, recording::WM_USER_RECORDFINISH,
                          recording::DepositFinished(std::move(again)), 0);
}

OutputRefusedFn OfferAnotherPlaceFor(platform::WindowHandle mainWindow, recording::FinishedRecording recording) {
    // The recording is captured by value, so the callback still holds its own copy when it runs
    // later on a worker.
    return [mainWindow, recording = std::move(recording)](const std::string& outputPath) {
        OfferAnotherPlace(mainWindow, recording, FolderOf(outputPath));
    };
}

}  // namespace finishing
