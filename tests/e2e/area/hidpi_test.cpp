// A desktop at 200 % (a 3840x2160 screen with Xft.dpi 192, so Qt draws every window at twice its
// size): the areas are screen pixels all the same. The default region records exactly the main
// window's pixels, and a region dragged at odd pixels records what was dragged. Each test runs
// itself again inside a session of that size (scripts/session --screen).
#include "platform/ui/dialog_builder.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "support/desktop.h"
#include "support/test_support.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using testsupport::WaitForWindows;

constexpr const char* kInside = "RZ_HIDPI_SESSION";
constexpr const char* kMainWindow = "^Velmora Zudodo Raridevi$";
constexpr const char* kSavedBox = "^Rivive Zuzuve$";
constexpr int kScale = 2;
constexpr int kPageX = 54, kPageY = 125;  // the page area of the main window, in Qt's units

void Xdo(const std::vector<std::string>& args) { testsupport::Run("xdotool", args); }

// Share of the pixels of `frame` (a decoded frame of an area `size` big) that differ from
// `reference` at (dx, dy) by more than the stream's 5-bit rounding.
double Mismatch(const QImage& frame, const QImage& reference, QSize size, int dx = 0, int dy = 0) {
    long long bad = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb f = frame.pixel(x, y);
            const QRgb s = reference.pixel(std::clamp(x + dx, 0, reference.width() - 1),
                                           std::clamp(y + dy, 0, reference.height() - 1));
            const int d = std::max({std::abs(qRed(f) - qRed(s)), std::abs(qGreen(f) - qGreen(s)),
                                    std::abs(qBlue(f) - qBlue(s))});
            bad += d > 24;
        }
    return static_cast<double>(bad) / (static_cast<double>(size.width()) * size.height());
}

class HiDpi : public ::testing::Test {
protected:
    // False when this run only started the session that runs the test.
    bool InsideSession() {
        if (std::getenv(kInside)) return true;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        int code = -1;
        const std::string out = testsupport::Run(
            RZ_SOURCE_DIR "/scripts/session",
            {"--screen", "3840x2160", "env", std::string(kInside) + "=1",
             std::filesystem::read_symlink("/proc/self/exe"), "--gtest_filter=HiDpi." + name},
            &code, 240000);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return false;
    }

    // A desktop at 200 %, the recorder started on it with `config`.
    void Start(const std::string& config) {
        ASSERT_NE(testsupport::Run("xdpyinfo", {}).find(" 3840x2160 pixels"), std::string::npos);
        testsupport::WriteFile(dir_.File("dpi"), "Xft.dpi: 192\n");
        int code = -1;
        testsupport::Run("xrdb", {"-merge", dir_.File("dpi")}, &code);
        ASSERT_EQ(code, 0) << "xrdb";
        testsupport::CopyProgramFolder(dir_.Path());
        QDir().mkpath(QString::fromStdString(dir_.File("out")));
        testsupport::WriteFile(dir_.File("Config.ini"),
                               "[Video Settings]\nVideoQuanlity=100\nRecordMouse=0\nHighLightMouse=0\n"
                               "FrameRate=5\nVideoType=100\n[Audio Settings]\nRecordAudio=0\n"
                               "[Output Settings]\nAutoSave=1\nAutoSaveDir=" + dir_.File("out") +
                                   "\nStopAfter=1\nStopAfterSeconds=3\nStopFreeSpace=0\n"
                                   "[Global Options]\nPlayVideo=0\n" + config);
        recorder_.setProcessChannelMode(QProcess::ForwardedChannels);
        recorder_.start(QString::fromStdString(dir_.File("RiviveZuzuve")), {});
        ASSERT_TRUE(recorder_.waitForStarted());
        const auto main = WaitForWindows(kMainWindow, 1, 20000);
        ASSERT_EQ(main.size(), 1u) << "the main window did not come up";
        QThread::msleep(500);
        main_ = testsupport::WindowGeometry(main[0]);
    }
    void TearDown() override {
        for (QProcess* p : {&recorder_, &pattern_})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }

