/*
 * Converts between screen pixels and Qt's logical coordinates: a pixel is (logical − origin) ×
 * ratio + origin, with the corner and the size rounded apart. The reverse conversions (nearest,
 * inside, covering) search integer logical values against that same rounding. The screen queries
 * derive pixel rectangles from QScreen geometry, preferring the X root window's size where it is
 * exact.
 */
#include "platform/ui/screen_pixels.h"

#include "platform/x11/root_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace platform {

namespace {

// Example: 3 units at ratio 1.5 is 4.5, rounded to 5 pixels.
int ScaledLength(int logical, double ratio) { return qRound(logical * ratio); }

// The first logical coordinate whose pixel is at `pixel` or beyond it.
int FirstAtOrAfter(int pixel, int origin, double ratio) {
    // A first guess by ceiling; the loops then step back while the previous unit still lands at or
    // past the pixel, and forward while this one falls short. Example: pixel 3, origin 0, ratio
    // 1.5: ceil(2) = 2, unit 1 lands on 2 (short), unit 2 lands on 3, so 2.
    int logical = static_cast<int>(std::ceil((pixel - origin) / ratio)) + origin;
    while (qRound((logical - 1 - origin) * ratio) + origin >= pixel) --logical;
    while (qRound((logical - origin) * ratio) + origin < pixel) ++logical;
    return logical;
}

// The longest logical length that, from the pixel `start`, ends at `end` (exclusive) or before.
int LongestUpTo(int start, int end, double ratio) {
    if (end <= start) return 0;
    // Example: start 3, end 10, ratio 1.5: floor(7 / 1.5) = 4 ends at 3 + 6 = 9; length 5 would
    // end at 3 + 8 = 11, past 10, so 4.
    int length = static_cast<int>(std::floor((end - start) / ratio));
    while (length > 0 && start + ScaledLength(length, ratio) > end) --length;
    while (start + ScaledLength(length + 1, ratio) <= end) ++length;
    return length;
}

}  // namespace

QPoint ToScreenPixels(QPointF logical, const PixelScale& scale) {
    const QPointF o(scale.origin);
    // Example: origin x 1920, ratio 2: logical 1930 lands on pixel 1940.
    const QPointF p = (logical - o) * scale.ratio + o;
    return {qRound(p.x()), qRound(p.y())};
}

QRect ToScreenPixels(const QRect& logical, const PixelScale& scale) {
    return {ToScreenPixels(QPointF(logical.topLeft()), scale),
            QSize(ScaledLength(logical.width(), scale.ratio), ScaledLength(logical.height(), scale.ratio))};
}

QPointF FromScreenPixels(QPoint pixel, const PixelScale& scale) {
    const QPointF o(scale.origin);
    return (QPointF(pixel) - o) / scale.ratio + o;
}

QRect LogicalNearest(const QRect& pixels, const PixelScale& scale) {
    const QPointF corner = FromScreenPixels(pixels.topLeft(), scale);
    return {QPoint(qRound(corner.x()), qRound(corner.y())),
            QSize(qRound(pixels.width() / scale.ratio), qRound(pixels.height() / scale.ratio))};
}

QRect LogicalInside(const QRect& pixels, const PixelScale& scale) {
    const int left = FirstAtOrAfter(pixels.left(), scale.origin.x(), scale.ratio);
    const int top = FirstAtOrAfter(pixels.top(), scale.origin.y(), scale.ratio);
    // The pixel where the chosen logical corner really lands; the lengths are measured from there,
    // not from the requested edge.
    const QPoint start = ToScreenPixels(QPointF(left, top), scale);
    return {left, top, LongestUpTo(start.x(), pixels.left() + pixels.width(), scale.ratio),
            LongestUpTo(start.y(), pixels.top() + pixels.height(), scale.ratio)};
}

