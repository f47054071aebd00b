#pragma once
// ReplayControl: the replay buffer as the control command, the tray, the hot key and the main
// window use it. Start makes a replay recording of the chosen area and sound through the main
// window's recording control (refused while a recording runs, and a Start is refused while the
// buffer runs: one capture at a time); Save writes the last seconds to the automatic folder,
// named like any recording, and the buffer goes on; a save that fails says why, names what the
// buffer still holds and keeps it whole for another try. Stop ends the buffer and lets it go.
// Thread contract: user-interface thread. A save waits up to kCutWaitMs for the writer to end its
// fragment (the encoding thread never waits for this one) and then writes the file.
#include "recording/replay_buffer.h"

#include <memory>
#include <string>

namespace app {

class CRiviveZuzuveDlg;

struct ReplayAnswer {
    bool ok = false;
    std::string text;
    std::string path;  // the file saved
};

class ReplayControl {
public:
    static constexpr int kCutWaitMs = 1500;

    explicit ReplayControl(CRiviveZuzuveDlg& dlg) : dlg_(dlg) {}

    ReplayAnswer Start();
    ReplayAnswer Stop();
    // The last `seconds` (0 or less: all that is kept).
    ReplayAnswer Save(int seconds);
    bool Running() const;
    // "the last 30 s (12.5 MB in memory, 0.0 MB on disk)", empty when it does not run.
    std::string Held() const;

private:
    CRiviveZuzuveDlg& dlg_;
    std::shared_ptr<recording::ReplayBuffer> buffer_;
};

}  // namespace app
