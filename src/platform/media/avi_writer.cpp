// Writing AVI files with one Microsoft Video 1 stream over libavformat's AVI muxer.
#include "platform/media/avi_internal.h"
#include "platform/media/avi_writer.h"
#include "platform/media/dib.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace platform::media {

// Streams made on the file (AVIFileCreateStream, AVIMakeCompressedStream) each take a reference
// here, so the file outlives them; AVIStreamRelease and AVIFileRelease give references back
// through AviFileUnref.
void AviFileAddRef(AviFile* file) { ++file->refs; }

// Lowers libav's log level to errors only, and only once per process, with call_once settling
// concurrent first calls; a level already at or below AV_LOG_ERROR is left as it is.
void QuietLibav() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    });
}

namespace {

// Declared ahead because AviFileUnref, outside this namespace, must finish the file, and the
// definition needs WriteHeader first.
AVIERR FinishFile(AviFile* f);

}  // namespace

// The last reference finishes the file before freeing it; FinishFile returns at once when
// AVIFileRelease already finished it, or when the file was not opened for writing, so nothing is
// written twice.
void AviFileUnref(AviFile* file) {
    if (--file->refs > 0) return;
    FinishFile(file);
    delete file;
}

namespace {

// The muxer sees Microsoft Video 1 in RGB555; each side is raised to at least 1 and rounded up to
// a multiple of 4, so 641x481 becomes 644x484 and 0x0 becomes 4x4.
void FillVideoParameters(AviStream* s, int width, int height) {
    AVCodecParameters* par = s->st->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_MSVIDEO1;
    par->codec_tag = MakeFourCC('M', 'S', 'V', 'C');
    par->width = (std::max(width, 1) + 3) & ~3;
    par->height = (std::max(height, 1) + 3) & ~3;
    par->bits_per_coded_sample = 16;
    par->format = AV_PIX_FMT_RGB555;
}

// Marks the file failed, keeping the system error behind the first failure.
AVIERR Fail(AviFile* f, int averror) {
    // Only the first negative libav code is kept, turned back into a positive errno
    // (AVERROR(ENOSPC) gives ENOSPC); every failure returns AVIERR_FILEWRITE whatever the code.
    f->failed = true;
    if (f->write_errno == 0 && averror < 0) f->write_errno = AVUNERROR(averror);
    return AVIERR_FILEWRITE;
}

AVIERR WriteHeader(AviFile* f) {
    // Runs once; a failed header marks the file failed, so later calls return AVIERR_FILEWRITE
    // instead of trying again.
    if (f->header_written) return AVIERR_OK;
    if (f->failed || !f->out) return AVIERR_FILEWRITE;
    for (AviStream* s : f->streams) {
        // A stream that never got a format from AVIStreamSetFormat is described from its info
        // rectangle, so the header can still be written.
        if (s->st && s->st->codecpar->codec_id == AV_CODEC_ID_NONE)
            FillVideoParameters(s, s->info.rcFrame.Width(), s->info.rcFrame.Height());
    }
    if (f->out->nb_streams == 0) {
        // A file closed before any stream was made: still a valid AVI with an empty video stream.
        AVStream* st = avformat_new_stream(f->out, nullptr);
        if (!st) return AVIERR_MEMORY;
        st->time_base = AVRational{1, 1};
        // A throwaway AviStream, only to reach FillVideoParameters; it is not put in the file's
        // stream list.
        AviStream tmp;
        tmp.st = st;
        FillVideoParameters(&tmp, 4, 4);
    }
    if (int rc = avformat_write_header(f->out, nullptr); rc < 0) return Fail(f, rc);
    f->header_written = true;
    return AVIERR_OK;
}

// Writes the trailer (the index, the final sizes) and closes the file; AVIERR_FILEWRITE when any
// of that, or an earlier write, failed: the file is then not a complete recording.
AVIERR FinishFile(AviFile* f) {
    // A file not opened for writing, or already finished, only reports whether a write failed;
    // this is what lets both AVIFileRelease and the last AviFileUnref call it.
    if (!f->writing || f->finished) return f->failed ? AVIERR_FILEWRITE : AVIERR_OK;
    // Set before anything is written, so a failure midway still stops a second attempt.
    f->finished = true;
    if (!f->out) return AVIERR_FILEWRITE;
    // A file released before any format or frame still gets a header (with a placeholder stream if
    // none exists), so it is a readable AVI.
    if (!f->header_written && !f->failed) WriteHeader(f);
    if (f->header_written) {
        if (int rc = av_write_trailer(f->out); rc < 0) Fail(f, rc);
    }
    // Buffered write errors show up only in pb->error after the flush, and the close can fail too;
    // both go through Fail, so the first errno is the one kept.
    if (f->out->pb) {
        avio_flush(f->out->pb);
        if (f->out->pb->error < 0) Fail(f, f->out->pb->error);
        if (int rc = avio_closep(&f->out->pb); rc < 0) Fail(f, rc);
    }
    // The context is freed even after a failure; from then on out is null and writes return
    // AVIERR_BADHANDLE.
    avformat_free_context(f->out);
    f->out = nullptr;
    return f->failed ? AVIERR_FILEWRITE : AVIERR_OK;
}

AVIERR WritePacket(AviFile* f, AVPacket* pkt) {
    // av_write_frame writes straight through without interleaving, which fits the single video
    // stream.
    if (int rc = av_write_frame(f->out, pkt); rc < 0) return Fail(f, rc);
    return AVIERR_OK;
}

}  // namespace

