#pragma once
// The recorder's part in the end of a desktop session: what the main window's shutdown does
// differently when nobody is there to answer, and what the next start tells.
// Thread contract: user-interface thread.
#include "audio/compressed_format.h"
#include "platform/core/types.h"

#include <string>

class QWidget;

namespace app {

class CRiviveZuzuveDlg;

// From now on every box shown on this thread is answered with its default button at once and
// its text logged (the session is ending; nobody reads it).
void AnswerBoxesUnattended();
// Closes every modal dialog and box open on this thread except `keep` (rejected: cancelled).
void CloseModalWindows(QWidget* keep);
// Saves every recording waiting to be finished into `autoSaveDir` (a join compressing the sound
// into `joinFormat`), and notes what was saved beside the Config.ini at `configPath` for the next
// start.
void SaveRecordingsAtSessionEnd(const std::string& autoSaveDir, const std::string& configPath,
                                const audio::CompressedSoundFormat& joinFormat);
// While `dlg` is set (null: no longer), an exit() called during a recording (the toolkit ends the
// process when its X connection is lost) first stops the recording and waits up to three seconds
// for its thread to close the files, which are then kept for the next start's offer; the process
// then ends with status 1 without destroying what the other threads still use. Call once the log
// has been written to (its writer must outlive the handler).
void CloseRecordingOnExit(CRiviveZuzuveDlg* dlg);
// At start-up: tells once what the last session's end saved (nothing when nothing was).
void TellSessionEndSaves(platform::WindowHandle mainWindow, const std::string& configPath);

}  // namespace app
