/*
 * Implements the region overlay. Open takes a session holding both snapshots from the page and
 * shows the overlay. A left press starts the rectangle, left-button moves extend it, and the
 * release turns the press point, the last pointer position and the release point into the area
 * boxes. Painting draws the dimmed picture and copies the matching part of the plain picture over
 * the lit rectangle. Release and Cancel both end in Close, which drops the pictures, brings the
 * main window back and hides the overlay for its next use.
 */
#include "area/cut_screen_dlg.h"

#include "area/area_rules.h"
#include "area/region_dlg.h"
#include "platform/core/messages.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/screen_overlay.h"
#include "platform/ui/screen_pixels.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace area {

namespace {

// The screen pixel under a mouse event.
platform::Point PixelOf(const QMouseEvent* event) {
    const QPoint p = platform::PointerPixel(event->globalPosition());
    return {p.x(), p.y()};
}

}  // namespace

QImage MakeDimmedShot(const QImage& plain) {
    QImage dimmed = plain.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < dimmed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(dimmed.scanLine(y));
        for (int x = 0; x < dimmed.width(); ++x) {
            // Each channel is scaled by 150/255 and rounded to the nearest value: 200 becomes
            // (200*150+127)/255 = 118.
            auto dim = [](int c) { return (c * kDimAlpha + 127) / 255; };
            line[x] = qRgb(dim(qRed(line[x])), dim(qGreen(line[x])), dim(qBlue(line[x])));
        }
    }
    return dimmed;
}

CCutScreenDlg::CCutScreenDlg(int screenWidth, int screenHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight) {
    platform::BuildDialog(*resources::FindDialogTemplate(resources::IDD_REGION_OVERLAY), this);
    setWindowTitle(QStringLiteral("Select Region"));
    platform::MakeScreenOverlay(this, screenWidth_, screenHeight_);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCutScreenDlg::Open(Session session) {
    session_ = std::move(session);
    // Both points are reset, so a rectangle from an earlier use is not lit before the next press.
    press_ = pointer_ = {};
    setCursor(session_.cursor);
    platform::CoverScreenPixels(this, screenWidth_, screenHeight_);
    show();
}

void CCutScreenDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    platform::TakeKeyboard(this);
}

void CCutScreenDlg::hideEvent(QHideEvent* event) {
    platform::ReleaseKeyboard(this);
    QDialog::hideEvent(event);
}

void CCutScreenDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Both points start at the press point, so the lit rectangle stays empty until the pointer
        // moves.
        press_ = pointer_ = PixelOf(event);
    } else if (event->button() == Qt::RightButton) {
        Cancel();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CCutScreenDlg::mouseMoveEvent(QMouseEvent* event) {
    // Followed only while the left button alone is down, without Shift or Ctrl.
    const bool dragging = event->buttons() == Qt::LeftButton &&
                          !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    if (dragging) {
        pointer_ = PixelOf(event);
        update();
    }
    QDialog::mouseMoveEvent(event);
}

void CCutScreenDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The release is not passed on to QDialog, because Release has already closed the overlay.
        Release(PixelOf(event));
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void CCutScreenDlg::keyPressEvent(QKeyEvent* event) {
    // Esc cancels and then falls into the accepted branch below, so QDialog does not also handle
    // it.
    if (event->key() == Qt::Key_Escape) Cancel();
    // Enter is taken here and does nothing; other keys go the normal way.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCutScreenDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Once Close has dropped the pictures, the overlay paints plain black.
    if (session_.dimmedShot.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Drawn in screen pixels, one picture pixel on each.
    const qreal ratio = devicePixelRatioF();
    painter.scale(1 / ratio, 1 / ratio);
    painter.drawImage(0, 0, session_.dimmedShot);
    // The rectangle is normalised from the press point and the pointer. A press at 100,50 with the
    // pointer at 40,80 lights left 40, top 50, 60 wide and 30 high.
    const int left = std::min(press_.x, pointer_.x), right = std::max(press_.x, pointer_.x);
    const int top = std::min(press_.y, pointer_.y), bottom = std::max(press_.y, pointer_.y);
    const QRect lit(left, top, right - left, bottom - top);
    // The same rectangle of the plain picture is drawn at the same place, which undims it.
    if (!lit.isEmpty() && !session_.plainShot.isNull())
        painter.drawImage(lit.topLeft(), session_.plainShot, lit);
}

void CCutScreenDlg::Release(platform::Point at) {
    // On each axis the release point counts only when it lies before the press point; otherwise
    // the last followed pointer is used, so a rectangle frozen by Shift or Ctrl is kept.
    const platform::Rect r = DragRectangle(press_, pointer_, at);
    CRegionDlg* page = session_.page;
    if (page) {
        // RegionOverlayOpen is still set while the boxes are written, so the page's edit handler
        // returns at once for these text changes.
        page->WriteBoxes(AreaBoxes{r.left, r.top, r.Width(), r.Height()});
        page->RegionOverlayOpen = 0;
    }
    // The frame message goes out only if Show Selected Area was on when the overlay opened.
    if (session_.showSelected)
        platform::SendMessage(session_.mainWindow, resources::WM_USER_FLASHFRAME, 0, 0);
    press_ = pointer_ = {};
    Close();
}

void CCutScreenDlg::Cancel() {
    // Unlike Release, Cancel sends the frame message whatever Show Selected Area was.
    platform::SendMessage(session_.mainWindow, resources::WM_USER_FLASHFRAME, 0, 0);
    if (session_.page) session_.page->RegionOverlayOpen = 0;
    Close();
}

// Frees the pictures, shows the main window again and hides the overlay.
void CCutScreenDlg::Close() {
    session_.dimmedShot = QImage();
    session_.plainShot = QImage();
    if (QWidget* main = platform::WidgetOf(session_.mainWindow)) main->showNormal();
    hide();
}

}  // namespace area
