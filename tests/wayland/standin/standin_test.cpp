// The real recorder on the Wayland session with the stand-in portal of tests/support, which
// offers what the desktops most people use offer: a window picked through the portal, the
// pointer as cursor metadata, global shortcuts. The stand-in casts pictures of its own (the
// monitor white with a black square, the window in four coloured quadrants) and is steered
// through rz.test.StandIn on the session bus.
#include "companions/phrasebook/phrasebook.h"
#include "e2e/app/box_text.h"
#include "wayland/recorder/wayland_desktop.h"

#include <QDir>
#include <QThread>
#include <cstdio>
#include <sstream>

namespace wayland {
namespace {

constexpr int kSelectWindow = 1032;  // the Select Window button of the Select Area page

int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

QImage Load(const std::string& path) {
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

void MoveCursor(int x, int y, int shape) {
    StandIn("MoveCursor", {"int32:" + std::to_string(x), "int32:" + std::to_string(y),
                           "uint32:" + std::to_string(shape)});
}

class StandInPortal : public StandInDesktop {
protected:
    // Config.ini: the area, 30 fps AVI, the pointer with a yellow halo 64 pixels across.
    void WriteConfigWithPointer(QRect area) {
        std::ostringstream ini;
        ini << "[Area Settings]\nRecordMode=0\nRecordLeft=" << area.left() << "\nRecordTop="
            << area.top() << "\nRecordRight=" << area.width() << "\nRecordBottom=" << area.height()
            << "\nFlashingRect=1\n[Video Settings]\nVideoQuanlity=100\nRecordMouse=1\n"
               "HighLightMouse=1\nHighLightSize=64\nHighLightMouseCOLOR=65535\nFrameRate=30\n"
               "VideoType=100\n[Audio Settings]\nRecordAudio=0\n[Output Settings]\nAutoSave=1\n"
               "AutoSaveDir="
            << Out() << "\n[Global Options]\nPlayVideo=0\n";
        testsupport::WriteFile(dir_.File("Config.ini"), ini.str());
    }
};

// The window's four quadrants, as recorded at its first size (whole) or after it shrank to half
// (padded: centred, black round it). Grown in proportion it is scaled back to the first size.
enum class Look { Whole, Padded, Other };

Look LookOf(const QImage& f) {
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
               yellow = qRgb(255, 255, 0), black = qRgb(0, 0, 0);
    auto quadrants = [&](QRect r) {
        return Distance(f.pixel(r.left(), r.top()), red) < 60 &&
               Distance(f.pixel(r.right(), r.top()), green) < 60 &&
               Distance(f.pixel(r.left(), r.bottom()), blue) < 60 &&
               Distance(f.pixel(r.right(), r.bottom()), yellow) < 60;
    };
    if (quadrants(QRect(QPoint(10, 10), QPoint(389, 289)))) return Look::Whole;
    if (quadrants(QRect(QPoint(110, 85), QPoint(289, 214))) &&
        Distance(f.pixel(10, 10), black) < 40 && Distance(f.pixel(389, 289), black) < 40)
        return Look::Padded;
    return Look::Other;
}

TEST_F(StandInPortal, SelectWindowRecordsThePickedWindowWholeThroughResizesUntilItCloses) {
    WriteConfig(QRect(300, 200, 401, 201));
    StartRecorder();
    Click(PageControl(kSelectWindow));
    ASSERT_TRUE(WaitForLog("Select Window: the portal gave a window of 400x300")) << Log();
    EXPECT_NE(StandIn("Calls").find("SelectSources types=2 cursor_mode=4 persist_mode=2"),
              std::string::npos) << StandIn("Calls");

    ClickStart();
    ASSERT_TRUE(WaitForLog("Start Record")) << Log();
    QThread::msleep(1500);
    StandIn("ResizeWindow", {"int32:800", "int32:600"});
    QThread::msleep(1500);
    StandIn("ResizeWindow", {"int32:200", "int32:150"});
    QThread::msleep(1500);
    StandIn("CloseWindow");
    ASSERT_TRUE(WaitForLog("Recording interrupted", 30)) << Log();
    const std::string interrupted = GetText("MsgBox", "InterruptedScreen");
    EXPECT_NE(e2eapp::AnswerBox(kMessageBox, interrupted, "Return").find(interrupted), std::string::npos)
        << Log();
    const std::string saved = GetText("MsgBox", "SaveSuccess");
    EXPECT_NE(e2eapp::AnswerBox(kMessageBox, saved, "Return").find(saved), std::string::npos);
    const QStringList files =
        QDir(QString::fromStdString(Out())).entryList({"Recorder-*.avi"}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << Log();
    const std::string avi = Out() + "/" + files[0].toStdString();
    EXPECT_EQ(VideoSize(avi), "400x300");
    // The picture of the old size stands in while the stream takes the new one.
    EXPECT_EQ(Log().find("Screen grab failed"), std::string::npos) << Log();

    // Every frame shows the whole window, first at its size, then (grown) scaled back to it,
    // then (shrunk) padded; none is broken.
    std::vector<Look> looks;
    for (const std::string& path : Frames(avi, "window")) looks.push_back(LookOf(Load(path)));
    ASSERT_GE(looks.size(), 90u);
    EXPECT_EQ(std::count(looks.begin(), looks.end(), Look::Other), 0);
    EXPECT_EQ(looks.front(), Look::Whole);
    EXPECT_EQ(looks.back(), Look::Padded);
    EXPECT_GE(std::count(looks.begin(), looks.end(), Look::Whole), 60);
    EXPECT_GE(std::count(looks.begin(), looks.end(), Look::Padded), 20);
    EXPECT_TRUE(std::is_partitioned(looks.begin(), looks.end(), [](Look l) { return l == Look::Whole; }));
}

// The desktop's chooser refusing is said; a window picked once is picked again from the stored
// permission without asking (the chooser would refuse).
TEST_F(StandInPortal, SelectWindowSaysARefusalAndRemembersThePick) {
    const std::string refuse = std::getenv("RZ_CHOOSER_REFUSE") ? std::getenv("RZ_CHOOSER_REFUSE") : "";
    ASSERT_FALSE(refuse.empty());
    testsupport::WriteFile(refuse, "refuse\n");
    WriteConfig(QRect(300, 200, 401, 201));
    StartRecorder();
    Click(PageControl(kSelectWindow));
    const std::string cancelled = GetText("MsgBox", "WindowPickCancelled");
    EXPECT_NE(e2eapp::AnswerBox(kMessageBox, cancelled, "Return").find(cancelled), std::string::npos)
        << Log();
    std::remove(refuse.c_str());

    Click(PageControl(kSelectWindow));
    ASSERT_TRUE(WaitForLog("Select Window: the portal gave a window of 400x300")) << Log();
    const std::string ini = testsupport::ReadFile(dir_.File("Config.ini"));
    EXPECT_NE(ini.find("WindowRestoreToken=standin-window-"), std::string::npos) << ini;
    testsupport::WriteFile(refuse, "refuse\n");
    Click(PageControl(kSelectWindow));
    EXPECT_TRUE(WaitForLog("a window 400x300, the pointer as metadata, restored from the stored permission"))
        << Log();
    std::remove(refuse.c_str());
}

// The pointer comes as metadata: drawn with its halo where the stand-in reports it, with the
// picture it sends when the shape changes, and not at all once it hides.
TEST_F(StandInPortal, ThePointerFromMetadataIsDrawnWithItsHaloWhereTheDesktopReportsIt) {
    const QRect area(300, 200, 401, 301);
    WriteConfigWithPointer(area);
    MoveCursor(500, 350, 1);
    StartRecorder();
    ClickStart();
    ASSERT_TRUE(WaitForLog("Start Record")) << Log();
    QThread::msleep(1200);
    MoveCursor(600, 420, 2);
    QThread::msleep(1200);
    MoveCursor(600, 420, 0);
    QThread::msleep(1200);
    // The hot keys are the desktop's here: Stop as the desktop reports its keys pressed.
    StandIn("Activate", {"string:stop-recording"});
    const std::string avi = WaitForSaved();
    ASSERT_FALSE(avi.empty()) << Log();
    EXPECT_NE(StandIn("Calls").find("cursor_mode=4"), std::string::npos) << StandIn("Calls");

    const QRgb yellow = qRgb(255, 255, 0), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0),
               blue = qRgb(0, 0, 255);
    struct Place {
        QPoint at;  // the reported hotspot, area coordinates
        QPoint inPointer;
        QRgb pointer;
    };
    const Place square{{200, 150}, {204, 154}, black};  // 8 x 8 from the hotspot
    const Place bar{{300, 220}, {300, 220}, blue};      // 12 x 20 round it
    // Halo: yellow 20 pixels from the hotspot, white 45 away.
    auto shows = [&](const QImage& f, const Place& p) {
        for (QPoint d : {QPoint(-20, 0), QPoint(20, 0), QPoint(0, -20), QPoint(0, 25)})
            if (Distance(f.pixel(p.at + d), yellow) > 40) return false;
        for (QPoint d : {QPoint(-45, 0), QPoint(45, 0), QPoint(0, -45), QPoint(0, 45)})
            if (Distance(f.pixel(p.at + d), white) > 40) return false;
        return Distance(f.pixel(p.inPointer), p.pointer) < 60;
    };
    auto clear = [&](const QImage& f) {
        for (const Place* p : {&square, &bar})
            for (QPoint d : {QPoint(0, 0), QPoint(-20, 0), QPoint(20, 0), QPoint(4, 4)})
                if (Distance(f.pixel(p->at + d), white) > 40) return false;
        return true;
    };
    std::string sequence;
    for (const std::string& path : Frames(avi, "pointer")) {
        const QImage f = Load(path);
        sequence += shows(f, square) ? 'S' : shows(f, bar) ? 'B' : clear(f) ? '-' : '?';
    }
    SCOPED_TRACE(sequence);
    EXPECT_EQ(sequence.find('?'), std::string::npos);
    EXPECT_GE(std::count(sequence.begin(), sequence.end(), 'S'), 20);
    EXPECT_GE(std::count(sequence.begin(), sequence.end(), 'B'), 20);
    EXPECT_GE(std::count(sequence.begin(), sequence.end(), '-'), 15);
    EXPECT_LT(sequence.rfind('S'), sequence.find('B'));
    EXPECT_LT(sequence.rfind('B'), sequence.find('-'));
}

// A portal without cursor metadata (as the wlroots one): the cursor setting chooses the cast's
// cursor mode, hidden when the cursor is not recorded, and the desktop's pointer is then in no
// frame; recorded, the desktop draws it in (the recorder draws none of its own).
TEST_F(StandInPortal, WithoutMetadataTheCursorSettingChoosesWhetherTheDesktopDrawsThePointer) {
    StandIn("OfferCursorModes", {"uint32:3"});
    struct Restore {
        ~Restore() { StandIn("OfferCursorModes", {"uint32:7"}); }
    } restore;
    MoveCursor(500, 300, 1);  // an 8 x 8 black square on white
    const QRect area(400, 200, 301, 201);
    struct Case {
        int recordMouse;
        const char* asked;
        const char* logged;
        bool pointerSeen;
    } cases[] = {
        {0, "cursor_mode=1", "the pointer hidden", false},
        {1, "cursor_mode=2", "the pointer embedded", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        WriteConfig(area);
        std::string ini = testsupport::ReadFile(dir_.File("Config.ini"));
        ini.replace(ini.find("RecordMouse=0"), 13, "RecordMouse=" + std::to_string(c.recordMouse));
        testsupport::WriteFile(dir_.File("Config.ini"), ini);
        const std::size_t before = StandIn("Calls").size();
        StartRecorder();
        ClickStart();
        ASSERT_TRUE(WaitForLog("Start Record")) << Log();
        QThread::msleep(1500);
        StandIn("Activate", {"string:stop-recording"});
        const std::string avi = WaitForSaved();
        ASSERT_FALSE(avi.empty()) << Log();
        const std::string calls = StandIn("Calls").substr(before);
        EXPECT_NE(calls.find(std::string("SelectSources types=1 ") + c.asked), std::string::npos) << calls;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        const std::vector<std::string> frames = Frames(avi, std::string("frames") + c.asked);
        ASSERT_GE(frames.size(), 20u);
        for (const std::string& path : frames) {
            const QImage f = Load(path);
            long dark = 0;
            for (int y = 0; y < f.height(); ++y)
                for (int x = 0; x < f.width(); ++x) dark += qGray(f.pixel(x, y)) < 100;
            // The square at (100, 100) of the area, 64 pixels, or nothing but white.
            if (c.pointerSeen) {
                EXPECT_EQ(dark, 64) << path;
                EXPECT_LT(qGray(f.pixel(104, 104)), 100) << path;
            } else {
                EXPECT_EQ(dark, 0) << path;
            }
        }
        ASSERT_TRUE(QuitRecorder());
    }
}

}  // namespace
}  // namespace wayland
