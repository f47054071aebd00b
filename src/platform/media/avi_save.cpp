// Saving streams into one interleaved file over libavformat/libavcodec/libswresample: see
// avi_save.h.
#include "platform/media/avi_save.h"
#include "platform/media/acm.h"
#include "platform/media/acm_internal.h"
#include "platform/media/avi_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::media {
namespace {

// One saved stream. It has its own demuxer context, opened on the source file, with `in` as the
// chosen stream there and `out` as its stream in the output. The decoder, resampler, FIFO and
// encoder members are set only when the stream is re-encoded (`encode`).
struct Input {
    AVFormatContext* fmt = nullptr;
    AVStream* in = nullptr;
    AVStream* out = nullptr;
    bool encode = false;
    bool eof = false;
    // Tells whether `pending` holds a packet not yet passed on. `pending` itself stays allocated
    // for the whole save and is reused.
    bool has_pending = false;
    AVPacket* pending = nullptr;  // the next packet of this stream, when read
    // Sound encoding.
    AVCodecContext* dec = nullptr;
    AVCodecContext* enc = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* chunk = nullptr;
    // Samples per frame sent to the encoder.
    int chunk_samples = 0;
    // Time stamp of the next frame sent to the encoder, in the encoder's 1/rate time base. It
    // advances by the samples in each frame, padding included.
    std::int64_t next_pts = 0;
    bool shift_known = false;
    std::int64_t shift = 0;  // moves an encoder's priming (negative time stamps) to time 0

    // Only the FIFO is checked before freeing. The other libav free calls used here accept
    // pointers that were never allocated, so a partly set-up Input can be destroyed at any stage.
    ~Input() {
        av_packet_free(&pending);
        avcodec_free_context(&dec);
        avcodec_free_context(&enc);
        swr_free(&swr);
        if (fifo) av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_frame_free(&chunk);
        avformat_close_input(&fmt);
    }
};

// Takes the extension of the last path component only. "join.mkv" gives "mkv". "/a.b/out",
// ".hidden" and "name." all give "", which Run treats as AVI.
std::string Extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == base.size()) return "";
    return base.substr(dot + 1);
}

// Compares the stream's own WAVEFORMATEX with the requested one. 18 is the size of the fixed
// WAVEFORMATEX fields, and the compared length is min(size, 18 + cbSize): plain PCM with cbSize 0
// compares 18 bytes. If they match, Run copies the packets instead of re-encoding.
bool SameFormat(const std::vector<std::uint8_t>& have, const void* want, std::uint32_t size) {
    if (size < 18) return false;
    const auto* w = static_cast<const WAVEFORMATEX*>(want);
    const std::size_t n = std::min<std::size_t>(size, 18u + w->cbSize);
    return have.size() == n && std::memcmp(have.data(), want, n) == 0;
}

