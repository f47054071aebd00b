// Two monitors side by side (the X server's dummy driver, scripts/session --two-monitors): Full
// Screen records the monitor chosen, or all of them, exactly, with no pixel of the recorder's own
// windows in any frame; the status window sits on the monitor not recorded (above the desktop,
// off it, when both are); the area's picture of the desktop covers both. The test runs itself
// again inside that session.
#include "area/area_desktop.h"
#include "companions/phrasebook/phrasebook.h"
#include "e2e/app/box_text.h"
#include "e2e/faults/recorder_process.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace faults {
namespace {

constexpr const char* kInside = "RZ_TWO_MONITOR_SESSION";

// The left and right halves of a frame (first or last) scaled to one pixel each, as RGB.
std::vector<int> Halves(const std::string& video, bool last) {
    std::vector<std::string> args = {"-v", "error"};
    if (last) args.insert(args.end(), {"-sseof", "-0.3"});
    args.insert(args.end(), {"-i", video, "-frames:v", "1", "-vf", "scale=2:1:flags=area", "-f", "rawvideo",
                             "-pix_fmt", "rgb24", "-"});
    const std::string raw = testsupport::Run("ffmpeg", args);
    std::vector<int> rgb;
    for (unsigned char c : raw) rgb.push_back(c);
    return rgb;
}

std::string Size(const std::string& video) {
    return testsupport::Run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "stream=width,height", "-of", "csv=p=0", video});
}

bool Near(const std::vector<int>& rgb, std::size_t pixel, int r, int g, int b) {
    if (rgb.size() < pixel * 3 + 3) return false;
    return std::abs(rgb[pixel * 3] - r) < 40 && std::abs(rgb[pixel * 3 + 1] - g) < 40 &&
           std::abs(rgb[pixel * 3 + 2] - b) < 40;
}

using TwoMonitors = RecorderProcess;

