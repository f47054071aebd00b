// The overlays where Qt draws at twice the size (QT_SCALE_FACTOR=2): they cover the screen's
// pixels, show the picture one pixel on each, and turn Qt's positions into the pixels they stand
// for. (Qt hands widgets whole units, so the odd pixels come from the real pointer, which only a
// display has: the end-to-end test at 200 % drags at odd pixels.) Qt takes its scale when the
// application starts, so each test runs again in a process of its own started with that scale.
#include "area/cap_dialog.h"
#include "area/cut_screen_dlg.h"
#include "area_fixture.h"

#include <QProcess>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace areatest;

constexpr const char* kScaled = "RZ_TEST_SCALED_TWICE";

// True inside the scaled process; outside it runs the current test there and checks its result.
bool InScaledProcess() {
    if (std::getenv(kScaled)) return true;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kScaled, "1");
    env.insert("QT_SCALE_FACTOR", "2");
    // No real pointer to consult: the positions given are the whole story.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                {QString::fromStdString("--gtest_filter=ScaledOverlays." + name)});
    EXPECT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    return false;
}

void MouseAt(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, at, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

class ScaledOverlays : public AreaPageTest {};

TEST_F(ScaledOverlays, TheRegionOverlayWritesScreenPixelsAndShowsThemOneToOne) {
    if (!InScaledProcess()) return;
    MakePage();
    main_.show();
    page_->OnSelectRegion();
    area::CCutScreenDlg* overlay = page_->RegionOverlay();
    ASSERT_EQ(overlay->devicePixelRatioF(), 2.0);
    // The desktop's 1920 x 1080 pixels are 960 x 540 of Qt's units.
    EXPECT_EQ(overlay->size(), QSize(960, 540));

    // From pixel (402, 302) up to pixel (102, 100).
    MouseAt(overlay, QEvent::MouseButtonPress, {201, 151}, Qt::LeftButton, Qt::LeftButton);
    MouseAt(overlay, QEvent::MouseMove, {51, 50}, Qt::NoButton, Qt::LeftButton);
    const QImage shown = overlay->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(1920, 1080));
    const QRgb lit = qRgb(10, 20, 30), dimmed = qRgb(6, 12, 18);
    struct Case {
        int x, y;
        QRgb colour;
    } cases[] = {{102, 100, lit}, {101, 100, dimmed}, {102, 99, dimmed}, {401, 301, lit}, {402, 301, dimmed},
                 {401, 302, dimmed}};
    for (const Case& c : cases) EXPECT_EQ(shown.pixel(c.x, c.y), c.colour) << c.x << "," << c.y;

    MouseAt(overlay, QEvent::MouseButtonRelease, {51, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Boxes(), (std::vector<QString>{"102", "100", "300", "202"}));
}

TEST_F(ScaledOverlays, TheWindowPickerFindsWindowsByTheirPixels) {
    if (!InScaledProcess()) return;
    FakeDesktop desktop;
    // Edges on the grid's three-pixel steps.
    const area::WindowGrid grid(1920, 1080, {{11, {102, 120, 504, 444}}, {12, {0, 0, 1920, 1080}}});
    area::CCapDialog picker(grid, desktop);
    EXPECT_EQ(picker.size(), QSize(960, 540));
    struct Case {
        QPointF at;
        int left;  // of the window picked there
    } cases[] = {{{51, 61}, 102}, {{50, 61}, 0}, {{51, 59}, 0}, {{251, 221}, 102}, {{252, 221}, 0}};
    for (const Case& c : cases) {
        MouseAt(&picker, QEvent::MouseMove, c.at, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(picker.PickedRect.left, c.left) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(picker.PointerX(), 504);
    // The help box keeps its size in Qt's units: twice as many pixels.
    EXPECT_EQ(picker.HelpBox().size(), QSize(380, 260));
}

}  // namespace
