#include "platform/wayland/cast_screen_source.h"

#include "platform/wayland/pipewire_stream.h"

#include <cstring>

namespace platform::wayland {

namespace {

class CastScreenSource final : public ScreenSource {
public:
    CastScreenSource(std::shared_ptr<PipeWireStream> stream, const CastSourceKind& kind)
        : stream_(std::move(stream)), kind_(kind) {}

    bool Grab(int left, int top, int width, int height, std::uint8_t* rows, int stride) override {
        if (width <= 0 || height <= 0) return false;
        return ReadCastArea(*stream_, kind_, left, top, width, height, rows, stride, &mapping_);
    }

    // Without metadata the cursor is in the picture (embedded by the desktop): no position.
    Point PointerPosition() override {
        ReportedPointer pointer;
        return PointerReport(&pointer) ? pointer.at : Point{};
    }

    bool PointerReport(ReportedPointer* pointer) override {
        if (!kind_.pointerMetadata) return false;
        *pointer = MapCastPointer(stream_->Pointer(), mapping_);
        return true;
    }

    bool Lost() const override { return stream_->Ended(); }

private:
    std::shared_ptr<PipeWireStream> stream_;
    CastSourceKind kind_;
    CastMapping mapping_;
};

}  // namespace

std::unique_ptr<ScreenSource> MakeCastScreenSource(std::shared_ptr<PipeWireStream> stream,
                                                   const CastSourceKind& kind) {
    return std::make_unique<CastScreenSource>(std::move(stream), kind);
}

bool ReadCastArea(PipeWireStream& stream, const CastSourceKind& kind, int left, int top,
                  int width, int height, std::uint8_t* rows, int stride, CastMapping* mapping) {
    const bool read = stream.ReadNewest([&](const FrameView& frame) {
        PixelRect source;
        if (kind.window) {
            source = FitWindow(frame.width, frame.height, width, height);
        } else {
            const MonitorArea& monitor = kind.monitor;
            const int logicalWidth = monitor.width > 0 ? monitor.width : frame.width;
            const int logicalHeight = monitor.height > 0 ? monitor.height : frame.height;
            source = LogicalToStream({left - monitor.x, top - monitor.y, width, height}, logicalWidth,
                                     logicalHeight, frame.width, frame.height);
        }
        CopyToRows(frame, source, width, height, rows, stride);
        if (mapping) *mapping = {source, left, top, width, height, frame.width, frame.height};
    });
    if (!read) std::memset(rows, 0, static_cast<std::size_t>(stride) * height);
    return read;
}

ReportedPointer MapCastPointer(const CastPointer& pointer, const CastMapping& mapping) {
    ReportedPointer out;
    const PixelRect& s = mapping.source;
    if (!pointer.visible || s.width <= 0 || s.height <= 0 || pointer.x < 0 || pointer.y < 0 ||
        pointer.x >= mapping.frameWidth || pointer.y >= mapping.frameHeight)
        return out;
    out.visible = true;
    out.at = {mapping.left + static_cast<int>(1LL * (pointer.x - s.x) * mapping.width / s.width),
              mapping.top + static_cast<int>(1LL * (pointer.y - s.y) * mapping.height / s.height)};
    out.image = pointer.image;
    return out;
}

}  // namespace platform::wayland