TEST_F(TwoMonitors, EachMonitorAndAllRecordExactlyTheirPixels) {
    if (!std::getenv(kInside)) {
        int code = -1;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        const std::string out = testsupport::Run(
            RZ_SOURCE_DIR "/scripts/session",
            {"--two-monitors", "env", std::string(kInside) + "=1", self, "--gtest_filter=TwoMonitors.*"}, &code,
            240000);
        // The session could not give the X server (no right to start Xorg here): nothing ran.
        if (code != 0 && out.find("[ RUN") == std::string::npos)
            GTEST_SKIP() << "no two-monitor X server could be started";
        EXPECT_EQ(code, 0) << out;
        return;
    }
    // What the area is chosen on: both monitors, one desktop.
    const auto desktop = area::SystemAreaDesktop();
    ASSERT_EQ(desktop->Monitors().size(), 2u) << "the session does not show two monitors";
    EXPECT_EQ(desktop->ScreenWidth(), 3840);
    EXPECT_EQ(desktop->ScreenHeight(), 1080);
    EXPECT_EQ(desktop->Monitors()[1].name, "RZ-RIGHT");
    EXPECT_EQ(desktop->Monitors()[1].area, (recording::Area{1920, 0, 1920, 1080}));

    // Red on the left monitor, blue on the right.
    testsupport::TempDir pictures;
    const std::string root = pictures.File("root.png");
    testsupport::Run("convert", {"-size", "1920x1080", "xc:#ff0000", "-size", "1920x1080", "xc:#0000ff",
                                 "+append", root});
    testsupport::Run("display", {"-window", "root", root});

    const QImage desktopPicture = QImage(QString::fromStdString(root)).convertToFormat(QImage::Format_RGB32);
    struct Case {
        const char* choice;
        const char* size;
        bool leftRed, rightRed;  // each half of the frame red, else blue
        QRect recorded;
        QPoint status;  // the status window's top-left corner
    } cases[] = {
        {"RZ-LEFT", "1920,1080", true, true, {0, 0, 1920, 1080}, {2820, 0}},     // on the right one
        {"RZ-RIGHT", "1920,1080", false, false, {1920, 0, 1920, 1080}, {900, 0}},  // on the left one
        {"*", "3840,1080", true, false, {0, 0, 3840, 1080}, {1860, -35}},          // above, off both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        testsupport::TempDir out;
        WriteConfig(std::string("[Area Settings]\nRecordMode=1\nRecordMonitor=") + c.choice +
                    "\n[Video Settings]\nFrameRate=5\nRecordMouse=0\nVideoQuanlity=100\n"
                    "[Audio Settings]\nRecordAudio=0\n"
                    "[Global Options]\nPlayVideo=0\nStartMinimize=1\n[Output Settings]\nStopFreeSpace=0\n"
                    "StopAfter=1\nStopAfterSeconds=3\nAutoSave=1\nAutoSaveDir=" + out.Path() + "\n");
        ASSERT_NO_FATAL_FAILURE(Start());
        Key("F8");
        const auto status = testsupport::WaitForWindows("^Recording$", 1, 20000);
        ASSERT_EQ(status.size(), 1u) << Log();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const testsupport::WindowRect place = testsupport::WindowGeometry(status[0]);
        EXPECT_EQ(QPoint(place.x, place.y), c.status);
        const QRect strip(place.x, place.y, place.width, place.height);
        if (QRect(0, 0, 3840, 1080).contains(strip)) {
            // Where it is on the screen, it is seen there.
            const std::string shot = pictures.File(std::string("during-") + (c.status.x() > 1920 ? "r" : "l") + ".png");
            testsupport::Run("import", {"-window", "root", shot});
            const QImage screen = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
            long differ = 0;
            for (int y = strip.top(); y <= strip.bottom(); ++y)
                for (int x = strip.left(); x <= strip.right(); ++x)
                    differ += screen.pixel(x, y) != desktopPicture.pixel(x, y);
            EXPECT_GT(differ, strip.width() * strip.height() / 2) << "the strip is not seen on the screen";
        }
        e2eapp::AnswerBox(kBox, GetText("MsgBox", "SaveSuccess"), "Return");
        std::string video;
        for (const auto& entry : std::filesystem::directory_iterator(out.Path())) video = entry.path();
        ASSERT_FALSE(video.empty()) << Log();
        EXPECT_EQ(Size(video), std::string(c.size) + "\n");
        for (bool last : {false, true}) {
            const std::vector<int> halves = Halves(video, last);
            EXPECT_TRUE(Near(halves, 0, c.leftRed ? 255 : 0, 0, c.leftRed ? 0 : 255)) << (last ? "last" : "first");
            EXPECT_TRUE(Near(halves, 1, c.rightRed ? 255 : 0, 0, c.rightRed ? 0 : 255)) << (last ? "last" : "first");
        }
        // Frame by frame: the desktop's picture alone, no pixel of the strip or another window.
        // The tray panel is the desktop's (its icon is how the tray reaches Pause and Stop).
        const std::vector<long> off =
            PixelsOff(video, desktopPicture.copy(c.recorded), TrayPanel().translated(-c.recorded.topLeft()));
        ASSERT_GE(off.size(), 10u) << "3 s at 5 fps";
        for (std::size_t i = 0; i < off.size(); ++i) EXPECT_EQ(off[i], 0) << "frame " << i;
        recorder_.kill();
        recorder_.waitForFinished();
    }

    // The monitor being recorded goes away: the recording goes on, black where it was, and the
    // log says so.
    testsupport::TempDir out;
    WriteConfig("[Area Settings]\nRecordMode=1\nRecordMonitor=RZ-RIGHT\n[Video Settings]\nFrameRate=5\n"
                "[Audio Settings]\nRecordAudio=0\n[Global Options]\nPlayVideo=0\n[Output Settings]\n"
                "StopFreeSpace=0\nStopAfter=1\nStopAfterSeconds=4\nAutoSave=1\nAutoSaveDir=" + out.Path() + "\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    Key("F8");
    ASSERT_EQ(testsupport::WaitForWindows("^Recording$", 1, 20000).size(), 1u) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    testsupport::Run("xrandr", {"--delmonitor", "RZ-RIGHT"});
    testsupport::Run("xrandr", {"--fb", "1920x1080"});
    EXPECT_TRUE(WaitForLog("Monitor RZ-RIGHT went away")) << Log();
    e2eapp::AnswerBox(kBox, GetText("MsgBox", "SaveSuccess"), "Return");
    std::string video;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path())) video = entry.path();
    ASSERT_FALSE(video.empty()) << Log();
    EXPECT_NEAR(StreamSeconds(video, "v:0"), 4.0, 0.3);
    const std::vector<int> first = Halves(video, false), last = Halves(video, true);
    EXPECT_TRUE(Near(first, 0, 0, 0, 255)) << "blue before";
    EXPECT_TRUE(Near(last, 0, 0, 0, 0) && Near(last, 1, 0, 0, 0)) << "black after";
}

}  // namespace
}  // namespace faults
