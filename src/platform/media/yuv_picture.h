#pragma once
// The H.264 encoders' input: the recorder's bottom-up B, G, R rows converted in one pass into the
// planes an encoder takes (4:2:0, planar for libx264, NV12 for VA-API), without a copy of the rows
// first. An odd last column or row is left out.
// Thread contract: a converter is used by one thread at a time.
#include "platform/media/live_mp4_writer.h"

#include <memory>

struct AVFrame;
struct SwsContext;

namespace platform::media {

class YuvConverter {
public:
    // Pictures of `width` x `height` (made even) in NV12 when `nv12`, else planar 4:2:0.
    YuvConverter(int width, int height, bool nv12);
    ~YuvConverter();
    YuvConverter(const YuvConverter&) = delete;
    YuvConverter& operator=(const YuvConverter&) = delete;

    // A new picture of this converter's shape; null when its memory cannot be had.
    AVFrame* NewPicture() const;
    // Converts `rows` (at least as large as the pictures) into `picture`. False when it cannot.
    bool Convert(const FrameRows& rows, AVFrame* picture);

private:
    int width_, height_;
    int format_;
    int sourceBits_ = 0;
    SwsContext* sws_ = nullptr;
};

}  // namespace platform::media