void AVIFileInit() { QuietLibav(); }
void AVIFileExit() {}

AVIERR AVIFileOpen(AviFile** file, const std::string& path) {
    QuietLibav();
    if (!file) return AVIERR_BADPARAM;
    *file = nullptr;
    // The AVI muxer is picked by name, so the extension of `path` never changes the container.
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (!avi) return AVIERR_UNSUPPORTED;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, avi, nullptr, path.c_str()) < 0 || !out) return AVIERR_MEMORY;
    // The file is created or truncated here, so an unwritable path fails at open; the context is
    // freed and *file stays null.
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        avformat_free_context(out);
        return AVIERR_FILEOPEN;
    }
    auto* f = new AviFile;
    f->writing = true;
    f->path = path;
    f->out = out;
    *file = f;
    return AVIERR_OK;
}

AVIERR AVIFileCreateStream(AviFile* file, AviStream** stream, const AVISTREAMINFO& info) {
    if (!stream) return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!file || !file->writing || file->finished || !file->out) return AVIERR_BADHANDLE;
    // Streams must exist before the header; once AVIStreamSetFormat has written it, no stream can
    // be added.
    if (file->header_written) return AVIERR_UNSUPPORTED;
    if (info.fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
    // Both values form the time base, so a zero in either is refused.
    if (info.dwRate == 0 || info.dwScale == 0) return AVIERR_BADPARAM;
    if (!file->streams.empty()) return AVIERR_UNSUPPORTED;  // one video stream per file
    AVStream* st = avformat_new_stream(file->out, nullptr);
    if (!st) return AVIERR_MEMORY;
    // One tick per position: dwScale 1 and dwRate 15 give 1/15 s, so a position number is the
    // timestamp.
    st->time_base = AVRational{static_cast<int>(info.dwScale), static_cast<int>(info.dwRate)};
    st->avg_frame_rate = AVRational{static_cast<int>(info.dwRate), static_cast<int>(info.dwScale)};
    st->r_frame_rate = st->avg_frame_rate;
    auto* s = new AviStream;
    s->file = file;
    AviFileAddRef(file);
    s->info = info;
    s->st = st;
    file->streams.push_back(s);
    *stream = s;
    return AVIERR_OK;
}

