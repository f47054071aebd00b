#pragma once
// Saving a recording when the desktop session ends, with nobody there to answer: no Save As
// dialog, no saved-file message, no player. The file goes into the automatic folder (created with
// its parents when missing) under its usual name, with a number when that is taken; nothing there
// is replaced. An AVI is joined with its sound by the finishing plan (finish_plan.h), as the finish
// handler joins it; a
// format that needs the converter is not converted (the AVI with its sound is saved instead, and
// the log says so); an MP4 encoded while recording is moved into place as it is. What cannot be
// saved stays in the temporary folder for the start-up offer.
//
// The note of what was saved where is kept beside Config.ini until the next start, which tells
// the user once (TellSessionEndSaves) and removes it.
// Thread contract: user-interface thread, which the join blocks: at the session's end nothing
// else is left for it to do. Boxes must be answered by a message-box hook
// (platform::SetMessageBoxHook) that the caller installs for the while.
#include "audio/compressed_format.h"
#include "finishing/merge_api.h"
#include "platform/core/types.h"
#include "recording/finished_recording.h"

#include <cstdint>
#include <string>
#include <vector>

namespace finishing {

// A video larger than this is not joined or copied at a session's end, since a shutdown waits only
// a few seconds: on the same file system it is moved (beside its sound), else it is kept in the
// temporary folder for the offer at the next start.
constexpr std::uint64_t kSessionEndJoinLimit = 256ull << 20;

// Saves `recording` into `autoSaveDir`, a join compressing its sound into `joinFormat`; the
// paths of the files saved (two when video and sound were not joined), empty when it was kept
// for the offer.
std::vector<std::string> SaveAtSessionEnd(const recording::FinishedRecording& recording,
                                          const std::string& autoSaveDir,
                                          const audio::CompressedSoundFormat& joinFormat, MergeApi* api = nullptr,
                                          std::uint64_t joinLimit = kSessionEndJoinLimit);

// The note file in `folder` (the folder of Config.ini).
std::string SessionEndNotePath(const std::string& folder);
// Adds `saved` to the note in `folder`. False when it cannot be written.
bool NoteSessionEndSaves(const std::string& folder, const std::vector<std::string>& saved);
// The message of the next start: ("MsgBox", "SessionEndSaved") and the paths, one a line; empty
// when `folder` holds no note.
std::string SessionEndSavesText(const std::string& folder);
// Shows that message once, owned by `mainWindow`, and removes the note.
void TellSessionEndSaves(platform::WindowHandle mainWindow, const std::string& folder);

}  // namespace finishing
