// Recording a Wayland desktop through the portal and PipeWire with the real recorder: a native
// client's moving picture in Full Screen, a region to the pixel, the permission kept for the next
// run, the chooser refusing, the desktop ending the cast, and the overlays and the status window
// over the output as on X11.
#include "companions/phrasebook/phrasebook.h"
#include "e2e/app/box_text.h"
#include "wayland/recorder/wayland_desktop.h"

#include <QDir>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <random>

namespace wayland {
namespace {

// The largest difference of one colour component.
int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Share of the pixels of `rect` (screen coordinates) whose colour in `frame` (a recording of
// `area`) differs from `screen` at the same place moved by (dx, dy) by more than the codec's
// rounding.
double Mismatch(const QImage& frame, QRect area, const QImage& screen, QRect rect, int dx = 0,
                int dy = 0) {
    rect &= area;
    long long bad = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            bad += Distance(frame.pixel(x - area.left(), y - area.top()),
                            screen.pixel(x + dx, y + dy)) > 24;
    const double pixels = double(rect.width()) * rect.height();
    return pixels > 0 ? bad / pixels : 1.0;
}

QImage Load(const std::string& path) {
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

// Black and white pixels at random: a shift by one pixel changes half of it.
QImage NoisePattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(1234);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (random() & 1) ? 0xFFFFFFFF : 0xFF000000);
    return image;
}

constexpr int kSelectRegion = 1018;  // the Select Region button of the Select Area page

class WaylandRecording : public WaylandDesktop {
protected:
    void SetUp() override {
        WaylandDesktop::SetUp();
        if (IsSkipped()) return;
        NeedCast();
    }
    void TearDown() override {
        WaylandDesktop::TearDown();
        if (pattern_.state() != QProcess::NotRunning) {
            pattern_.kill();
            pattern_.waitForFinished();
        }
        SetChooserRefusing(false);
    }
    // The session's output chooser refuses every cast while this is set.
    static void SetChooserRefusing(bool refuse) {
        const char* file = std::getenv("RZ_CHOOSER_REFUSE");
        if (!file) return;
        if (refuse) std::ofstream(file) << "refuse\n";
        else std::filesystem::remove(file);
    }
    // An XWayland window of black and white noise; its place on the output.
    QRect ShowNoise() {
        const std::string path = dir_.File("noise.png");
        EXPECT_TRUE(NoisePattern(400, 300).save(QString::fromStdString(path)));
        pattern_.start("display", {"-geometry", "+100+600", "-title", "rznoise",
                                   QString::fromStdString(path)});
        EXPECT_TRUE(pattern_.waitForStarted());
        auto windows = testsupport::WaitForWindows("^rznoise$");
        EXPECT_EQ(windows.size(), 1u) << "the noise window did not come up";
        // sway centres a new window, under the recorder's main window.
        testsupport::Run("swaymsg", {"[title=\"^rznoise$\"] move position 100 600"});
        if (windows.size() != 1) return {};
        // The move reaches X a while later on a busy machine.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return ClientRect(windows[0]).topLeft() == QPoint(100, 600); },
                                           std::chrono::seconds(10)))
            << "the noise window did not move";
        QThread::msleep(300);  // and the output shows it with its next frame
        return ClientRect(windows[0]);
    }
    // Records `seconds` seconds with Start (the button) and Stop (F10); the saved AVI.
    std::string Record(double seconds, QImage* during = nullptr) {
        ClickStart();
        if (!WaitForLog("Start Record")) {
            ADD_FAILURE() << "the recording did not start:\n" << Log();
            return {};
        }
        QThread::msleep(static_cast<unsigned long>(seconds * 500));
        if (during) *during = Grim("during");
        QThread::msleep(static_cast<unsigned long>(seconds * 500));
        Key("F10");
        std::string avi = WaitForSaved();
        EXPECT_FALSE(avi.empty()) << "no recording saved:\n" << Log();
        return avi;
    }

    QProcess pattern_;
};

