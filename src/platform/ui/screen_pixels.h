#pragma once
// Screen pixels against Qt's coordinates. Qt scales its windows by the screen's device pixel
// ratio (2 on an X11 desktop at 200 %, with Xft.dpi 192, or with QT_SCALE_FACTOR=2): widgets,
// mouse events and QScreen speak logical units, while areas, the screen copy, the window list
// and X11 speak screen pixels. A screen's top-left corner is the same in both; inside it one
// logical unit is `ratio` pixels. Everything the recorder stores or records is in screen pixels;
// these functions are the one place where the two meet.
// Thread contract: the arithmetic on any thread; the functions that ask Qt or the X server on
// the user-interface thread only.
#include <QPointF>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace platform {

struct PixelScale {
    QPoint origin;       // the screen's top-left corner, in both
    double ratio = 1.0;  // screen pixels per logical unit
};

// Where Qt puts a logical point or rectangle on the screen: the corner and the size are each
// rounded to the nearest pixel.
QPoint ToScreenPixels(QPointF logical, const PixelScale& scale);
QRect ToScreenPixels(const QRect& logical, const PixelScale& scale);
// The logical point of a screen pixel (fractional where the ratio is not whole).
QPointF FromScreenPixels(QPoint pixel, const PixelScale& scale);
// The logical rectangle whose place on the screen is nearest to `pixels`.
QRect LogicalNearest(const QRect& pixels, const PixelScale& scale);
// The largest logical rectangle that Qt puts wholly inside `pixels`: a window placed there never
// covers a pixel beyond them, at most a pixel or two short of each edge.
QRect LogicalInside(const QRect& pixels, const PixelScale& scale);
// The smallest logical rectangle that Qt puts over every pixel of `pixels`.
QRect LogicalCovering(const QRect& pixels, const PixelScale& scale);

// The screen pixel of a global logical position, by the screen it lies on.
QPoint GlobalToScreenPixels(QPointF logical);
// The screen pixel of a mouse event at the global logical position given. Qt hands the position
// rounded to its units, which hides every other pixel at a ratio of 2: the pointer's own pixel is
// taken while it is still within a unit of the event's position.
QPoint PointerPixel(QPointF logical);

// The scale of `screen`: ratio 1 at (0, 0) without one.
PixelScale ScaleOf(const QScreen* screen);
// The scale of the screen holding the pixel, else of the primary screen.
PixelScale ScaleAtPixel(QPoint pixel);
// A screen's rectangle in pixels (a single screen's size from the X server's root window).
QRect ScreenPixelGeometry(const QScreen* screen);
// The primary screen's rectangle in pixels; empty without a screen.
QRect PrimaryScreenPixels();
// The whole desktop from its top-left corner (0, 0) to the far corner of its farthest screen, in
// pixels: on X11 the root window's size, which the server gives exactly.
QSize DesktopPixelSize();
// Places a top-level window at `pixels` (as near as Qt's scale lets it) and gives it that size.
void PlaceAtPixels(QWidget* widget, const QRect& pixels);
// Moves the pointer to a screen pixel.
void MovePointerToPixel(QPoint pixel);

}  // namespace platform
