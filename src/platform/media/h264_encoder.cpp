// H.264 encoders through libavcodec for the live MP4 writer: VA-API where a render node works,
// else libx264 at constant quality.
#include "platform/media/live_mp4_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace platform::media {

namespace {

// These deleters let unique_ptr call libav's free functions, which take a pointer to the pointer.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct BufferDeleter {
    void operator()(AVBufferRef* b) const { av_buffer_unref(&b); }
};

class LavcH264Encoder final : public VideoEncoder {
public:
    // VA-API surfaces are NV12 (sw_format), so the caller must hand NV12 frames then; libx264
    // takes YUV420P.
    bool TakesNv12() const override { return hwFrames_ != nullptr; }
    bool Encode(AVFrame& picture, std::int64_t position, const PacketSink& out) override {
        // Frames must match the context size, which NewContext rounds down to even values.
        if (picture.width != codec_->width || picture.height != codec_->height) return false;
        // Key frames by time, not by frame count: skipped positions must not stretch a fragment.
        const bool key = position >= nextKey_;
        // With gop_size 50 the key frames fall at 0, then at or after 50; if positions 1 to 60 are
        // skipped, frame 61 is a key frame. nextKey_ starts at 0, so the first frame is one.
        if (key) nextKey_ = position + codec_->gop_size;
        if (hwFrames_) {
            // Each frame takes a surface from the hardware pool and uploads the picture into it;
            // the surface is freed after Send.
            std::unique_ptr<AVFrame, FrameDeleter> surface(av_frame_alloc());
            if (!surface || av_hwframe_get_buffer(hwFrames_.get(), surface.get(), 0) < 0 ||
                av_hwframe_transfer_data(surface.get(), &picture, 0) < 0)
                return false;
            surface->pts = position;
            // AV_PICTURE_TYPE_I forces a key frame; NONE leaves the choice to the encoder.
            surface->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            return Send(surface.get(), out);
        }
        picture.pts = position;
        picture.pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        return Send(&picture, out);
    }
    // Position 0 is never beyond any position, so the next frame encoded becomes a key frame.
    void KeyNext() override { nextKey_ = 0; }
    // A null frame drains the encoder; AVERROR_EOF then ends the loop in Send with success.
    bool Flush(const PacketSink& out) override { return Send(nullptr, out); }
    bool Describe(void* parameters) const override {
        return avcodec_parameters_from_context(static_cast<AVCodecParameters*>(parameters), codec_.get()) >= 0;
    }

    std::unique_ptr<AVCodecContext, CodecDeleter> codec_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_{av_packet_alloc()};
    std::unique_ptr<AVBufferRef, BufferDeleter> hwDevice_, hwFrames_;
    std::int64_t nextKey_ = 0;

private:
    // Sends one frame (or null to drain), then passes every ready packet to the sink; EAGAIN or
    // EOF means nothing more is ready. The packet is unreferenced after each call, so a sink must
    // take its own reference to keep one.
    bool Send(AVFrame* picture, const PacketSink& out) {
        if (avcodec_send_frame(codec_.get(), picture) < 0) return false;
        for (;;) {
            const int got = avcodec_receive_packet(codec_.get(), packet_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            const bool written = out(packet_.get());
            av_packet_unref(packet_.get());
            if (!written) return false;
        }
    }
};

std::unique_ptr<LavcH264Encoder> NewContext(const char* name, int width, int height, int frameRate,
                                            int gopFrames, bool globalHeader) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return nullptr;
    auto encoder = std::make_unique<LavcH264Encoder>();
    encoder->codec_.reset(avcodec_alloc_context3(codec));
    if (!encoder->codec_ || !encoder->packet_) return nullptr;
    AVCodecContext* c = encoder->codec_.get();
    // Sizes are rounded down to even values, as 4:2:0 needs: 641x481 becomes 640x480.
    c->width = width & ~1;
    c->height = height & ~1;
    c->time_base = AVRational{1, frameRate};
    c->framerate = AVRational{frameRate, 1};
    // Without a given count, two seconds of frames: 25 fps gives 50.
    c->gop_size = gopFrames > 0 ? gopFrames : 2 * frameRate;  // a key frame, and so a fragment
    // Without B-frames, packets come out in input order with pts equal to the positions.
    c->max_b_frames = 0;
    c->sample_aspect_ratio = AVRational{1, 1};
    // The global-header flag puts the stream headers in the context's extradata, which Describe
    // copies out.
    if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return encoder;
}