AVIERR AVIMakeCompressedStream(AviStream** compressed, AviStream* source, const AVICOMPRESSOPTIONS& options) {
    if (!compressed) return AVIERR_BADPARAM;
    *compressed = nullptr;
    // Only an uncompressed stream with a libav stream may be layered; a compressed stream cannot
    // be layered again.
    if (!source || !source->file || !source->file->writing || source->compressed || !source->st)
        return AVIERR_BADHANDLE;
    if (options.fccType != 0 && options.fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
    // Handler 0 and "MSVC" or "CRAM" in either case all select the one built-in encoder.
    if (options.fccHandler != 0 && options.fccHandler != MakeFourCC('M', 'S', 'V', 'C') &&
        options.fccHandler != MakeFourCC('m', 's', 'v', 'c') &&
        options.fccHandler != MakeFourCC('C', 'R', 'A', 'M') &&
        options.fccHandler != MakeFourCC('c', 'r', 'a', 'm'))
        return AVIERR_NOCOMPRESSOR;
    auto* s = new AviStream;
    s->file = source->file;
    AviFileAddRef(s->file);
    s->info = source->info;
    s->info.fccHandler = MakeFourCC('M', 'S', 'V', 'C');
    // The compressed stream shares the source's AVStream, so both list entries describe one libav
    // stream; base links back to the source and is cleared when the source is released.
    s->st = source->st;
    s->base = source;
    s->compressed = true;
    s->options = options;
    // The caller's format and parameter blocks are neither kept nor owned here.
    s->options.lpFormat = nullptr;
    s->options.lpParms = nullptr;
    s->file->streams.push_back(s);
    *compressed = s;
    return AVIERR_OK;
}

AVIERR AVIStreamSetFormat(AviStream* stream, long position, const void* format, std::size_t size) {
    if (!stream || !stream->file || !stream->file->writing || stream->file->finished) return AVIERR_BADHANDLE;
    if (!format || size < sizeof(BITMAPINFOHEADER)) return AVIERR_BADSIZE;
    // The format is taken once, at position 0, on the compressed stream, and before the header is
    // written.
    if (position != 0) return AVIERR_UNSUPPORTED;
    if (!stream->compressed) return AVIERR_UNSUPPORTED;  // frames are written through the compressor
    if (stream->has_format || stream->file->header_written) return AVIERR_UNSUPPORTED;
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, format, sizeof bih);
    // Only uncompressed 24-bit frames with positive (bottom-up) sizes of at most 16384 per side.
    if (bih.biSize < sizeof(BITMAPINFOHEADER) || bih.biBitCount != 24 || bih.biCompression != 0 ||
        bih.biWidth <= 0 || bih.biHeight <= 0 || bih.biWidth > 16384 || bih.biHeight > 16384)
        return AVIERR_BADFORMAT;
    // Quality above 10000, such as the default 0xFFFFFFFF, becomes kDefaultVideoQuality (7500); 0
    // to 10000 passes unchanged.
    const std::uint32_t quality = stream->options.dwQuality > 10000 ? kDefaultVideoQuality : stream->options.dwQuality;
    // Without AVICOMPRESSF_KEYFRAMES the interval is 0; with it, dwKeyFrameEvery is capped at 2^30
    // so it fits an int.
    const int key_every = (stream->options.dwFlags & AVICOMPRESSF_KEYFRAMES)
                              ? static_cast<int>(std::min<std::uint32_t>(stream->options.dwKeyFrameEvery, 1u << 30))
                              : 0;
    try {
        stream->encoder = std::make_unique<MsVideo1Encoder>(bih.biWidth, bih.biHeight, static_cast<int>(quality), key_every);
    } catch (...) {
        return AVIERR_MEMORY;
    }
    stream->bih = bih;
    stream->has_format = true;
    FillVideoParameters(stream, bih.biWidth, bih.biHeight);
    // Writing the header here fixes the stream set; the coded size is padded, so 321x241 is
    // described as 324x244.
    return WriteHeader(stream->file);
}