QRect LogicalCovering(const QRect& pixels, const PixelScale& scale) {
    const QPointF first = FromScreenPixels(pixels.topLeft(), scale);
    const QPointF end = FromScreenPixels(pixels.topLeft() + QPoint(pixels.width(), pixels.height()), scale);
    const QPoint corner(static_cast<int>(std::floor(first.x())), static_cast<int>(std::floor(first.y())));
    // Floor of the start and ceiling of the end as a first guess; QRect's corner form makes the
    // right edge inclusive, hence the − 1.
    QRect logical(corner, QPoint(static_cast<int>(std::ceil(end.x())) - 1, static_cast<int>(std::ceil(end.y())) - 1));
    // Qt rounds the corner and the size apart: grow until the pixels are covered.
    while (!ToScreenPixels(logical, scale).contains(pixels) && logical.width() < pixels.width() + 2) {
        logical.setWidth(logical.width() + 1);
        logical.setHeight(logical.height() + 1);
    }
    return logical;
}

QPoint GlobalToScreenPixels(QPointF logical) {
    // A point on no screen falls back to the primary screen's scale.
    QScreen* on = QGuiApplication::screenAt(logical.toPoint());
    return ToScreenPixels(logical, ScaleOf(on ? on : QGuiApplication::primaryScreen()));
}

QPoint PointerPixel(QPointF logical) {
    const QPoint estimate = GlobalToScreenPixels(logical);
    const std::optional<PixelPoint> pointer = PointerOnRoot();
    if (!pointer) return estimate;
    const QPoint real(pointer->x, pointer->y);
    // The pointer's real pixel taken back to logical units: within one unit of the event on both
    // axes it is the same position, else the pointer has moved and the estimate stands. Example at
    // ratio 2: event at 10 estimates 20, pointer at 21 gives 10.5, off by 0.5, so 21.
    const QPointF unit = FromScreenPixels(real, ScaleAtPixel(real)) - logical;
    return std::abs(unit.x()) < 1 && std::abs(unit.y()) < 1 ? real : estimate;
}

PixelScale ScaleOf(const QScreen* screen) {
    if (!screen) return {};
    return {screen->geometry().topLeft(), screen->devicePixelRatio()};
}

QRect ScreenPixelGeometry(const QScreen* screen) {
    if (!screen) return {};
    const QRect logical = screen->geometry();
    // A single screen is the root window, whose size the server gives exactly (a size Qt has
    // divided by a ratio that is not whole may come back a pixel off).
    if (QGuiApplication::screens().size() == 1)
        if (const std::optional<PixelSize> root = RootWindowSize())
            return {logical.topLeft(), QSize(root->width, root->height)};
    return ToScreenPixels(logical, ScaleOf(screen));
}

PixelScale ScaleAtPixel(QPoint pixel) {
    // The first screen in Qt's order whose pixel rectangle holds the pixel decides.
    for (QScreen* screen : QGuiApplication::screens())
        if (ScreenPixelGeometry(screen).contains(pixel)) return ScaleOf(screen);
    return ScaleOf(QGuiApplication::primaryScreen());
}

QRect PrimaryScreenPixels() { return ScreenPixelGeometry(QGuiApplication::primaryScreen()); }

QSize DesktopPixelSize() {
    if (const std::optional<PixelSize> root = RootWindowSize()) return {root->width, root->height};
    QRect all;
    for (QScreen* screen : QGuiApplication::screens()) all |= ScreenPixelGeometry(screen);
    // With no screens the union is empty and so is the size.
    if (all.isEmpty()) return {};
    return {all.right() + 1, all.bottom() + 1};
}

void PlaceAtPixels(QWidget* widget, const QRect& pixels) {
    // The scale comes from the screen holding the rectangle's top-left pixel; a null widget is
    // ignored.
    if (widget) widget->setGeometry(LogicalNearest(pixels, ScaleAtPixel(pixels.topLeft())));
}

void MovePointerToPixel(QPoint pixel) {
    if (WarpPointerTo(pixel.x(), pixel.y())) return;
    const QPointF logical = FromScreenPixels(pixel, ScaleAtPixel(pixel));
    // The fallback can only land on the pixel nearest the rounded logical unit, which at a ratio
    // above 1 may miss the asked pixel.
    QCursor::setPos(qRound(logical.x()), qRound(logical.y()));
}

}  // namespace platform