// Decoder, resampler and encoder of a sound stream to be encoded into `target`.
AVIERR SetUpEncoding(Input& s, const AcmEncoderSetup& setup, bool global_header) {
    // The decoder is opened from the source stream's parameters. It feeds the resampler, which
    // converts to the encoder's layout, sample format and rate.
    const AVCodec* dcodec = avcodec_find_decoder(s.in->codecpar->codec_id);
    if (!dcodec) return AVIERR_BADFORMAT;
    s.dec = avcodec_alloc_context3(dcodec);
    if (!s.dec || avcodec_parameters_to_context(s.dec, s.in->codecpar) < 0) return AVIERR_MEMORY;
    if (avcodec_open2(s.dec, dcodec, nullptr) < 0) return AVIERR_BADFORMAT;

    s.enc = avcodec_alloc_context3(setup.codec);
    if (!s.enc) return AVIERR_MEMORY;
    s.enc->sample_rate = setup.rate;
    av_channel_layout_default(&s.enc->ch_layout, setup.channels);
    // The sample format is the encoder's first supported one, with S16 when it lists none. For PCM
    // it is forced to unsigned 8-bit when 8 bits are asked for, otherwise 16-bit.
    s.enc->sample_fmt = setup.codec->sample_fmts ? setup.codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (setup.tag == WAVE_FORMAT_PCM) s.enc->sample_fmt = setup.bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    s.enc->time_base = AVRational{1, setup.rate};
    if (setup.bit_rate) s.enc->bit_rate = setup.bit_rate;
    // Containers that want codec headers out of band (AVFMT_GLOBALHEADER) need this flag set
    // before the encoder opens.
    if (global_header) s.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    // ADPCM block size is passed as an option. The check after opening rejects an encoder that
    // chose another block align, because the packets would then not match the requested
    // WAVEFORMATEX.
    if (setup.tag == WAVE_FORMAT_ADPCM || setup.tag == WAVE_FORMAT_IMA_ADPCM)
        av_dict_set_int(&opts, "block_size", setup.block_align, 0);
    const int rc = avcodec_open2(s.enc, setup.codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) return AVIERR_BADFORMAT;
    if ((setup.tag == WAVE_FORMAT_ADPCM || setup.tag == WAVE_FORMAT_IMA_ADPCM) && s.enc->block_align != setup.block_align)
        return AVIERR_BADFORMAT;

    AVChannelLayout in_layout;
    // A decoder with an unspecified or empty channel layout gets the default layout for its
    // channel count (at least 1), so swresample always gets a layout it can convert from.
    if (s.dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || s.dec->ch_layout.nb_channels == 0)
        av_channel_layout_default(&in_layout, std::max(s.dec->ch_layout.nb_channels, 1));
    else
        av_channel_layout_copy(&in_layout, &s.dec->ch_layout);
    const int swr_rc = swr_alloc_set_opts2(&s.swr, &s.enc->ch_layout, s.enc->sample_fmt, s.enc->sample_rate, &in_layout,
                                           s.dec->sample_fmt, s.dec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in_layout);
    if (swr_rc < 0 || swr_init(s.swr) < 0) return AVIERR_BADFORMAT;
    s.fifo = av_audio_fifo_alloc(s.enc->sample_fmt, s.enc->ch_layout.nb_channels, 4096);
    s.frame = av_frame_alloc();
    s.chunk = av_frame_alloc();
    if (!s.fifo || !s.frame || !s.chunk) return AVIERR_MEMORY;
    // Encoders with a fixed frame size get chunks of exactly that size. Those that accept any size
    // (frame_size 0) get 4096-sample chunks.
    s.chunk_samples = s.enc->frame_size > 0 ? s.enc->frame_size : 4096;
    return AVIERR_OK;
}

// Runs one save. The destructor frees the inputs, then closes and frees the output, then removes
// the temporary file unless Run renamed it into place. Any failure or cancel therefore leaves the
// target path as it was.
class Saver {
public:
    Saver(const std::string& path, const AviSaveCallback& callback) : path_(path), callback_(callback) {}
    ~Saver() {
        inputs_.clear();
        if (out_) {
            if (out_->pb) avio_closep(&out_->pb);
            avformat_free_context(out_);
        }
        if (!temp_.empty()) unlink(temp_.c_str());
    }

