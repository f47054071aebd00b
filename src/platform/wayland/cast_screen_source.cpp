#include "platform/wayland/cast_screen_source.h"

#include "platform/wayland/frame_pixels.h"
#include "platform/wayland/pipewire_stream.h"

#include <cstring>

namespace platform::wayland {

namespace {

class CastScreenSource final : public ScreenSource {
public:
    CastScreenSource(std::shared_ptr<PipeWireStream> stream, const MonitorArea& monitor)
        : stream_(std::move(stream)), monitor_(monitor) {}

    bool Grab(int left, int top, int width, int height, std::uint8_t* rows, int stride) override {
        if (width <= 0 || height <= 0) return false;
        return ReadCastArea(*stream_, monitor_, left, top, width, height, rows, stride);
    }

    // The cursor is in the picture (embedded by the desktop); there is no position to draw at.
    Point PointerPosition() override { return {}; }

    bool Lost() const override { return stream_->Ended(); }

private:
    std::shared_ptr<PipeWireStream> stream_;
    MonitorArea monitor_;
};

}  // namespace

std::unique_ptr<ScreenSource> MakeCastScreenSource(std::shared_ptr<PipeWireStream> stream,
                                                   const MonitorArea& monitor) {
    return std::make_unique<CastScreenSource>(std::move(stream), monitor);
}

bool ReadCastArea(PipeWireStream& stream, const MonitorArea& monitor, int left, int top,
                  int width, int height, std::uint8_t* rows, int stride) {
    const bool read = stream.ReadNewest([&](const FrameView& frame) {
        const int logicalWidth = monitor.width > 0 ? monitor.width : frame.width;
        const int logicalHeight = monitor.height > 0 ? monitor.height : frame.height;
        const PixelRect source = LogicalToStream({left - monitor.x, top - monitor.y, width, height},
                                                 logicalWidth, logicalHeight, frame.width,
                                                 frame.height);
        CopyToRows(frame, source, width, height, rows, stride);
    });
    if (!read) std::memset(rows, 0, static_cast<std::size_t>(stride) * height);
    return read;
}

}  // namespace platform::wayland
