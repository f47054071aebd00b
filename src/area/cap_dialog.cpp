/*
 * Implements the window picker, a full-screen modal overlay that shows a snapshot taken when it is
 * built, outlines the window under the pointer and draws a help box with the pointer's
 * coordinates. Pointer moves look up the window in the grid and repaint. A left release stores the
 * picked rectangle and window id and accepts, while a right press or Esc rejects. Arrow keys move
 * the real pointer one pixel at a time through the desktop. Painting builds the frame in screen
 * pixels and draws it scaled down by the device pixel ratio.
 */
#include "area/cap_dialog.h"

#include "area/area_desktop.h"
#include "area/area_rules.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/screen_overlay.h"
#include "platform/ui/screen_pixels.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "skin/echo_trace.h"

#include <QKeyEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace area {

namespace {

constexpr QRgb kOutlinePen = 0xFF0000;   // red, combined as NOT (screen XOR pen)
constexpr int kOutlineWidth = 4;
constexpr QRgb kBoxFill = 0x969696;
constexpr QRgb kBoxFrame = 0x0000FF;     // blue
constexpr QRgb kHelpText = 0xFFFFFF;
constexpr QRgb kPointerText = 0xFFFF7B;  // RGB 255, 255, 123
constexpr int kTextInset = 15;

QString Text(const char* key) { return QString::fromUtf8(GetText("SelectArea", key)); }

// The width available to the help texts: 190 minus an inset of 15 on each side gives 160 units.
constexpr int kTextWidth = kHelpBoxWidth - 2 * kTextInset;
constexpr int kTextSlot = 30;  // height of each help text
constexpr int kWrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Arial-like bold at 14 pixels, made smaller where the installed font is wider, until each help
// text fits its slot and the pointer line fits one line for any screen position.
QFont HelpFont() {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
    // The pointer line filled with 8888 for both coordinates is the case measured for width, so
    // the chosen size fits four-digit coordinates of that shape.
    const QString widest = QString::fromStdString(
        FormatPointerLine(GetText("SelectArea", "PickerMouse"), 8888, 8888));
    // Sizes 14 down to 8 are tried; if none fits, the loop ends with the font at 8 pixels, the
    // last size set.
    for (int pixels = 14; pixels >= 8; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        auto fits = [&](const QString& text) {
            // Each text is laid out with word wrap in a 160-wide box of ample height, and it fits
            // when its wrapped height is at most the 30-unit slot.
            return metrics.boundingRect(QRect(0, 0, kTextWidth, 1000), kWrap, text).height() <=
                   kTextSlot;
        };
        if (fits(Text("PickerChoose")) && fits(Text("PickerCancel")) &&
            metrics.horizontalAdvance(widest) <= kTextWidth)
            break;
    }
    return font;
}

// The picked window's outline: a band of the pen's width inside the rectangle, each pixel
// replaced by NOT (pixel XOR pen), so it shows on any picture and never leaves the window.
void OutlineInside(QImage& image, const platform::Rect& r) {
    // Clipped to the image, so a window that is partly off screen is outlined only where it is
    // visible, and no scan line outside the image is touched.
    const QRect inside = QRect(r.left, r.top, r.Width(), r.Height()).intersected(image.rect());
    // The hole is the rectangle shrunk by 4 on each side. For a window at left 10 with width 100,
    // the hole spans x 14..105, so the band is x 10..13 and 106..109.
    const QRect hole = QRect(r.left + kOutlineWidth, r.top + kOutlineWidth,
                             r.Width() - 2 * kOutlineWidth, r.Height() - 2 * kOutlineWidth);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (!hole.contains(x, y)) line[x] = 0xFF000000 | ~(line[x] ^ kOutlinePen);
    }
}

}  // namespace

CCapDialog::CCapDialog(const WindowGrid& grid, AreaDesktop& desktop, QWidget* parent)
    : QDialog(parent), grid_(grid), desktop_(desktop),
      screenWidth_(desktop.ScreenWidth()), screenHeight_(desktop.ScreenHeight()) {
    // The snapshot is taken only once, when the picker is built, and all later painting works on
    // this copy. The RGB32 format lets OutlineInside treat scan lines as QRgb arrays.
    screen_ = desktop_.Snapshot().convertToFormat(QImage::Format_RGB32);
    // If the snapshot fails, a black picture of the screen's size, at least 1x1, is used instead,
    // so painting still has an image to draw.
    if (screen_.isNull()) {
        screen_ = QImage(std::max(screenWidth_, 1), std::max(screenHeight_, 1), QImage::Format_RGB32);
        screen_.fill(Qt::black);
    }
    platform::BuildDialog(*resources::FindDialogTemplate(resources::IDD_WINDOW_PICKER), this);
    setWindowTitle(QStringLiteral("Select Window"));
    platform::MakeScreenOverlay(this, screenWidth_, screenHeight_);
    // Mouse tracking delivers moves without a button held, so the outline follows the pointer.
    setMouseTracking(true);
    font_ = HelpFont();
    // paintEvent covers the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

platform::Rect CCapDialog::RectAt(int x, int y) const {
    const GridWindow* window = grid_.WindowAt(x, y);
    // A point outside every window gives an empty rectangle, which paintEvent does not outline.
    return window ? window->rect : platform::Rect{};
}

// The help box keeps its size in Qt's units, like the recorder's other windows.
QRect CCapDialog::HelpBox() const {
    // The box is 190x130 Qt units scaled to pixels; at ratio 1.5 it is 285x195 pixels, placed at
    // the screen's bottom-right corner or at 0,0.
    const qreal ratio = devicePixelRatioF();
    const int width = qRound(kHelpBoxWidth * ratio), height = qRound(kHelpBoxHeight * ratio);
    if (boxAtBottomRight_) return QRect(screenWidth_ - width, screenHeight_ - height, width, height);
    return QRect(0, 0, width, height);
}

void CCapDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    platform::TakeKeyboard(this);
}

