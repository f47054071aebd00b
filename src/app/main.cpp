#include "app/control_command.h"
#include "app/log_lines.h"
#include "app/rivive_zuzuve_app.h"
#include "companions/diary/diary.h"
#include "platform/wayland/screen_cast.h"
#include "platform/x11/x_errors.h"

#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A command for the running recorder ends here, without a window or a display.
    const app::ControlRequest request = app::ParseControlRequest(std::vector<std::string>(argv + 1, argv + argc));
    if (request.kind != app::ControlRequest::Recorder) return app::RunControlRequest(request, argc, argv);
    // The windows, overlays and hot keys are X11 ones: on a Wayland desktop they run through
    // XWayland, whoever started the program.
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(app::kAppName);
    QApplication::setQuitOnLastWindowClosed(false);
    // After the toolkit's own connection is open: an X error is logged, never fatal.
    platform::InstallXErrorHandler(WriteLogLine);
    app::CRiviveZuzuveApp theApp;
    theApp.InitInstance(request.tray);
    platform::CloseScreenCast();  // a Wayland session's screen cast, while the bus is still up
    return 0;
}