    AVIERR Run(int count, AviStream* const* streams, AVICOMPRESSOPTIONS* const* options) {
        QuietLibav();
        if (count < 1 || !streams) return AVIERR_BADPARAM;
        const std::string ext = Extension(path_);
        // No extension means AVI. Otherwise the format is guessed from the target name, so
        // "join.mkv" gives Matroska, and an extension libavformat does not know yields
        // AVIERR_UNSUPPORTED.
        const AVOutputFormat* ofmt =
            ext.empty() ? av_guess_format("avi", nullptr, nullptr) : av_guess_format(nullptr, path_.c_str(), nullptr);
        if (!ofmt) return AVIERR_UNSUPPORTED;
        const bool global_header = (ofmt->flags & AVFMT_GLOBALHEADER) != 0;
        const bool is_avi = std::strcmp(ofmt->name, "avi") == 0;

        // Inputs, and what becomes of each.
        for (int i = 0; i < count; ++i) {
            AviStream* st = streams[i];
            // Every stream must come from a read source, because the save reads its packets again
            // from the source's file.
            if (!st || !st->source) return AVIERR_BADHANDLE;
            auto in = std::make_unique<Input>();
            if (avformat_open_input(&in->fmt, st->source->path.c_str(), nullptr, nullptr) < 0) return AVIERR_FILEREAD;
            if (avformat_find_stream_info(in->fmt, nullptr) < 0) return AVIERR_FILEREAD;
            // The file is opened afresh, so the stored index is checked against the streams found
            // now.
            if (st->source->index >= static_cast<int>(in->fmt->nb_streams)) return AVIERR_FILEREAD;
            in->in = in->fmt->streams[st->source->index];
            const AVICOMPRESSOPTIONS* o = options ? options[i] : nullptr;
            // Only sound whose requested format differs from its own is re-encoded. Video, and
            // sound with no options or an identical format, is copied packet by packet.
            if (st->source->info.fccType == streamtypeAUDIO && o && o->lpFormat && o->cbFormat >= 18 &&
                !SameFormat(st->source->format, o->lpFormat, o->cbFormat)) {
                AcmEncoderSetup setup;
                if (!AcmEncoderFor(static_cast<const WAVEFORMATEX*>(o->lpFormat), o->cbFormat, &setup))
                    return AVIERR_BADFORMAT;
                const AVIERR rc = SetUpEncoding(*in, setup, global_header);
                if (rc != AVIERR_OK) return rc;
                in->encode = true;
            }
            // The stream's duration in seconds, else the container's duration, else 0. The longest
            // over all inputs becomes the 100% mark for progress.
            const double seconds = in->in->duration != AV_NOPTS_VALUE && in->in->duration > 0
                                       ? in->in->duration * av_q2d(in->in->time_base)
                                       : (in->fmt->duration > 0 ? in->fmt->duration / double(AV_TIME_BASE) : 0.0);
            total_seconds_ = std::max(total_seconds_, seconds);
            in->pending = av_packet_alloc();
            inputs_.push_back(std::move(in));
        }

        // The output, under a temporary name in the same folder.
        const std::size_t slash = path_.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
        // "/v/out.avi" is written first as "/v/.out.avi.saving-XXXXXX". Keeping it in the same
        // folder keeps the final rename on one file system.
        std::string pattern = dir + "." + base + ".saving-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) return AVIERR_FILEOPEN;
        // The finished file gets the usual permissions (mkstemp makes it private).
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        close(fd);
        temp_ = pattern;
        // The format is passed explicitly, because the temporary name's random suffix says nothing
        // about it.
        if (avformat_alloc_output_context2(&out_, ofmt, nullptr, temp_.c_str()) < 0 || !out_) return AVIERR_MEMORY;
        bool firstSound = true;
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            Input* in = inputs_[i].get();
            in->out = avformat_new_stream(out_, nullptr);
            if (!in->out) return AVIERR_MEMORY;
            const std::string& name = streams[i]->name;
            if (!name.empty()) {
                av_dict_set(&in->out->metadata, "title", name.c_str(), 0);
                if (!is_avi) av_dict_set(&in->out->metadata, "handler_name", name.c_str(), 0);
            }
            // The first sound is the one players choose by themselves.
            if (in->in->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                // Only the first sound stream is marked default. Later sound streams get no
                // disposition, and video is left as created.
                in->out->disposition = firstSound ? AV_DISPOSITION_DEFAULT : 0;
                firstSound = false;
            }
            // Re-encoded sound takes its parameters and 1/rate time base from the encoder. Copied
            // streams take the source's parameters. Outside AVI the codec tag is cleared so the
            // muxer chooses a tag valid for its own container.
            if (in->encode) {
                if (avcodec_parameters_from_context(in->out->codecpar, in->enc) < 0) return AVIERR_MEMORY;
                in->out->time_base = in->enc->time_base;
            } else {
                if (avcodec_parameters_copy(in->out->codecpar, in->in->codecpar) < 0) return AVIERR_MEMORY;
                if (!is_avi) in->out->codecpar->codec_tag = 0;
                in->out->time_base = in->in->time_base;
                in->out->avg_frame_rate = in->in->avg_frame_rate;
                in->out->r_frame_rate = in->in->r_frame_rate;
            }
        }
        if (avio_open(&out_->pb, temp_.c_str(), AVIO_FLAG_WRITE) < 0) return AVIERR_FILEOPEN;
        if (avformat_write_header(out_, nullptr) < 0) return AVIERR_FILEWRITE;
        // The first report is 0%. Cancelling here stops the save before any packet is written.
        if (Progress(0)) return AVIERR_USERABORT;