    // The screen's pixels of `area`.
    QImage Screenshot(const QRect& area, const std::string& name) {
        const std::string path = dir_.File(name + ".png");
        testsupport::Run("import", {"-window", "root", "-crop",
                                    std::to_string(area.width()) + "x" + std::to_string(area.height()) + "+" +
                                        std::to_string(area.x()) + "+" + std::to_string(area.y()),
                                    "+repage", path});
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    }

    // Records with F8 until the recording stops itself; a picture of `area` is taken meanwhile.
    // The first and last frames of the saved video.
    std::vector<QImage> Record(const QRect& area, QImage* during) {
        Xdo({"key", "--clearmodifiers", "F8"});
        EXPECT_EQ(WaitForWindows("^Recording$", 1, 20000).size(), 1u) << Log();
        QThread::msleep(1200);
        *during = Screenshot(area, "during");
        const auto box = WaitForWindows(kSavedBox, 1, 30000);
        EXPECT_EQ(box.size(), 1u) << "no saved-file message; the log:\n" << Log();
        if (box.size() != 1) return {};
        Xdo({"windowactivate", "--sync", box[0]});
        Xdo({"key", "--clearmodifiers", "Return"});
        const QStringList saved = QDir(QString::fromStdString(dir_.File("out"))).entryList({"*.avi"});
        EXPECT_EQ(saved.size(), 1) << Log();
        if (saved.size() != 1) return {};
        const std::string frames = dir_.File("frames");
        QDir().mkpath(QString::fromStdString(frames));
        testsupport::Run("ffmpeg", {"-v", "error", "-i", dir_.File("out/") + saved[0].toStdString(), "-pix_fmt",
                                    "rgb24", frames + "/f%03d.png"});
        const QStringList decoded = QDir(QString::fromStdString(frames)).entryList({"f*.png"});
        EXPECT_GE(decoded.size(), 2);
        if (decoded.size() < 2) return {};
        std::vector<QImage> ends;
        for (const QString& name : {decoded.front(), decoded.back()})
            ends.push_back(QImage(QString::fromStdString(frames) + "/" + name).convertToFormat(QImage::Format_RGB32));
        return ends;
    }

    std::string Log() const { return testsupport::ReadFile(dir_.File("Diary/RiviveZuzuve.log")); }

    testsupport::TempDir dir_;
    QProcess recorder_, pattern_;
    testsupport::WindowRect main_;
};

TEST_F(HiDpi, TheDefaultRegionRecordsExactlyTheMainWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    if (!InsideSession()) return;
    // No area saved: the region is the main window's own rectangle. It stays up while recording.
    ASSERT_NO_FATAL_FAILURE(Start("[Area Settings]\nRecordMode=0\n[Global Options]\nStartMinimize=0\n"));
    // Drawn at twice its 653 x 450 and centred on the screen as Qt places it.
    const QRect window(main_.x, main_.y, main_.width, main_.height);
    ASSERT_EQ(window, QRect(1266, 630, 653 * kScale, 450 * kScale));
    QImage during;
    const std::vector<QImage> ends = Record(window, &during);
    ASSERT_EQ(ends.size(), 2u);
    const QImage& last = ends.back();
    // The stream pads the picture to whole 4 x 4 blocks.
    ASSERT_EQ(last.size(), QSize(1308, 900));
    EXPECT_LT(Mismatch(last, during, window.size()), 0.005);
    // The skin's edges would show a shift of a pixel.
    EXPECT_GT(Mismatch(last, during, window.size(), 1, 0), 0.01);
    EXPECT_GT(Mismatch(last, during, window.size(), 0, 1), 0.01);
}

