#pragma once
// Private messages of the main window that concern recording.
#include "resources/resource_ids.h"

namespace recording {

using resources::WM_USER_FLASHFRAME;
using resources::WM_USER_LIMITSTOP;
using resources::WM_USER_RECORDFINISH;
using resources::WM_USER_RECORDINTERRUPTED;

// Why a recording was interrupted: the wParam of WM_USER_RECORDINTERRUPTED. Its lParam is the
// number the recording was started with (RecordEnvironment::recordingNumber; 0 when unknown).
enum InterruptReason : int {
    kInterruptUnknown = 0,
    kInterruptCreate = 1,    // the temporary video file could not be created
    kInterruptSetup = 2,     // the video stream could not be set up
    kInterruptWrite = 3,     // a frame could not be written
    kInterruptDiskFull = 4,  // the disk holding the temporary folder is full
    kInterruptMemory = 5,    // no memory for a frame
    kInterruptScreen = 6,    // the screen could not be opened, or was lost (a cast ended)
    kInterruptSound = 7,     // the sound file could not be completed
};

using resources::kHotKeyPause;
using resources::kHotKeyStart;
using resources::kHotKeyStop;

}  // namespace recording
