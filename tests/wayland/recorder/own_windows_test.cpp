// The recorder's own windows on XWayland, seen on the Wayland output with grim: the bracket frame
// shows only its brackets, the main window shows under and beside them as X draws it, and it
// takes clicks and typing.
#include "companions/phrasebook/phrasebook.h"
#include "e2e/app/box_text.h"
#include "recording/flashing_wnd.h"
#include "wayland/recorder/wayland_desktop.h"

#include <QThread>

namespace wayland {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr int kLeft = 1030, kTop = 1031, kWidth = 1013, kHeight = 1014, kSelectWindow = 1032;

class OwnWindows : public WaylandDesktop {
protected:
    void TypeInto(int id, int value) {
        Click(PageControl(id));
        Key("ctrl+a");
        testsupport::Run("xdotool", {"type", "--delay", "60", std::to_string(value)});
    }
    // Brackets at the four corners just outside `area`, none along the middle of an edge.
    void ExpectBrackets(const QImage& shot, QRect a) {
        SCOPED_TRACE(QString("area %1,%2 %3x%4").arg(a.x()).arg(a.y()).arg(a.width())
                         .arg(a.height()).toStdString());
        for (QPoint corner : {QPoint(a.left() - 4, a.top() - 4), QPoint(a.right() + 4, a.top() - 4),
                              QPoint(a.left() - 4, a.bottom() + 4),
                              QPoint(a.right() + 4, a.bottom() + 4), QPoint(a.left() + 10, a.top() - 4),
                              QPoint(a.left() - 4, a.bottom() - 10)})
            EXPECT_EQ(shot.pixel(corner), kRed) << corner.x() << "," << corner.y();
        EXPECT_NE(shot.pixel(a.center().x(), a.top() - 4), kRed);
        EXPECT_NE(shot.pixel(a.left() + 2, a.top() + 2), kRed);
    }
};

TEST_F(OwnWindows, AtStartTheOutputShowsTheMainWindowAndOnlyTheBracketsRoundTheArea) {
    const QRect area(100, 100, 401, 201);
    WriteConfig(area);
    StartRecorder();
    ASSERT_FALSE(mainRect_.intersects(area.adjusted(-8, -8, 8, 8))) << "the test needs them apart";
    const QImage shot = Grim("start");
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    const QRgb background = shot.pixel(1919, 1079);
    EXPECT_NE(background, qRgb(0, 0, 0)) << "the desktop's background is black";

    // The main window as X draws it.
    const QImage main = XWindowImage(main_, "main");
    ASSERT_EQ(main.size(), mainRect_.size());
    EXPECT_LT(Differing(shot, main, mainRect_, -mainRect_.topLeft()), 0.001);

    // The brackets, and nothing else of the recorder anywhere else.
    ExpectBrackets(shot, area);
    const QRect frame = area.adjusted(-8, -8, 8, 8);
    long long other = 0, red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QPoint p(x, y);
            if (mainRect_.contains(p)) continue;
            const QRgb pixel = shot.pixel(p);
            if (frame.contains(p) && !area.contains(p) && pixel == kRed) ++red;
            else other += pixel != background;
        }
    EXPECT_EQ(other, 0) << "pixels other than the background outside the main window";
    long long bracketPixels = 0;
    for (const platform::Rect& r : recording::BracketRegion(area.x(), area.y(), area.width(),
                                                            area.height()))
        bracketPixels += (r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(red, bracketPixels) << "the brackets are not whole";
}

TEST_F(OwnWindows, TheMainWindowUnderTheBracketsIsSeenAndTakesTyping) {
    WriteConfig(QRect(300, 200, 401, 201));
    StartRecorder();
    // An area whose brackets fall on the main window itself.
    const QRect area(mainRect_.x() + 101, mainRect_.y() + 51, 301, 151);
    TypeInto(kLeft, area.x());
    TypeInto(kTop, area.y());
    TypeInto(kWidth, area.width());
    TypeInto(kHeight, area.height());
    Click(mainRect_.topLeft() + QPoint(5, mainRect_.height() - 5));  // the new value is taken
    QThread::msleep(500);
    const QImage shot = Grim("typed");
    ExpectBrackets(shot, area);
    // Everywhere but on the brackets, the main window shows as X draws it.
    const QImage main = XWindowImage(main_, "main-typed");
    const QRect frame = area.adjusted(-8, -8, 8, 8);
    long long differ = 0, compared = 0;
    for (int y = mainRect_.top(); y <= mainRect_.bottom(); ++y)
        for (int x = mainRect_.left(); x <= mainRect_.right(); ++x) {
            const QPoint p(x, y);
            if (frame.contains(p) && !area.contains(p)) continue;
            ++compared;
            differ += shot.pixel(p) != main.pixel(p - mainRect_.topLeft());
        }
    EXPECT_LT(double(differ) / compared, 0.001);
}

// This portal offers no window source: Select Window says so and, answered Yes, opens Select
// Region's overlay over the output instead of a window picker.
TEST_F(OwnWindows, SelectWindowOffersSelectRegionWhereThePortalPicksNoWindow) {
    WriteConfig(QRect(100, 100, 401, 201));
    StartRecorder();
    Click(PageControl(kSelectWindow));
    const std::string missing = GetText("MsgBox", "WindowSourceMissing");
    const std::string text = e2eapp::AnswerBox(kMessageBox, missing, "Return");
    EXPECT_NE(text.find(missing), std::string::npos) << text << "\n" << Log();
    ASSERT_EQ(testsupport::WaitForWindows("^Select Region$").size(), 1u) << "no region overlay";
    EXPECT_TRUE(testsupport::FindWindows("^Select Window$").empty());
    Key("Escape");
    EXPECT_TRUE(testsupport::WaitUntil(
        [] { return testsupport::FindWindows("^Select Region$").empty(); },
        std::chrono::seconds(10)));
}

}  // namespace
}  // namespace wayland
