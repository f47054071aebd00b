#pragma once
// RecorderSession: what the recorder's threads share for the life of the process. The
// application owns it, so it outlives the main window; the window, the recording control and the
// finishing workers reach it only through the window (user-interface thread) or the copies of its
// flag addresses the workers are given, which stay valid until the process ends.
// Thread contract: the flags are atomics with one writer each (IsRecording, HookInstalled: the
// user-interface thread; Converting: the finisher as it starts a converter worker, then that
// worker; CancelConvert: set by the user-interface thread, cleared by the converter worker).
// Quitting is written by the user-interface thread only, once a quit has been decided, and read
// by any thread. The compressed sound format is reached only under its lock (start-up and the
// Audio page write it, every join and the settings' save take a copy).
#include "app/app_state.h"
#include "audio/compressed_format.h"

#include <atomic>

namespace app {

struct RecorderSession {
    MainFlags flags;
    std::atomic<bool> quitting{false};
    audio::SharedCompressedFormat compressedFormat;
};

}  // namespace app
