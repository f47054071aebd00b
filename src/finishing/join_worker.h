#pragma once
// The join worker: joins a recording's video and sound into the output path (finish_plan.h),
// with the progress window following the save, then tells the user what was saved: the
// saved-file message (with a note when the sound kept its recorded format), video and sound
// saved side by side, the video saved alone, the recording kept, or the offer of another place.
//
// A quit confirmed while it joins (CopyQuit::Request) cancels the save: the recording is kept
// for the next start and the worker ends the recorder through `endApplication`, as a copy does.
//
// Thread contract: everything the worker reads is copied into its JoinJob when it starts, except
// the CopyQuit it shares with the user-interface thread and `api`, which outlives the worker. It
// talks to windows only through the progress messages, message boxes (any thread) and
// `endApplication`. The RecordFinisher that started it joins it.
#include "audio/compressed_format.h"
#include "finishing/copy_worker.h"
#include "finishing/finish_plan.h"
#include "finishing/merge_api.h"
#include "finishing/saved_file_message.h"
#include "platform/core/types.h"
#include "recording/finished_recording.h"

#include <functional>
#include <memory>
#include <string>

namespace finishing {

struct JoinJob {
    platform::WindowHandle mainWindow = 0;
    recording::FinishedRecording recording;
    std::string outputPath;
    bool replace = false;  // the user confirmed the place in Save As: a file there is replaced
    audio::CompressedSoundFormat format;
    MergeApi* api = nullptr;  // null: the platform's calls
    std::int32_t playVideo = 0;
    ShellOpenFn shellOpen;
    std::function<void(const std::string&)> outputRefused;  // the output could not be made there
    std::shared_ptr<CopyQuit> quit;  // null: the join is never stopped
    std::function<void()> endApplication;
    std::shared_ptr<const void> inProgress;  // held while the worker runs
};

// The worker's body (runs on the calling thread).
void JoinThreadProc(const JoinJob& job);

// What the finish handler tells of `outcome` (the box, the log lines, the player); `job` gives
// the window, the recording and the output path.
void ReportJoin(const JoinJob& job, const JoinOutcome& outcome);

}  // namespace finishing