        // Packets in time order over all inputs.
        for (;;) {
            Input* next = nullptr;
            double next_t = 0;
            for (auto& in : inputs_) {
                if (in->eof) continue;
                if (!in->has_pending && !ReadNext(*in)) continue;
                const std::int64_t ts = in->pending->dts != AV_NOPTS_VALUE ? in->pending->dts : in->pending->pts;
                const double t = ts == AV_NOPTS_VALUE ? 1e300 : ts * av_q2d(in->in->time_base);
                if (!next || t < next_t) next = in.get(), next_t = t;
            }
            if (!next) break;
            AVIERR rc = next->encode ? Decode(*next, next->pending) : Copy(*next);
            // The packet is cleared whether or not writing succeeded, so `pending` can take the
            // next read.
            av_packet_unref(next->pending);
            next->has_pending = false;
            if (rc != AVIERR_OK) return rc;
            // Progress is the packet's time over the total, kept within 0–99. For example, 30 s
            // into 120 s gives 25. 100 is reported only after the rename.
            if (total_seconds_ > 0 && next_t < 1e299) {
                const int pct = static_cast<int>(std::clamp(next_t / total_seconds_ * 100.0, 0.0, 99.0));
                if (Progress(pct)) return AVIERR_USERABORT;
            }
        }
        // Re-encoded inputs are finished in order: the decoder is drained with a null packet, then
        // the queued samples and the encoder are flushed.
        for (auto& in : inputs_) {
            if (!in->encode) continue;
            AVIERR rc = Decode(*in, nullptr);
            if (rc == AVIERR_OK) rc = Flush(*in);
            if (rc != AVIERR_OK) return rc;
        }
        if (av_write_trailer(out_) < 0) return AVIERR_FILEWRITE;
        // Write errors the muxer did not report still show in pb->error, so it is checked before
        // the file is renamed into place.
        const bool io_error = out_->pb->error < 0;
        avio_closep(&out_->pb);
        if (io_error) return AVIERR_FILEWRITE;
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) return AVIERR_FILEWRITE;
        // With temp_ empty, the destructor no longer removes the file, which now has the final
        // name.
        temp_.clear();
        Progress(100);
        return AVIERR_OK;
    }

