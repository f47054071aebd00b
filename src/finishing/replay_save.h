#pragma once
// Saving the last seconds of a replay buffer as an MP4 with its index in the moov box, its time
// starting at zero. The fragments are written to a scratch file of the recorder's own, remuxed
// under a temporary name beside the target, synced and renamed onto it without replacing: a save
// that fails leaves no file under the target's name and the buffer as it was.
// Thread contract: any thread; the store may be added to meanwhile.
#include "recording/replay_store.h"

#include <cstdint>
#include <string>

namespace finishing {

struct ReplaySaved {
    bool ok = false;
    recording::ReplaySpan span;  // what was written
    int error = 0;               // errno of the failure when known (ENOSPC: the disk is full)
    std::string why;             // what failed, for the user
};

// `ms`: the last that many (0: all the buffer holds). `scratchFolder` ends with '/'.
ReplaySaved SaveReplay(const recording::ReplayStore& store, std::int64_t ms, const std::string& to,
                       const std::string& scratchFolder);

}  // namespace finishing