TEST_F(WaylandRecording, FullScreenShowsTheNativeClientsPictureMoving) {
    StartBands();
    WriteConfig(QRect(300, 200, 401, 201), true);
    StartRecorder();
    const std::string avi = Record(5);
    ASSERT_FALSE(avi.empty());
    EXPECT_EQ(VideoSize(avi), "1920x1080");
    // Only the client's part of each frame is decoded.
    const QRect bands = kBandsPlace.adjusted(8, 8, -8, -8);
    const std::vector<std::string> frames = Frames(avi, "full", bands);
    EXPECT_GE(frames.size(), 5u * 30 * 8 / 10) << "fewer than 80 % of 30 frames a second";
    ASSERT_GE(frames.size(), 2u);
    QImage previous;
    int changed = 0;
    for (const std::string& path : frames) {
        const QImage frame = Load(path);
        ASSERT_EQ(frame.size(), bands.size()) << path;
        // The bands' colours, none of them black, down one column of the client.
        int black = 0;
        for (int y = 0; y < frame.height(); ++y)
            black += Distance(frame.pixel(frame.width() / 2, y), qRgb(0, 0, 0)) <= 24;
        EXPECT_EQ(black, 0) << path << ": black where the client is";
        if (!previous.isNull()) changed += Differing(frame, previous, frame.rect()) > 0.1;
        previous = frame;
    }
    // The bands move 20 times a second; every frame that shows a move counts.
    EXPECT_GE(changed, int(frames.size()) / 3) << "the picture hardly moves";
}

TEST_F(WaylandRecording, ARegionOfOddSizeHoldsThatRectangleOfTheOutputToThePixel) {
    const QRect noise = ShowNoise();
    ASSERT_FALSE(noise.isEmpty());
    const QRect area = QRect(noise.x() - 21, noise.y() + 13, 331, 223);  // edge and inside
    WriteConfig(area);
    StartRecorder();
    QImage screen;
    const std::string avi = Record(3, &screen);
    ASSERT_FALSE(avi.empty());
    // The cursor is not recorded: the portal, which sends no cursor metadata, is asked to leave
    // its pointer out of the picture.
    EXPECT_NE(Log().find("the pointer hidden"), std::string::npos) << Log();
    const std::vector<std::string> frames = Frames(avi, "region");
    ASSERT_GE(frames.size(), 2u);
    for (const std::string& path : {frames.front(), frames.back()}) {
        SCOPED_TRACE(path);
        const QImage frame = Load(path);
        // The stream pads the picture to whole 4 x 4 blocks.
        ASSERT_EQ(frame.size(), QSize((area.width() + 3) / 4 * 4, (area.height() + 3) / 4 * 4));
        EXPECT_LT(Mismatch(frame, area, screen, area), 0.01);
        // One pixel off in either direction would show on the noise.
        EXPECT_GT(Mismatch(frame, area, screen, noise, 1, 0), 0.2);
        EXPECT_GT(Mismatch(frame, area, screen, noise, 0, 1), 0.2);
    }
}

TEST_F(WaylandRecording, ThePermissionIsKeptAndTheNextRunRecordsWithoutAsking) {
    WriteConfig(QRect(300, 200, 401, 201));
    StartRecorder();
    ASSERT_FALSE(Record(2).empty());
    ASSERT_TRUE(QuitRecorder()) << "the recorder did not quit";
    const std::string ini = testsupport::ReadFile(dir_.File("Config.ini"));
    EXPECT_NE(ini.find("[Screen Cast]\nRestoreToken="), std::string::npos) << "no restore token kept:\n" << ini;

    // Asked again, the desktop would refuse: the token alone lets the next run record.
    SetChooserRefusing(true);
    StartRecorder();
    EXPECT_FALSE(Record(2).empty()) << Log();
}