std::unique_ptr<VideoEncoder> OpenVaapi(int width, int height, int frameRate, int quality, int gopFrames,
                                        bool globalHeader, std::string* note) {
    std::error_code ec;
    // Taking an error_code makes a missing /dev/dri end the loop instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string node = entry.path().string();
        if (entry.path().filename().string().rfind("renderD", 0) != 0) continue;
        auto encoder = NewContext("h264_vaapi", width, height, frameRate, gopFrames, globalHeader);
        // No h264_vaapi encoder means no node can work, so the search ends.
        if (!encoder) break;
        AVBufferRef* device = nullptr;
        // Each failed step moves on to the next render node; the encoder dropped with it frees
        // what it held.
        if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, node.c_str(), nullptr, 0) < 0) continue;
        encoder->hwDevice_.reset(device);
        AVBufferRef* frames = av_hwframe_ctx_alloc(device);
        if (!frames) continue;
        auto* ctx = reinterpret_cast<AVHWFramesContext*>(frames->data);
        ctx->format = AV_PIX_FMT_VAAPI;
        ctx->sw_format = AV_PIX_FMT_NV12;
        ctx->width = encoder->codec_->width;
        ctx->height = encoder->codec_->height;
        // Four surfaces are allocated up front; av_hwframe_get_buffer takes from this pool.
        ctx->initial_pool_size = 4;
        encoder->hwFrames_.reset(frames);
        if (av_hwframe_ctx_init(frames) < 0) continue;
        AVCodecContext* c = encoder->codec_.get();
        c->pix_fmt = AV_PIX_FMT_VAAPI;
        // The codec takes its own reference; hwFrames_ keeps the other, for the uploads in Encode.
        c->hw_frames_ctx = av_buffer_ref(frames);
        c->global_quality = CrfForQuality(quality);
        if (avcodec_open2(c, c->codec, nullptr) < 0) continue;
        *note = "H.264 encoder: h264_vaapi on " + node;
        return encoder;
    }
    *note = "H.264 encoder: no VA-API render node takes the job";
    return nullptr;
}

}  // namespace

// Maps quality 1 to 100 linearly onto CRF 40 to 18: 1 gives 40, 100 gives 18, and 50 gives 40 -
// 49*22/99 = 29.1, rounded to 29; values outside 1 to 100 are clamped.
int CrfForQuality(int quality) {
    const int q = std::clamp(quality, 1, 100);
    return static_cast<int>(std::lround(40.0 - (q - 1) * 22.0 / 99.0));
}

std::unique_ptr<VideoEncoder> MakeH264Encoder(int width, int height, int frameRate, int quality,
                                              const std::string& preset, bool tryVaapi, bool globalHeader,
                                              std::string* note, int gopFrames) {
    std::string vaapiNote;
    if (tryVaapi) {
        // VA-API is tried first when asked; its note is kept and put in front of libx264's
        // messages.
        if (auto encoder = OpenVaapi(width, height, frameRate, quality, gopFrames, globalHeader, &vaapiNote)) {
            *note = vaapiNote;
            return encoder;
        }
    }
    auto encoder = NewContext("libx264", width, height, frameRate, gopFrames, globalHeader);
    if (!encoder) {
        *note = vaapiNote + (vaapiNote.empty() ? "" : "; ") + "libx264 is missing";
        return nullptr;
    }
    AVCodecContext* c = encoder->codec_.get();
    // libx264 gets software frames in planar 4:2:0, which is why TakesNv12 is false here.
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", preset.c_str(), 0);
    // No look-ahead or frame threads: each frame is encoded when it is handed over, its slices
    // shared by the threads, so the time per frame is steady and a preset step flushes nothing.
    av_dict_set(&options, "tune", "zerolatency", 0);
    av_dict_set_int(&options, "crf", CrfForQuality(quality), 0);
    c->thread_count = 0;  // x264 sets the count by the cores
    const int opened = avcodec_open2(c, c->codec, &options);
    // Freed at once; entries the encoder did not use are dropped silently.
    av_dict_free(&options);
    if (opened < 0) {
        *note = vaapiNote + (vaapiNote.empty() ? "" : "; ") + "libx264 could not be opened";
        return nullptr;
    }
    *note = (vaapiNote.empty() ? std::string() : vaapiNote + "; ") + "H.264 encoder: libx264, preset " + preset +
            ", zero latency, crf " + std::to_string(CrfForQuality(quality));
    return encoder;
}

}  // namespace platform::media
