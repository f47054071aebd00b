// The stand-in portal's casts as other desktops make them: frames in DMA-BUF (LINEAR, read
// through mmap; a tiled layout refused for shared memory), rows padded and placed past the
// buffer's start; and two monitors, each its own stream, an area cut from the monitors it lies on.
#include "recording/flashing_wnd.h"
#include "wayland/recorder/wayland_desktop.h"

#include <QThread>

namespace wayland {
namespace {

const QRgb kWhite = qRgb(255, 255, 255), kBlack = qRgb(0, 0, 0), kBlueGrey = qRgb(64, 128, 192);

// A colour expected at a place of every frame.
struct Probe {
    int x, y;
    QRgb colour;
};

// The probes of `probes` that `frame` misses ("x,y" each), beyond the codec's rounding.
std::string Misses(const QImage& frame, const std::vector<Probe>& probes) {
    std::string misses;
    for (const Probe& p : probes) {
        const QRgb c = frame.pixel(p.x, p.y);
        if (std::max({std::abs(qRed(c) - qRed(p.colour)), std::abs(qGreen(c) - qGreen(p.colour)),
                      std::abs(qBlue(c) - qBlue(p.colour))}) > 40)
            misses += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    }
    return misses;
}

// The edges of a black 100 x 100 square at (left, top) of the frame on `around`.
std::vector<Probe> SquareEdges(int left, int top, QRgb around) {
    const int mx = left + 49, my = top + 49;
    return {{left - 1, my, around},   {left, my, kBlack},    {left + 99, my, kBlack},
            {left + 100, my, around}, {mx, top - 1, around}, {mx, top, kBlack},
            {mx, top + 99, kBlack},   {mx, top + 100, around}};
}

class StandInCast : public WaylandDesktop {
protected:
    void SetUp() override {
        WaylandDesktop::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("RZ_STANDIN_PORTAL"))
            GTEST_SKIP() << "needs the stand-in portal: scripts/session --wayland --standin-portal";
    }
    // Records the area for about a second and a half (stopped through the desktop's hot key); the
    // AVI. `during` receives the desktop as the user sees it half-way.
    std::string RecordArea(QRect area, QImage* during = nullptr) {
        WriteConfig(area);
        StartRecorder();
        if (!WaitForLog("Hot keys: bound through the desktop portal")) ADD_FAILURE() << Log();
        ClickStart();
        if (!WaitForLog("Start Record")) {
            ADD_FAILURE() << "the recording did not start:\n" << Log();
            return {};
        }
        QThread::msleep(750);
        if (during) *during = Grim("during");
        QThread::msleep(750);
        StandIn("Activate", {"string:stop-recording"});
        const std::string avi = WaitForSaved();
        EXPECT_FALSE(avi.empty()) << Log();
        return avi;
    }
    // Every frame of `avi` shows each probe's colour.
    void ExpectEveryFrame(const std::string& avi, const std::string& folder,
                          const std::vector<Probe>& probes) {
        const std::vector<std::string> frames = Frames(avi, folder);
        EXPECT_GE(frames.size(), 20u);
        int bad = 0;
        for (const std::string& path : frames) {
            const std::string misses =
                Misses(QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32), probes);
            if (!misses.empty() && ++bad <= 3) ADD_FAILURE() << path << " misses " << misses;
        }
        EXPECT_EQ(bad, 0);
    }
};

