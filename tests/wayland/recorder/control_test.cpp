// The recorder driven from a command on the Wayland desktop, where a desktop shortcut bound to a
// command stands in for hot keys the desktop does not offer: start, pause, resume and stop through
// the portal's cast, with the saved file's path printed and its picture the output's.
#include "wayland/recorder/wayland_desktop.h"

#include <QThread>

#include <regex>

namespace wayland {
namespace {

class WaylandControl : public WaylandDesktop {
protected:
    void SetUp() override {
        WaylandDesktop::SetUp();
        if (IsSkipped()) return;
        NeedCast();
    }
    // The command's standard output; its exit code into `code` (-1: it did not end in 30 s).
    std::string Command(const std::string& command, int* code) {
        return testsupport::Run(dir_.File("RiviveZuzuve"), {command}, code, 30000);
    }
};

TEST_F(WaylandControl, StartPauseResumeAndStopFromACommandSaveTheOutputsPicture) {
    StartBands();
    WriteConfig(kBandsPlace);
    StartRecorder();
    ASSERT_FALSE(HasFatalFailure());
    struct Step {
        const char* command;
        const char* out;     // what the command prints
        const char* status;  // what --status then begins with
    };
    const Step steps[] = {
        {"--start", "recording started\n", "recording "},
        {"--pause", "recording paused\n", "paused "},
        {"--resume", "recording resumed\n", "recording "},
    };
    for (const Step& step : steps) {
        int code = -1;
        EXPECT_EQ(Command(step.command, &code), step.out) << step.command << "\n" << Log();
        EXPECT_EQ(code, 0) << step.command;
        const std::string status = Command("--status", &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(status.rfind(step.status, 0), 0u) << "after " << step.command << ": " << status;
        QThread::msleep(1000);
    }
    int code = -1;
    const std::string stop = Command("--stop", &code);
    EXPECT_EQ(code, 0) << stop << Log();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(stop, m, std::regex("recording stopped\n(.+)\n$"))) << stop;
    const std::string saved = m[1].str();
    EXPECT_EQ(saved, WaitForSaved());
    EXPECT_EQ(VideoSize(saved), std::to_string(kBandsPlace.width()) + "x" + std::to_string(kBandsPlace.height()));
    // The bands client fills the area: no frame is black in its middle.
    const std::vector<std::string> frames = Frames(saved, "frames", QRect(200, 150, 80, 60));
    ASSERT_GE(frames.size(), 30u) << "about 2 s at 30 fps";
    for (const std::string& path : frames) {
        const QImage frame(QString::fromStdString(path));
        const QRgb middle = frame.pixel(40, 30);
        EXPECT_GT(qRed(middle) + qGreen(middle) + qBlue(middle), 60) << path << ": black where the client is";
    }
}

}  // namespace
}  // namespace wayland
