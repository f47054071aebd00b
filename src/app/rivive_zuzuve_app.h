#pragma once
// CRiviveZuzuveApp: starts the process, keeps a second copy from running, loads the text
// catalogue and runs the main window modally for the life of the process.

namespace app {

class CRiviveZuzuveApp {
public:
    // Always false: the process ends when the main window has closed. `tray`: started by a
    // control command, minimised to the tray, and a second copy ends without its refusal box.
    bool InitInstance(bool tray = false);
};

}  // namespace app