TEST_F(HiDpi, ARegionDraggedAtOddPixelsRecordsWhatWasDragged) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    if (!InsideSession()) return;
    // Black and white at random: a shift by a pixel changes half of it.
    QImage noise(600, 400, QImage::Format_RGB32);
    std::mt19937 random(1234);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, (random() & 1) ? 0xFFFFFFFF : 0xFF000000);
    ASSERT_TRUE(noise.save(QString::fromStdString(dir_.File("noise.png"))));
    pattern_.start("display", {"-geometry", "+200+200", "-title", "rzpattern", QString::fromStdString(dir_.File("noise.png"))});
    const auto patternWindow = WaitForWindows("^rzpattern$", 1, 20000);
    ASSERT_EQ(patternWindow.size(), 1u);
    const testsupport::WindowRect pattern = testsupport::WindowGeometry(patternWindow[0]);
    ASSERT_NO_FATAL_FAILURE(Start("[Area Settings]\nRecordMode=0\n[Global Options]\nStartMinimize=1\n"));

    // Select Region, at the centre of the button, in screen pixels.
    QPoint button;
    for (const auto& c : resources::FindDialogTemplate(resources::IDD_REGION_PAGE)->controls)
        if (c.id == resources::region_page::IDC_SELECT_REGION)
            button = QPoint(main_.x + kScale * (kPageX + platform::DialogUnitsToPixelsX(c.x + c.w / 2)),
                            main_.y + kScale * (kPageY + platform::DialogUnitsToPixelsY(c.y + c.h / 2)));
    Xdo({"mousemove", "--sync", std::to_string(button.x()), std::to_string(button.y())});
    Xdo({"click", "1"});
    ASSERT_EQ(WaitForWindows("^Select Region$", 1, 20000).size(), 1u) << "no region overlay";

    // From the bottom-right corner to the top-left one, inside the pattern, at odd pixels.
    const QRect dragged((pattern.x + 100) | 1, (pattern.y + 50) | 1, 321, 211);
    Xdo({"mousemove", "--sync", std::to_string(dragged.x() + dragged.width()),
         std::to_string(dragged.y() + dragged.height())});
    Xdo({"mousedown", "1"});
    Xdo({"mousemove", "--sync", std::to_string(dragged.x() + 50), std::to_string(dragged.y() + 40)});
    Xdo({"mousemove", "--sync", std::to_string(dragged.x()), std::to_string(dragged.y())});
    Xdo({"mouseup", "1"});
    ASSERT_TRUE(testsupport::WaitUntil([] { return testsupport::FindWindows("^Select Region$").empty(); },
                                       std::chrono::seconds(10)));
    ASSERT_EQ(WaitForWindows(kMainWindow, 1, 10000).size(), 1u);
    QThread::msleep(500);

    QImage during;
    const std::vector<QImage> ends = Record(dragged, &during);
    ASSERT_EQ(ends.size(), 2u);
    // The pattern's own pixels: neither the brackets round the area nor the status window reach in.
    const QImage expected = noise.copy(dragged.translated(-pattern.x, -pattern.y));
    for (const QImage& frame : ends) {
        ASSERT_EQ(frame.size(), QSize(324, 212));
        EXPECT_LT(Mismatch(frame, expected, dragged.size()), 0.005);
        // The pattern is black and white: a coloured pixel is a bracket reaching into the area.
        int coloured = 0;
        for (int y = 0; y < dragged.height(); ++y)
            for (int x = 0; x < dragged.width(); ++x) {
                const QRgb p = frame.pixel(x, y);
                coloured += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 80;
            }
        EXPECT_EQ(coloured, 0);
        EXPECT_GT(Mismatch(frame, expected, dragged.size(), 1, 0), 0.2);
        EXPECT_GT(Mismatch(frame, expected, dragged.size(), 0, 1), 0.2);
    }
    EXPECT_LT(Mismatch(ends.back(), during, dragged.size()), 0.005);
}

}  // namespace