TEST_F(WaylandRecording, AChooserThatRefusesGivesTheMessageAndNoRecording) {
    SetChooserRefusing(true);
    WriteConfig(QRect(300, 200, 401, 201));
    StartRecorder();
    ClickStart();
    const std::string refused = GetText("MsgBox", "CastCancelled");
    const std::string text = e2eapp::AnswerBox(kMessageBox, refused, "Return");
    EXPECT_NE(text.find(refused), std::string::npos) << text << "\n" << Log();
    QThread::msleep(1000);
    EXPECT_TRUE(QDir(QString::fromStdString(Out())).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(recorder_.state(), QProcess::Running);
    EXPECT_EQ(Log().find("Start Record"), std::string::npos) << Log();
}

TEST_F(WaylandRecording, TheDesktopEndingTheCastInterruptsTheRecordingAndKeepsItsFiles) {
    WriteConfig(QRect(300, 200, 401, 201));
    StartRecorder();
    ClickStart();
    ASSERT_TRUE(WaitForLog("Start Record")) << Log();
    QThread::msleep(2000);
    // The portal's stream node goes, as when the user presses "stop sharing".
    int code = -1;
    const std::string node = testsupport::Shell(
        "pw-cli ls Node | awk '/^\\tid /{id=$2} "
        "/node.name = \"xdg-desktop-portal-wlr\"/{print id}' | tr -d ', \\n' | cut -c1-8");
    ASSERT_FALSE(node.empty()) << "no portal stream node";
    testsupport::Run("pw-cli", {"destroy", node}, &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(WaitForLog("Recording interrupted", 30)) << Log();
    // The box says why and offers to save what was recorded (Save, the default).
    const std::string interrupted = GetText("MsgBox", "InterruptedScreen");
    const std::string text = e2eapp::AnswerBox(kMessageBox, interrupted, "Return");
    EXPECT_NE(text.find(interrupted), std::string::npos) << text << "\n" << Log();
    const std::string saved = GetText("MsgBox", "SaveSuccess");
    EXPECT_NE(e2eapp::AnswerBox(kMessageBox, saved, "Return").find(saved), std::string::npos);
    const QStringList files =
        QDir(QString::fromStdString(Out())).entryList({"Recorder-*.avi"}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << Log();
    EXPECT_GE(Frames(Out() + "/" + files[0].toStdString(), "interrupted").size(), 30u);
}

TEST_F(WaylandRecording, TheOverlayAndTheStatusWindowShowOverTheOutputAsXDrawsThemWhereXPutsThem) {
    StartBands();
    WriteConfig(QRect(300, 200, 401, 201));
    StartRecorder();
    const QImage before = Grim("before");
    // Select Region dims a frozen picture of the output: the native client is in it.
    Click(PageControl(kSelectRegion));
    ASSERT_EQ(testsupport::WaitForWindows("^Select Region$").size(), 1u) << "no region overlay";
    QThread::msleep(800);
    const QImage overlay = Grim("overlay");
    const QRect bands = kBandsPlace.adjusted(8, 8, -8, -8);
    long long dimmed = 0, plain = 0;
    for (int y = bands.top(); y <= bands.bottom(); y += 3)
        for (int x = bands.left(); x <= bands.right(); x += 3) {
            dimmed += qGray(overlay.pixel(x, y));
            plain += qGray(before.pixel(x, y));
        }
    EXPECT_NEAR(double(dimmed), plain * 150.0 / 255, plain * 0.1) << "the client is not in the overlay";
    Key("Escape");
    ASSERT_TRUE(testsupport::WaitUntil(
        [] { return testsupport::FindWindows("^Select Region$").empty(); }, std::chrono::seconds(10)));

    ClickStart();
    ASSERT_TRUE(WaitForLog("Start Record")) << Log();
    auto status = testsupport::WaitForWindows("^Recording$");
    ASSERT_EQ(status.size(), 1u) << "no status window";
    QThread::msleep(500);
    const QRect place = ClientRect(status[0]);
    // Centred under the area, as on X11 (not where the compositor would put a new window).
    EXPECT_EQ(place.topLeft(), QPoint(300 + 401 / 2 - 60, 200 + 201 + 10));
    const QImage shot = Grim("status");
    const QImage drawn = XWindowImage(status[0], "status-x");
    // The running time may tick between the two pictures.
    EXPECT_LT(Differing(shot, drawn, place, -place.topLeft()), 0.05) << "the status window";
    Key("F10");
    EXPECT_FALSE(WaitForSaved().empty());
}

}  // namespace
}  // namespace wayland
