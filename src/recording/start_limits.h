#pragma once
// Values a recording cannot work with, brought into range at Start: the frame rate and an area
// too large to hold in memory.
// Thread contract: plain functions.
namespace recording {

constexpr int kMinFrameRate = 1;
constexpr int kMaxFrameRate = 100;
// The smallest side of a region the recorder accepts.
constexpr int kMinimumSide = 15;

int ClampFrameRate(int rate);

struct Area {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Area&) const = default;
};

// The longest side the recorder takes: a frame of 8192 x 8192 is 192 MiB of pixels.
constexpr int kMaxSide = 8192;
// The X protocol's coordinate range: a place beyond it cannot be read.
constexpr int kMaxPosition = 32767;

// `area` as it is recorded: at its place and size, black where it lies beyond the screen. Only
// a side longer than kMaxSide is brought down to it, and a place beyond +-kMaxPosition to that
// bound.
Area LimitArea(const Area& area);

// Whether any of `area` lies beyond a screen of the given size (0: unknown, never beyond).
bool ReachesBeyond(const Area& area, int screenWidth, int screenHeight);

}  // namespace recording