TEST_F(StandInCast, DmaBufFramesAreReadThroughMmapOrRefusedForSharedMemory) {
    struct Case {
        const char* buffers;
        const char* said;  // in the log
    } cases[] = {
        {"dmabuf", "Screen cast: 1920x1080 BGRx as DMA-BUF (LINEAR, read through mmap)"},
        {"dmabuf-tiled",
         "Screen cast: the DMA-BUF frames (modifier 0x100000000000001) cannot be read without a GPU; "
         "asking for shared memory instead"},
    };
    // The monitor's square at (1700, 900) lies at (49, 49) of the area.
    const QRect area(1651, 851, 201, 201);
    std::vector<Probe> probes = SquareEdges(49, 49, kWhite);
    probes.push_back({0, 0, kWhite});
    probes.push_back({200, 200, kWhite});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffers);
        StandIn("UseBuffers", {std::string("string:") + c.buffers});
        const std::string avi = RecordArea(area);
        ASSERT_FALSE(avi.empty());
        EXPECT_TRUE(WaitForLog(c.said, 1)) << Log();
        ExpectEveryFrame(avi, c.buffers, probes);
        ASSERT_TRUE(QuitRecorder());
        // The next run's log and recording alone.
        std::filesystem::remove(avi);
        std::filesystem::remove(dir_.File("Diary/RiviveZuzuve.log"));
    }
}

// Two monitors (the right one's square at 1980, 900 of the desktop): an area across both is cut
// from each monitor's stream; an area on a monitor the user did not share has the user asked
// again, and is then cut from that monitor's stream.
TEST_F(StandInCast, AnAreaIsCutFromTheStreamsOfTheMonitorsItLiesOn) {
    if (!InTwoMonitorSession()) {
        RunInTwoMonitorSession("StandInCast.AnAreaIsCutFromTheStreamsOfTheMonitorsItLiesOn");
        return;
    }
    struct Case {
        const char* name;
        const char* answers;  // the user's in the desktop's chooser (none: share both)
        QRect area;
        std::vector<Probe> probes;
        std::vector<const char*> said;  // in the log
    };
    // Across: the left square at (49, 49) of the area, the right monitor from 269, its square at 329.
    std::vector<Probe> across = SquareEdges(49, 49, kWhite);
    for (const Probe& p : SquareEdges(329, 49, kBlueGrey)) across.push_back(p);
    across.insert(across.end(), {{268, 20, kWhite}, {269, 20, kBlueGrey}, {500, 200, kBlueGrey}});
    std::vector<Probe> right = SquareEdges(49, 49, kBlueGrey);
    right.insert(right.end(), {{0, 0, kBlueGrey}, {200, 200, kBlueGrey}});
    const Case cases[] = {
        {"across both", "", QRect(1651, 851, 501, 201), across,
         {"monitor 1920x1080 at 0,0; PipeWire node", "monitor 1920x1080 at 1920,0"}},
        {"on the monitor not shared", "HEADLESS-1\nHEADLESS-2\n", QRect(1931, 851, 201, 201), right,
         {"the area 201x201 at 1931,851 lies on no monitor the desktop shares; asking which to share",
          "monitor 1920x1080 at 1920,0, the pointer as metadata, chosen by the user"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(std::getenv("RZ_CHOOSER_ANSWERS"), c.answers);
        QImage desktop;
        const std::string avi = RecordArea(c.area, &desktop);
        ASSERT_FALSE(avi.empty());
        EXPECT_NE(StandIn("Calls").find("multiple=1"), std::string::npos) << StandIn("Calls");
        for (const char* said : c.said) EXPECT_TRUE(WaitForLog(said, 1)) << said << "\n" << Log();
        ExpectEveryFrame(avi, c.name, c.probes);
        // The desktop shows the area's brackets, on whichever monitor each lies.
        ASSERT_EQ(desktop.size(), QSize(3840, 1080));
        for (const platform::Rect& r : recording::BracketRegion(c.area.x(), c.area.y(), c.area.width(),
                                                                c.area.height())) {
            const QRgb p = desktop.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            // Green, or light yellow while a frame is taken.
            EXPECT_TRUE(qGreen(p) > 200 && qBlue(p) < 200) << "no bracket at " << r.left << "," << r.top;
        }
        ASSERT_TRUE(QuitRecorder());
        std::filesystem::remove(avi);
        std::filesystem::remove(dir_.File("Diary/RiviveZuzuve.log"));
    }
}

}  // namespace
}  // namespace wayland
