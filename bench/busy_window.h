#pragma once
// The busy screen the capture benchmarks record.
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <random>

// A full-screen window whose whole picture moves every frame: coloured rectangles, text-like
// strokes and a band of gradients, scrolled diagonally. With `counter` it moves `rate` times a
// second by the steady clock (not by the timer's rounded period) and shows the tick's number in
// large digits, so that every tick is a picture of its own.
class BusyWindow : public QWidget {
public:
    BusyWindow(int width, int height, int rate, bool counter = false)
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
        if (counter) {
            clock_.start();
            timer_.setTimerType(Qt::PreciseTimer);
            connect(&timer_, &QTimer::timeout, this, [this, rate] {
                const qint64 tick = clock_.nsecsElapsed() * rate / 1000000000;
                if (tick == tick_) return;
                tick_ = tick;
                offset_ = static_cast<int>(tick * 5 % 256);
                repaint();
            });
            timer_.start(std::max(1, 250 / rate));  // a quarter of a tick: repaints late by less
            tick_ = 0;
        } else {
            connect(&timer_, &QTimer::timeout, this, [this] {
                offset_ = (offset_ + 5) % 256;
                repaint();
            });
            timer_.start(1000 / rate);
        }
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, pattern_, offset_, offset_, width(), height());
        if (tick_ < 0) return;
        QFont font = p.font();
        font.setPixelSize(height() / 4);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, QString::number(tick_));
        // The tick in binary along the top, for a reader that sees blocks, not digits.
        const int band = CodeBand(height());
        for (int bit = 0; bit < kCodeBits; ++bit) {
            const bool set = (tick_ >> (kCodeBits - 1 - bit)) & 1;
            p.fillRect(bit * width() / kCodeBits, 0, width() / kCodeBits, band, set ? Qt::white : Qt::black);
        }
    }

public:
    // The counter's code: kCodeBits blocks side by side across the top CodeBand rows, the most
    // significant first, white for 1.
    static constexpr int kCodeBits = 16;
    static int CodeBand(int height) { return std::max(16, height / 20); }

private:
    QImage pattern_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 tick_ = -1;  // -1: no counter
    int offset_ = 0;
};
