/*
 * Converts the recorder's bottom-up BGR rows into encoder pictures through one swscale context.
 * That context is kept across calls and rebuilt only when the source bit depth changes. NewPicture
 * allocates frames of the converter's even size and format, and Convert writes into them.
 */
#include "platform/media/yuv_picture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

// Clearing the low bit rounds odd sizes down: 1367 becomes 1366.
YuvConverter::YuvConverter(int width, int height, bool nv12)
    : width_(width & ~1), height_(height & ~1), format_(nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P) {}

YuvConverter::~YuvConverter() { sws_freeContext(sws_); }

AVFrame* YuvConverter::NewPicture() const {
    AVFrame* picture = av_frame_alloc();
    if (!picture) return nullptr;
    picture->format = format_;
    picture->width = width_;
    picture->height = height_;
    if (av_frame_get_buffer(picture, 0) < 0) av_frame_free(&picture);
    return picture;
}

bool YuvConverter::Convert(const FrameRows& rows, AVFrame* picture) {
    if (rows.width < width_ || rows.height < height_ || !picture) return false;
    if (!sws_ || sourceBits_ != rows.bitsPerPixel) {
        const AVPixelFormat source = rows.bitsPerPixel == 32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
        sws_freeContext(sws_);
        sws_ = sws_getContext(width_, height_, source, width_, height_, static_cast<AVPixelFormat>(format_),
                              SWS_POINT, nullptr, nullptr, nullptr);
        sourceBits_ = rows.bitsPerPixel;
        if (!sws_) return false;
    }
    // The encoder may still hold the last picture made here; then this one gets new planes.
    if (av_frame_make_writable(picture) < 0) return false;
    // Starts at the last stored row, the picture's top, and walks back with a negative stride so
    // swscale reads top-down. With 769 rows and a height of 768, stored row 0 (the bottom) is left
    // out.
    const std::uint8_t* top = rows.data + static_cast<std::ptrdiff_t>(rows.height - 1) * rows.stride;
    const std::uint8_t* planes[1] = {top};
    const int strides[1] = {-rows.stride};
    return sws_scale(sws_, planes, strides, 0, height_, picture->data, picture->linesize) == height_;
}

}  // namespace platform::media
