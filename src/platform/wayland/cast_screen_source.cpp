#include "platform/wayland/cast_screen_source.h"

#include "platform/wayland/pipewire_stream.h"

#include <algorithm>
#include <cstring>

namespace platform::wayland {

namespace {

class CastScreenSource final : public ScreenSource {
public:
    CastScreenSource(std::vector<CastPart> parts, const CastSourceKind& kind)
        : parts_(std::move(parts)), kind_(kind), mappings_(parts_.size()) {}

    bool Grab(int left, int top, int width, int height, std::uint8_t* rows, int stride) override {
        if (width <= 0 || height <= 0) return false;
        return ReadCastArea(parts_, kind_, left, top, width, height, rows, stride, &mappings_);
    }

    // Without metadata the cursor is in the picture (embedded by the desktop): no position.
    Point PointerPosition() override {
        ReportedPointer pointer;
        return PointerReport(&pointer) ? pointer.at : Point{};
    }

    // The pointer where a stream shows it (the first that does).
    bool PointerReport(ReportedPointer* pointer) override {
        if (!kind_.pointerMetadata) return false;
        *pointer = {};
        for (std::size_t i = 0; i < parts_.size() && !pointer->visible; ++i)
            *pointer = MapCastPointer(parts_[i].stream->Pointer(), mappings_[i]);
        return true;
    }

    // Lost once no stream gives frames; a monitor gone alone leaves its part black.
    bool Lost() const override {
        return std::all_of(parts_.begin(), parts_.end(),
                           [](const CastPart& part) { return part.stream->Ended(); });
    }

private:
    std::vector<CastPart> parts_;
    CastSourceKind kind_;
    std::vector<CastMapping> mappings_;
};

// The monitor of a part, its size the stream's where the portal gave none.
PixelRect MonitorOf(const CastPart& part, const FrameView& frame) {
    const MonitorArea& m = part.monitor;
    return {m.x, m.y, m.width > 0 ? m.width : frame.width, m.height > 0 ? m.height : frame.height};
}

// Whether `part`'s monitor holds the whole area (a monitor of unknown size is taken to).
bool Holds(const CastPart& part, const PixelRect& area) {
    const MonitorArea& m = part.monitor;
    if (m.width <= 0 || m.height <= 0) return true;
    return area.x >= m.x && area.y >= m.y && area.x + area.width <= m.x + m.width &&
           area.y + area.height <= m.y + m.height;
}

}  // namespace

std::unique_ptr<ScreenSource> MakeCastScreenSource(std::vector<CastPart> parts,
                                                   const CastSourceKind& kind) {
    return std::make_unique<CastScreenSource>(std::move(parts), kind);
}

bool ReadCastArea(const std::vector<CastPart>& parts, const CastSourceKind& kind, int left, int top,
                  int width, int height, std::uint8_t* rows, int stride,
                  std::vector<CastMapping>* mappings) {
    if (mappings) mappings->assign(parts.size(), CastMapping{});
    const PixelRect area{left, top, width, height};
    // The area on one monitor (the usual case) is converted in one pass, without clearing first.
    std::size_t whole = parts.size();
    for (std::size_t i = 0; i < parts.size() && whole == parts.size(); ++i)
        if (kind.window || parts.size() == 1 || Holds(parts[i], area)) whole = i;
    if (whole < parts.size()) {
        const bool read = parts[whole].stream->ReadNewest([&](const FrameView& frame) {
            const PixelRect monitor = MonitorOf(parts[whole], frame);
            const PixelRect source =
                kind.window ? FitWindow(frame.width, frame.height, width, height)
                            : LogicalToStream({left - monitor.x, top - monitor.y, width, height},
                                              monitor.width, monitor.height, frame.width, frame.height);
            CopyToRows(frame, source, width, height, rows, stride);
            if (mappings) (*mappings)[whole] = {source, left, top, width, height, frame.width, frame.height};
        });
        if (!read) std::memset(rows, 0, static_cast<std::size_t>(stride) * height);
        return read;
    }
    // Across monitors: each part from its own stream, black where no monitor is shared.
    std::memset(rows, 0, static_cast<std::size_t>(stride) * height);
    bool read = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        read |= parts[i].stream->ReadNewest([&](const FrameView& frame) {
            const AreaPart part = PartOnMonitor(area, MonitorOf(parts[i], frame), frame.width, frame.height);
            if (part.into.width <= 0) return;
            CopyIntoRows(frame, part.source, part.into, rows, stride, height);
            if (mappings)
                (*mappings)[i] = {part.source, left + part.into.x, top + part.into.y, part.into.width,
                                  part.into.height, frame.width, frame.height};
        });
    }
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
