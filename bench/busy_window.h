#pragma once
// The busy screen the capture benchmarks record.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <random>

// A full-screen window whose whole picture moves every frame: coloured rectangles, text-like
// strokes and a band of gradients, scrolled diagonally.
class BusyWindow : public QWidget {
public:
    BusyWindow(int width, int height, int rate)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
        setGeometry(0, 0, width, height);
        setAttribute(Qt::WA_OpaquePaintEvent);
        pattern_ = QImage(width + 256, height + 256, QImage::Format_RGB32);
        std::mt19937 random(7);
        QPainter p(&pattern_);
        p.fillRect(pattern_.rect(), QColor(230, 230, 230));
        for (int i = 0; i < 3000; ++i)
            p.fillRect(random() % pattern_.width(), random() % pattern_.height(), 8 + random() % 120,
                       8 + random() % 80, QColor::fromRgb(random() & 0xFFFFFF));
        p.setPen(Qt::black);
        for (int y = 0; y < pattern_.height(); y += 14)
            for (int x = (y / 14 % 3) * 40; x < pattern_.width(); x += 9 + random() % 30)
                p.drawLine(x, y, x + 3 + random() % 6, y + 8);
        // A photo-like band of smooth gradients.
        QLinearGradient gradient(0, 0, pattern_.width(), 300);
        gradient.setColorAt(0, QColor(20, 60, 140));
        gradient.setColorAt(0.5, QColor(240, 200, 90));
        gradient.setColorAt(1, QColor(30, 140, 60));
        p.fillRect(0, 400, pattern_.width(), 300, gradient);
        p.end();
        connect(&timer_, &QTimer::timeout, this, [this] {
            offset_ = (offset_ + 5) % 256;
            repaint();
        });
        timer_.start(1000 / rate);
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawImage(0, 0, pattern_, offset_, offset_, width(), height());
    }

private:
    QImage pattern_;
    QTimer timer_;
    int offset_ = 0;
};