void CCapDialog::hideEvent(QHideEvent* event) {
    platform::ReleaseKeyboard(this);
    QDialog::hideEvent(event);
}

void CCapDialog::mouseMoveEvent(QMouseEvent* event) {
    // The global position is converted to screen pixels, so the grid lookup and the pointer line
    // use the snapshot's units.
    const QPoint p = platform::PointerPixel(event->globalPosition());
    pointerX_ = p.x();
    pointerY_ = p.y();
    PickedRect = RectAt(pointerX_, pointerY_);
    const qreal ratio = devicePixelRatioF();
    // The corner rule runs in Qt units like the box's size: pixels are divided by the ratio, so
    // 1920 at ratio 2 becomes 960.
    auto units = [ratio](int pixels) { return qRound(pixels / ratio); };
    boxAtBottomRight_ = area::HelpBoxAtBottomRight(boxAtBottomRight_, units(pointerX_), units(pointerY_),
                                                   units(screenWidth_), units(screenHeight_));
    update();
    QDialog::mouseMoveEvent(event);
}

void CCapDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CCapDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    const QPoint p = platform::PointerPixel(event->globalPosition());
    const GridWindow* window = grid_.WindowAt(p.x(), p.y());
    // The window is looked up again at the release point rather than taken from the last move.
    // Releasing over no window gives an empty rectangle and id 0.
    PickedRect = window ? window->rect : platform::Rect{};
    PickedWindow = window ? window->id : 0;
    accept();
}

void CCapDialog::MovePointerBy(int dx, int dy) {
    pointerX_ += dx;
    pointerY_ += dy;
    // Only the stored position is changed here; the outline follows from the move the desktop then
    // reports.
    desktop_.MovePointer(pointerX_, pointerY_);
}

void CCapDialog::keyPressEvent(QKeyEvent* event) {
    skin::EchoTrace("WM_KEYDOWN\n");
    switch (event->key()) {
        case Qt::Key_Up: MovePointerBy(0, -1); break;
        case Qt::Key_Down: MovePointerBy(0, 1); break;
        case Qt::Key_Left: MovePointerBy(-1, 0); break;
        case Qt::Key_Right: MovePointerBy(1, 0); break;
        case Qt::Key_Escape: reject(); break;
        default: break;
    }
    // Every key is consumed, so keys other than the arrows and Esc do nothing.
    event->accept();
}

void CCapDialog::paintEvent(QPaintEvent*) {
    // The frame is a copy, so the outline and the text never change the stored snapshot.
    QImage frame = screen_.copy();
    if (PickedRect.Width() > 0 && PickedRect.Height() > 0) OutlineInside(frame, PickedRect);

    QPainter painter(&frame);
    const qreal ratio = devicePixelRatioF();
    // The painter is moved to the box's corner in pixels and then scaled by the ratio, so the box
    // and texts below are laid out in Qt units.
    painter.translate(HelpBox().topLeft());
    painter.scale(ratio, ratio);
    const QRect box(0, 0, kHelpBoxWidth, kHelpBoxHeight);
    painter.fillRect(box, QColor(kBoxFill));
    painter.setPen(QColor(kBoxFrame));
    painter.drawRect(box.adjusted(0, 0, -1, -1));

    painter.setFont(font_);
    const int flags = kWrap | Qt::TextDontClip;
    QRect text(box.left() + kTextInset, box.top() + 30, kTextWidth, kTextSlot);
    painter.setPen(QColor(kHelpText));
    painter.drawText(text, flags, Text("PickerChoose"));
    text.moveTop(text.top() + 30);
    painter.drawText(text, flags, Text("PickerCancel"));
    text = QRect(text.left(), text.top() + 35, text.width(), 15);
    painter.setPen(QColor(kPointerText));
    painter.drawText(text, flags,
                     QString::fromStdString(FormatPointerLine(GetText("SelectArea", "PickerMouse"),
                                                              pointerX_, pointerY_)));
    painter.end();

    // The picture is in screen pixels: one of its pixels on each.
    QPainter shown(this);
    // Scaling down by the ratio places each picture pixel on one screen pixel.
    shown.scale(1 / ratio, 1 / ratio);
    shown.drawImage(0, 0, frame);
}

}  // namespace area
