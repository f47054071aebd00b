/*
 * Grabs the screen's top-left rectangle through the current back end and turns the bottom-up BGR
 * rows into a top-down RGB32 QImage.
 */
#include "platform/screen/screen_snapshot.h"

#include "platform/screen/display_backend.h"

#include <vector>

namespace platform {

QImage SnapshotScreen(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    std::unique_ptr<ScreenSource> screen = Display().OpenForSnapshot();
    if (!screen) return {};
    // Rows are padded to four bytes: width 1366 needs 4098 bytes, rounded to 4100.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * height);
    // Grab's result is ignored; the rows start zeroed, so a failed read shows black.
    screen->Grab(0, 0, width, height, rows.data(), stride);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Rows come bottom-up, three bytes a pixel (blue, green, red).
        const std::uint8_t* in = rows.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
    }
    return image;
}

}  // namespace platform