AVIERR AVIStreamWrite(AviStream* stream, long position, long samples, const void* data, std::size_t size,
                      std::uint32_t flags) {
    (void)flags;
    if (!stream || !stream->file || !stream->file->writing) return AVIERR_BADHANDLE;
    AviFile* f = stream->file;
    if (f->finished || !f->out) return AVIERR_BADHANDLE;
    if (!stream->compressed || !stream->encoder) return AVIERR_UNSUPPORTED;
    if (f->failed) return AVIERR_FILEWRITE;
    // Positions must rise strictly; rewriting or going back is refused.
    if (position < 0 || position <= stream->last_written) return AVIERR_BADPARAM;
    if (samples != 1) return AVIERR_BADPARAM;
    const std::size_t stride = static_cast<std::size_t>(DibStride(stream->bih.biWidth, 24));
    const std::size_t image = stride * static_cast<std::size_t>(stream->bih.biHeight);
    if (!data || size < image) return AVIERR_BADSIZE;
    // Does nothing once the header exists, which is the usual case after AVIStreamSetFormat.
    AVIERR rc = WriteHeader(f);
    if (rc != AVIERR_OK) return rc;

    // Positions are counted in dwScale/dwRate and rescaled to st->time_base, because the muxer may
    // change the stream's time base when the header is written.
    const AVRational tb{static_cast<int>(stream->info.dwScale), static_cast<int>(stream->info.dwRate)};
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return AVIERR_MEMORY;
    // Positions skipped since the last write: empty entries, so the length counts them and a
    // player holds the previous frame.
    for (long p = stream->last_written + 1; p < position && rc == AVIERR_OK; ++p) {
        // Unref resets the packet, so each gap packet has no data and a size of 0.
        av_packet_unref(pkt);
        pkt->stream_index = stream->st->index;
        pkt->pts = pkt->dts = av_rescale_q(p, tb, stream->st->time_base);
        pkt->duration = av_rescale_q(1, tb, stream->st->time_base);
        rc = WritePacket(f, pkt);
    }
    if (rc == AVIERR_OK) {
        bool key = false;
        const std::vector<std::uint8_t>& coded =
            stream->encoder->Encode(static_cast<const std::uint8_t*>(data), &key, false, stride);
        av_packet_unref(pkt);
        // The packet borrows the encoder's vector without a buffer reference; data and size are
        // reset after the write so the freed packet holds no pointer into it.
        pkt->data = const_cast<std::uint8_t*>(coded.data());
        pkt->size = static_cast<int>(coded.size());
        pkt->stream_index = stream->st->index;
        pkt->pts = pkt->dts = av_rescale_q(position, tb, stream->st->time_base);
        pkt->duration = av_rescale_q(1, tb, stream->st->time_base);
        // The key flag comes from the encoder, which sets `key`.
        if (key) pkt->flags |= AV_PKT_FLAG_KEY;
        rc = WritePacket(f, pkt);
        pkt->data = nullptr;
        pkt->size = 0;
    }
    av_packet_free(&pkt);
    if (rc == AVIERR_OK) {
        // Push the frame to the file now, so that a full disk is reported by this write.
        avio_flush(f->out->pb);
        if (f->out->pb->error < 0) rc = Fail(f, f->out->pb->error);
    }
    // Only a full success advances the position; after any failure the file is marked failed and
    // every later write returns AVIERR_FILEWRITE.
    if (rc == AVIERR_OK) stream->last_written = position;
    return rc;
}

// A null file gives 0.
int AVIFileWriteError(AviFile* file) { return file ? file->write_errno : 0; }

void AVIStreamRelease(AviStream* stream) {
    if (!stream) return;
    AviFile* f = stream->file;
    if (f) {
        auto& v = f->streams;
        // The stream leaves the file's list, and any compressed stream layered on it loses its
        // base pointer, so none points at the deleted stream.
        v.erase(std::remove(v.begin(), v.end(), stream), v.end());
        for (AviStream* other : v)
            if (other->base == stream) other->base = nullptr;
    }
    delete stream;
    // Dropped after the delete; this may finish and free the file if it held the last reference.
    if (f) AviFileUnref(f);
}

AVIERR AVIFileRelease(AviFile* file, int* writeError) {
    // Zeroed first, so a bad handle also reports no write error.
    if (writeError) *writeError = 0;
    if (!file || file->released) return AVIERR_BADHANDLE;
    // A second release returns AVIERR_BADHANDLE instead of dropping a reference it does not own.
    file->released = true;
    const AVIERR result = FinishFile(file);
    // Read before AviFileUnref, which may free the file.
    if (writeError) *writeError = file->write_errno;
    AviFileUnref(file);
    return result;
}

}  // namespace platform::media
