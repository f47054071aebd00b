// The stacking query and the screen picture on a real display with a window manager.
#include "platform/screen/screen_snapshot.h"
#include "platform/x11/window_stack.h"
#include "support/test_support.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Fills its whole area with one colour, so the screen picture can be checked pixel by pixel
// against it.
class Painted : public QWidget {
public:
    explicit Painted(QColor colour) : colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// Returns the first listed window whose rectangle encloses `client`. Right and bottom are compared
// strictly against QRect's inclusive edges, so for lowerPlace (right() 499, bottom() 399) a window
// qualifies only if its right is at least 500 and its bottom at least 400.
const platform::StackedWindow* Holding(const std::vector<platform::StackedWindow>& windows,
                                       const QRect& client) {
    for (const auto& w : windows)
        if (w.rect.left <= client.left() && w.rect.top <= client.top() &&
            w.rect.right > client.right() && w.rect.bottom > client.bottom())
            return &w;
    return nullptr;
}

class WindowStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    }
    // Waits until the window is exposed and at its requested geometry, then lets the window
    // manager settle.
    void Place(QWidget& w, QRect where) {
        w.setGeometry(where);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return w.geometry() == where; }));
        // The predicate never holds, so this is a plain 300 ms wait that still serves events; its
        // result is ignored.
        testsupport::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    }
};

TEST_F(WindowStackTest, ListsFramesTopMostFirstAndLeavesOutTheWindowsToSkip) {
    Painted lower(Qt::red), upper(Qt::blue);
    const QRect lowerPlace(200, 200, 300, 200), upperPlace(350, 300, 300, 200);
    Place(lower, lowerPlace);
    Place(upper, upperPlace);
    upper.raise();
    testsupport::WaitUntil([] { return false; }, std::chrono::milliseconds(300));

    const auto all = platform::QueryTopLevelWindows({});
    const platform::StackedWindow* a = Holding(all, lowerPlace);
    const platform::StackedWindow* b = Holding(all, upperPlace);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Pointer differences give list positions, and a smaller position is higher in the stack; the
    // two places overlap, so the order matters.
    EXPECT_LT(b - all.data(), a - all.data()) << "the raised window comes first";
    // The window manager's frame: the client with its decorations.
    EXPECT_GT(a->rect.Height(), lowerPlace.height());

    // Passing the window's id leaves it out of the result.
    const auto skipped = platform::QueryTopLevelWindows({static_cast<std::uint64_t>(upper.winId())});
    EXPECT_EQ(Holding(skipped, upperPlace), nullptr);
    EXPECT_NE(Holding(skipped, lowerPlace), nullptr);

    upper.hide();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return Holding(platform::QueryTopLevelWindows({}), upperPlace) == nullptr; }))
        << "a hidden window is not offered";
}

TEST_F(WindowStackTest, TheScreenPictureShowsTheWindowsWhereTheyAre) {
    Painted window(QColor(20, 200, 60));
    const QRect place(300, 250, 200, 150);
    Place(window, place);
    const QImage picture = platform::SnapshotScreen(1920, 1080);
    ASSERT_EQ(picture.size(), QSize(1920, 1080));
    EXPECT_EQ(picture.pixel(place.center()), qRgb(20, 200, 60));
    EXPECT_EQ(picture.pixel(place.topLeft()), qRgb(20, 200, 60));
    // Two pixels left of the client lies outside it, on the frame or the background, so it must
    // not be the window's colour.
    EXPECT_NE(picture.pixel(place.left() - 2, place.center().y()), qRgb(20, 200, 60));
}

}  // namespace