private:
    // Calls the callback when the percentage has risen; true when the caller cancels.
    bool Progress(int pct) {
        // Only rising percentages reach the callback. last_pct_ starts at -1, so the first call
        // with 0 does go through. A nonzero answer from the callback cancels the save.
        if (pct <= last_pct_) return false;
        last_pct_ = pct;
        return callback_ && callback_(pct) != 0;
    }

    // Reads the next packet of this input's stream into `pending`; false at the end.
    bool ReadNext(Input& in) {
        // The input's context returns packets of every stream in its file. Those of other streams
        // are dropped here.
        for (;;) {
            if (av_read_frame(in.fmt, in.pending) < 0) {
                in.eof = true;
                return false;
            }
            if (in.pending->stream_index == in.in->index) return in.has_pending = true;
            av_packet_unref(in.pending);
        }
    }

    AVIERR Write(AVPacket* pkt) {
        if (av_interleaved_write_frame(out_, pkt) < 0) return AVIERR_FILEWRITE;
        return AVIERR_OK;
    }

    AVIERR Copy(Input& in) {
        AVPacket* pkt = in.pending;
        // Empty entries (skipped video positions) are not copied: the positions come from the
        // time stamps, and the AVI muxer writes empty entries for the gaps again.
        if (pkt->size == 0) return AVIERR_OK;
        // The output stream's time base is read after the header is written, because writing the
        // header may change it.
        av_packet_rescale_ts(pkt, in.in->time_base, in.out->time_base);
        pkt->stream_index = in.out->index;
        // The byte position in the source file means nothing in the output.
        pkt->pos = -1;
        return Write(pkt);
    }

    // Decodes a packet (null: the end) and queues the converted samples for the encoder.
    AVIERR Decode(Input& in, AVPacket* pkt) {
        // If a real packet cannot be sent, it is skipped and the save goes on. For the null
        // end-of-stream packet, a failed send is ignored and the decoder is still drained.
        if (avcodec_send_packet(in.dec, pkt) < 0 && pkt) return AVIERR_OK;  // a damaged packet is dropped
        for (;;) {
            const int rc = avcodec_receive_frame(in.dec, in.frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
            if (rc < 0) return AVIERR_FILEREAD;
            // An upper bound on the output samples, including any the resampler holds. It is
            // raised to at least 1 for the allocation.
            const int max_out = swr_get_out_samples(in.swr, in.frame->nb_samples);
            uint8_t** data = nullptr;
            if (av_samples_alloc_array_and_samples(&data, nullptr, in.enc->ch_layout.nb_channels, std::max(max_out, 1),
                                                   in.enc->sample_fmt, 0) < 0)
                return AVIERR_MEMORY;
            const int n = swr_convert(in.swr, data, max_out, const_cast<const uint8_t**>(in.frame->extended_data),
                                      in.frame->nb_samples);
            if (n > 0) av_audio_fifo_write(in.fifo, reinterpret_cast<void**>(data), n);
            av_freep(&data[0]);
            av_freep(&data);
            av_frame_unref(in.frame);
            // The conversion buffers are freed before this error return, so nothing leaks.
            if (n < 0) return AVIERR_INTERNAL;
            const AVIERR e = EncodeQueued(in, false);
            if (e != AVIERR_OK) return e;
        }
        return AVIERR_OK;
    }

    // Encodes whole chunks from the queue (and, at the end, what is left, padded with silence
    // when the encoder needs whole frames).
    AVIERR EncodeQueued(Input& in, bool last) {
        // Encoders that accept a short last frame get just what remains. Others get a full chunk
        // padded with silence. With chunks of 1152 samples and 500 left, that is either a
        // 500-sample frame or 1152 samples of which 652 are silence.
        const bool small_last = (in.enc->codec->capabilities &
                                 (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0 ||
                                in.enc->frame_size == 0;
        while (av_audio_fifo_size(in.fifo) >= in.chunk_samples || (last && av_audio_fifo_size(in.fifo) > 0)) {
            const int have = std::min(av_audio_fifo_size(in.fifo), in.chunk_samples);
            const int n = (have < in.chunk_samples && !small_last) ? in.chunk_samples : have;
            av_frame_unref(in.chunk);
            in.chunk->nb_samples = n;
            in.chunk->format = in.enc->sample_fmt;
            in.chunk->sample_rate = in.enc->sample_rate;
            av_channel_layout_copy(&in.chunk->ch_layout, &in.enc->ch_layout);
            if (av_frame_get_buffer(in.chunk, 0) < 0) return AVIERR_MEMORY;
            // The whole chunk is silenced first. Reading `have` samples then overwrites its start,
            // so only the tail stays silent.
            av_samples_set_silence(in.chunk->extended_data, 0, n, in.enc->ch_layout.nb_channels, in.enc->sample_fmt);
            av_audio_fifo_read(in.fifo, reinterpret_cast<void**>(in.chunk->extended_data), have);
            in.chunk->pts = in.next_pts;
            in.next_pts += n;
            if (avcodec_send_frame(in.enc, in.chunk) < 0) return AVIERR_COMPRESSOR;
            const AVIERR rc = Drain(in);
            if (rc != AVIERR_OK) return rc;
        }
        return AVIERR_OK;
    }

    AVIERR Drain(Input& in) {
        AVPacket* pkt = av_packet_alloc();
        AVIERR result = AVIERR_OK;
        for (;;) {
            const int rc = avcodec_receive_packet(in.enc, pkt);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
            if (rc < 0) {
                result = AVIERR_COMPRESSOR;
                break;
            }
            // The first packet fixes the shift. A first dts of -1024 gives a shift of 1024, and
            // every packet of the stream moves forward by that amount so the stream starts at time
            // 0.
            if (!in.shift_known) {
                const std::int64_t first = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
                in.shift = first != AV_NOPTS_VALUE && first < 0 ? -first : 0;
                in.shift_known = true;
            }
            if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += in.shift;
            if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += in.shift;
            av_packet_rescale_ts(pkt, in.enc->time_base, in.out->time_base);
            pkt->stream_index = in.out->index;
            result = Write(pkt);
            av_packet_unref(pkt);
            if (result != AVIERR_OK) break;
        }
        av_packet_free(&pkt);
        return result;
    }

    // Queued samples are encoded first. Then a null frame tells the encoder to finish, and Drain
    // writes whatever it still holds.
    AVIERR Flush(Input& in) {
        AVIERR rc = EncodeQueued(in, true);
        if (rc != AVIERR_OK) return rc;
        avcodec_send_frame(in.enc, nullptr);
        return Drain(in);
    }

    std::string path_;
    // A reference: the Saver must not outlive the caller's callback. AVISaveV keeps the Saver
    // local to the call.
    const AviSaveCallback& callback_;
    std::vector<std::unique_ptr<Input>> inputs_;
    AVFormatContext* out_ = nullptr;
    std::string temp_;
    // Stays 0 when no input reports a duration. Then no percentage is shown between 0 and 100.
    double total_seconds_ = 0;
    int last_pct_ = -1;
};

}  // namespace

AVIERR AVISaveV(const std::string& path, const AviSaveCallback& callback, int stream_count, AviStream* const* streams,
                AVICOMPRESSOPTIONS* const* options) {
    Saver saver(path, callback);
    return saver.Run(stream_count, streams, options);
}

// Zeroed memory from calloc, at least 1 byte, so a zero size still yields a usable pointer.
// Formats allocated here are the ones AVISaveOptionsFree releases with free.
void* AviAllocFormat(std::size_t size) { return std::calloc(std::max<std::size_t>(size, 1), 1); }

AVIERR AVISaveOptionsFree(int count, AVICOMPRESSOPTIONS* const* options) {
    // A null options array is accepted only when count is 0.
    if (count < 0 || (count > 0 && !options)) return AVIERR_BADPARAM;
    for (int i = 0; i < count; ++i) {
        AVICOMPRESSOPTIONS* o = options[i];
        if (!o) continue;
        std::free(o->lpFormat);
        std::free(o->lpParms);
        // Pointers and sizes are reset after freeing, so a second call on the same options frees
        // nothing twice.
        o->lpFormat = nullptr;
        o->cbFormat = 0;
        o->lpParms = nullptr;
        o->cbParms = 0;
    }
    return AVIERR_OK;
}

}  // namespace platform::media
