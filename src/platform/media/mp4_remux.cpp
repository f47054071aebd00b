/*
 * Two helpers for finished MP4 files. Mp4Seconds reads every packet and returns the latest end any
 * stream reaches. WriteMp4WithIndex copies every stream and packet, without re-encoding, into a
 * new MP4 that gets its index at the trailer, optionally moving all times so the file starts at
 * zero. Input opens a file and probes its streams, leaving `context` null on failure.
 */
#include "platform/media/mp4_remux.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <vector>

namespace platform::media {

namespace {

struct Input {
    AVFormatContext* context = nullptr;
    explicit Input(const std::string& path) {
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) context = nullptr;
        else if (avformat_find_stream_info(context, nullptr) < 0) avformat_close_input(&context);
    }
    ~Input() { avformat_close_input(&context); }
};

}  // namespace

double Mp4Seconds(const std::string& path) {
    Input in(path);
    if (!in.context) return 0;
    // Read to the end: the fragments, not a header written before them, tell the length.
    std::vector<std::int64_t> ends(in.context->nb_streams, 0);
    AVPacket* packet = av_packet_alloc();
    double seconds = 0;
    // A read error ends the loop like the end of the file, returning the length found so far.
    while (packet && av_read_frame(in.context, packet) >= 0) {
        const AVStream* st = in.context->streams[packet->stream_index];
        if (packet->pts != AV_NOPTS_VALUE) {
            const std::int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
            // End of a packet in seconds: pts 93000, start 3000, duration 3000 at a base of
            // 1/90000 give 93000 / 90000 = 1.033.
            seconds = std::max(seconds, (packet->pts - start + packet->duration) * av_q2d(st->time_base));
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return seconds;
}

bool WriteMp4WithIndex(const std::string& from, const std::string& to, bool fromZero) {
    Input in(from);
    if (!in.context) return false;
    // The container's start time, in AV_TIME_BASE units (µs); 0 when not asked for or unknown.
    const std::int64_t shift = fromZero && in.context->start_time != AV_NOPTS_VALUE ? in.context->start_time : 0;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mp4", to.c_str()) < 0 || !out) return false;
    bool ok = true;
    for (unsigned i = 0; ok && i < in.context->nb_streams; ++i) {
        AVStream* st = avformat_new_stream(out, nullptr);
        ok = st && avcodec_parameters_copy(st->codecpar, in.context->streams[i]->codecpar) >= 0;
        if (ok) {
            const AVStream* from = in.context->streams[i];
            // A zero tag lets the MP4 muxer choose the tag for the codec.
            st->codecpar->codec_tag = 0;
            st->time_base = from->time_base;
            // A track's name and whether players choose it go with it.
            st->disposition = from->disposition;
            ok = av_dict_copy(&st->metadata, from->metadata, 0) >= 0;
        }
    }
    ok = ok && avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    while (ok && packet && av_read_frame(in.context, packet) >= 0) {
        const int index = packet->stream_index;
        const AVRational base = in.context->streams[index]->time_base;
        // Rescaled per stream: a shift of 1500000 µs at a base of 1/1000 is 1500.
        const std::int64_t by = av_rescale_q(shift, AV_TIME_BASE_Q, base);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts -= by;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts -= by;
        av_packet_rescale_ts(packet, base, out->streams[index]->time_base);
        ok = av_interleaved_write_frame(out, packet) >= 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (ok) ok = av_write_trailer(out) >= 0;
    // Closes the output even after a failure; a close error also makes the result false.
    if (out->pb) ok = avio_closep(&out->pb) >= 0 && ok;
    avformat_free_context(out);
    return ok;
}

}  // namespace platform::media
