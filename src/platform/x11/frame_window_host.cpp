#include "platform/x11/frame_window_host.h"

#include "platform/core/call_receiver.h"
#include "platform/ui/screen_pixels.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace platform {

namespace {

// One rectangle of the region: a small top-most window filled in the frame's colour. A shaped
// full-screen window would do on X11, but XWayland paints such a window whole, opaque, over
// every other window; plain rectangles look alike on both.
class FramePiece : public QWidget {
public:
    FramePiece()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                               Qt::X11BypassWindowManagerHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::ArrowCursor);
    }

    // `fill` is in Qt's global coordinates.
    void SetFill(QRect fill, QColor colour) {
        fill_ = fill;
        colour_ = colour;
        update();
    }

protected:
    // Redrawn from the last Fill whenever the piece is uncovered.
    void paintEvent(QPaintEvent* event) override {
        QRect local = fill_.translated(-geometry().topLeft()).intersected(event->rect());
        if (local.isEmpty()) return;
        QPainter painter(this);
        painter.fillRect(local, colour_);
    }

private:
    QRect fill_;
    QColor colour_;
};

class QtFrameWindowHost final : public FrameWindowHost {
public:
    QtFrameWindowHost(int width, int height) : anchor_(new CallReceiver), screen_(0, 0, width, height) {}
    ~QtFrameWindowHost() override {
        for (FramePiece* piece : pieces_) delete piece;
        delete anchor_;
    }

    void SetRegion(std::vector<Rect> rects) override {
        anchor_->Post([this, rects = std::move(rects)] {
            std::size_t used = 0;
            for (const Rect& r : rects) {
                const QRect pixels = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)
                                         .intersected(screen_);
                // Where Qt scales its windows, a piece may come out a pixel short of the
                // rectangle, never over it: it must not reach into the area it frames.
                const QRect rect = LogicalInside(pixels, ScaleAtPixel(pixels.topLeft()));
                if (rect.isEmpty()) continue;
                if (used == pieces_.size()) pieces_.push_back(NewPiece());
                FramePiece* piece = pieces_[used++];
                if (piece->geometry() == rect) continue;
                // sway does not follow an override-redirect window that XWayland moves while it
                // is mapped: a piece is moved unmapped and mapped again below.
                piece->hide();
                piece->setGeometry(rect);
            }
            used_ = used;
            Sync();
        });
    }
    void Fill(Rect rect, std::uint32_t colour) override {
        QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        const QRect pixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        anchor_->Post([this, pixels, c] {
            const QRect fill = LogicalCovering(pixels, ScaleAtPixel(pixels.center()));
            fill_ = fill;
            colour_ = c;
            for (FramePiece* piece : pieces_) piece->SetFill(fill, c);
        });
    }
    void Show() override {
        anchor_->Post([this] {
            visible_ = true;
            Sync();
            for (std::size_t i = 0; i < used_; ++i) pieces_[i]->raise();
        });
    }
    void Hide() override {
        anchor_->Post([this] {
            visible_ = false;
            Sync();
        });
    }

    std::vector<QWidget*> Widgets() const { return {pieces_.begin(), pieces_.begin() + used_}; }

private:
    FramePiece* NewPiece() {
        auto* piece = new FramePiece;
        piece->SetFill(fill_, colour_);
        return piece;
    }
    // Shows the pieces in use while the frame is shown; hides the rest.
    void Sync() {
        for (std::size_t i = 0; i < pieces_.size(); ++i) pieces_[i]->setVisible(visible_ && i < used_);
    }

    // Lives on the user-interface thread, where the pieces are changed; a call still queued when
    // the host is destroyed is dropped.
    CallReceiver* const anchor_;
    const QRect screen_;
    std::vector<FramePiece*> pieces_;
    std::size_t used_ = 0;
    bool visible_ = false;
    QRect fill_;
    QColor colour_;
};

}  // namespace

std::unique_ptr<FrameWindowHost> CreateFrameWindowHost(int width, int height) {
    return std::make_unique<QtFrameWindowHost>(width, height);
}

std::vector<QWidget*> FrameWindowWidgets(FrameWindowHost* host) {
    auto* qt = dynamic_cast<QtFrameWindowHost*>(host);
    return qt ? qt->Widgets() : std::vector<QWidget*>{};
}

}  // namespace platform
