// Two monitors side by side (the X server's dummy driver, scripts/session --two-monitors): Full
// Screen records the monitor chosen, or all of them, exactly; the status window sits on the
// monitor recorded; the area's picture of the desktop covers both. The test runs itself again
// inside that session.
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

    struct Case {
        const char* choice;
        const char* size;
        bool leftRed, rightRed;  // each half of the frame red, else blue
        int statusLeft, statusRight;  // where the status window's left edge may lie
    } cases[] = {
        {"RZ-LEFT", "1920,1080", true, true, 0, 1920},
        {"RZ-RIGHT", "1920,1080", false, false, 1920, 3840},
        {"*", "3840,1080", true, false, 0, 3840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        testsupport::TempDir out;
        WriteConfig(std::string("[Area Settings]\nRecordMode=1\nRecordMonitor=") + c.choice +
                    "\n[Video Settings]\nFrameRate=5\n[Audio Settings]\nRecordAudio=0\n"
                    "[Global Options]\nPlayVideo=0\n[Output Settings]\nStopFreeSpace=0\nStopAfter=1\n"
                    "StopAfterSeconds=3\nAutoSave=1\nAutoSaveDir=" + out.Path() + "\n");
        ASSERT_NO_FATAL_FAILURE(Start());
        Key("F8");
        const auto status = testsupport::WaitForWindows("^Recording$", 1, 20000);
        ASSERT_EQ(status.size(), 1u) << Log();
        const testsupport::WindowRect place = testsupport::WindowGeometry(status[0]);
        EXPECT_GE(place.x, c.statusLeft);
        EXPECT_LE(place.x + place.width, c.statusRight);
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
