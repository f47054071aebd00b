/*
 * Encodes queued pictures to H.264 and a PCM feed to AAC on a thread the writer owns. Both are
 * muxed into a fragmented MP4 file or, through StreamTap, into a header and key-frame-led runs of
 * fragments. WriteFrame converts each frame into a pooled picture on the recording thread. Run
 * pops the pictures one at a time, encodes each, writes the header once the sound's format is
 * known and pumps the sound so far. Each video packet is held until the next one gives its
 * duration. Cut takes a ticket that the encoding thread answers by forcing a key frame and
 * flushing the fragment before it. Close drains the queue, and Finish writes the trailer.
 */
#include "platform/media/live_mp4_writer.h"

#include "platform/media/pcm_feed.h"
#include "platform/media/yuv_picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::media {

namespace {

// Truncated to 32 bits, so it wraps, but an unsigned difference such as Now() - start still gives
// the elapsed ms across a wrap.
std::uint32_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// AVERROR(e) is -e for errno values, so only results in (-4096, 0) map back to an errno:
// AVERROR(ENOSPC), -28, gives 28. Tagged libav errors and non-negative values give -1.
int ErrnoOf(int averror) { return averror < 0 && averror > -4096 ? -averror : -1; }

// Lets Picture own an AVFrame, which is released with av_frame_free.
struct PictureDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Picture = std::unique_ptr<AVFrame, PictureDeleter>;

// One AAC track: the mix, or a source's own sound.
struct AacTrack {
    // Belongs to `format`, which frees it; the track frees only its codec context.
    AVStream* stream = nullptr;
    AVCodecContext* aac = nullptr;
    // Channels are filled together, so every channel holds as many samples as channel 0, which
    // EncodeSound measures.
    std::vector<std::vector<float>> pcm;  // per channel, not yet encoded
    // The pts of the next AAC frame, counted in samples because the codec's time base is
    // 1/sampleRate.
    std::int64_t samplesSent = 0;
    ~AacTrack() { avcodec_free_context(&aac); }
};

// A converted picture and the frame position it was handed with, in videoBase units.
struct Queued {
    Picture picture;
    std::int64_t position = 0;
};

// The muxer's output without a file, sorted by the markers it sets on what it writes: the header,
// then each fragment, its first bytes marked as a sync point (with its time) when it begins with a
// key frame. Fragments that do not (sound alone, or a cut) join the run before them.
struct StreamTap {
    // Receives the header once, then each run together with its start and end in ms.
    Mp4StreamOut out;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> run;  // complete fragments since the last key frame
    // While -1, bytes that are neither header nor sync point are dropped, so nothing reaches a run
    // before the first key frame's fragment.
    std::int64_t runFromMs = -1;    // -1: no run begun
    // The times of the key frames handed to the muxer whose fragment has not come out yet: each
    // begins the next fragment marked as a sync point. They, not the marker's time (moved by the
    // muxer for the sound's encoder delay), time the runs, as the writer times a cut.
    std::deque<std::int64_t> keysMs;

    // Called by avio for each buffer it flushes. Header bytes accumulate, and a timed sync point
    // closes the previous run and starts a new one. Other bytes extend the open run, and trailer
    // bytes are never kept.
    void Take(const std::uint8_t* data, int size, AVIODataMarkerType type, std::int64_t timeUs) {
        if (size <= 0) return;
        if (type == AVIO_DATA_MARKER_HEADER) {
            header.insert(header.end(), data, data + size);
        } else if (type == AVIO_DATA_MARKER_SYNC_POINT && timeUs != AV_NOPTS_VALUE) {
            // Fallback when no key frame time is queued: the marker's µs time, so 1500000 becomes
            // 1500 ms.
            std::int64_t fromMs = timeUs / 1000;
            if (!keysMs.empty()) {
                fromMs = keysMs.front();
                keysMs.pop_front();
            }
            // The previous run ends where this one begins, which keeps the runs handed out without
            // gaps.
            EndRun(fromMs);
            run.assign(data, data + size);
            runFromMs = fromMs;
        } else if (type != AVIO_DATA_MARKER_TRAILER && runFromMs >= 0) {
            run.insert(run.end(), data, data + size);
        }
    }
    // Clearing leaves the buffer empty, so a second call sends nothing.
    void SendHeader() {
        if (!header.empty()) out.header(std::move(header));
        header.clear();
    }
    // An empty run is not handed out. The end is clamped so that toMs is never before fromMs.
    void EndRun(std::int64_t toMs) {
        if (runFromMs >= 0 && !run.empty()) out.fragment(std::move(run), runFromMs, std::max(toMs, runFromMs));
        run.clear();
        runFromMs = -1;
    }
    // Returning `size` tells avio that every byte was taken.
    static int Write(void* opaque, std::uint8_t* data, int size, AVIODataMarkerType type, std::int64_t timeUs) {
        static_cast<StreamTap*>(opaque)->Take(data, size, type, timeUs);
        return size;
    }
    // The write callback avio needs for bytes without a marker; they go through Take as unknown
    // data.
    static int WritePlain(void* opaque, std::uint8_t* data, int size) {
        return Write(opaque, data, size, AVIO_DATA_MARKER_UNKNOWN, AV_NOPTS_VALUE);
    }
};

// Size of the avio buffer for the tap; flush_packets and avio_flush push bytes out before it
// fills.
constexpr int kTapBufferBytes = 64 * 1024;

}  // namespace

struct LiveMp4Writer::State {
    LiveMp4Options options;
    AVFormatContext* format = nullptr;
    AVStream* video = nullptr;
    // Replaced in Create by 1/frameRate, so one unit is one frame position.
    AVRational videoBase{1, 30};

    // Shared with the recording thread (under `mutex`, or atomic).
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Queued> queue;
    std::vector<Picture> spare;
    bool closing = false;
    // Never read or written in this file.
    std::string wavPath;
    std::string preset;
    // Holds the first failure only, as an errno or -1; see Fail.
    std::atomic<int> error{0};
    std::atomic<int> leftOut{0};
    std::thread thread;
    // Makes Close run once; later calls return the stored error.
    bool closed = false;
    std::unique_ptr<YuvConverter> converter;  // the recording thread's

    // The encoding thread's own.
    std::unique_ptr<VideoEncoder> encoder;
    bool hardware = false;
    std::unique_ptr<PresetLadder> ladder;
    bool headerWritten = false;
    std::deque<AVPacket*> early;  // video packets before the header, in positions
    AVPacket* held = nullptr;     // the last video packet, until the next one gives its duration
    std::shared_ptr<PcmFeed> sound;
    // The mix first, then each source's own track as the feed names them.
    std::vector<std::unique_ptr<AacTrack>> tracks;
    std::vector<std::uint8_t> readBuffer;
    std::unique_ptr<StreamTap> tap;  // without a file
    bool cutting = false;            // a key frame is awaited to cut at
    // Every ticket up to this one is answered by the cut in progress, so callers who asked
    // meanwhile share it.
    int cutServing = 0;              // the last cut asked for when it began
    // Ends the tap's last run in Finish.
    std::int64_t endMs = 0;          // of the last video packet written

    // Cuts asked for and done, and the end of the encoding thread (under `mutex`).
    std::condition_variable cutWake;
    int cutsAsked = 0, cutsDone = 0;
    bool finished = false;

    // Tracks free their codec contexts before `format` frees the streams. CloseOutput does nothing
    // here when Finish has already cleared `pb`.
    ~State() {
        for (AVPacket* p : early) av_packet_free(&p);
        av_packet_free(&held);
        tracks.clear();
        if (format) {
            CloseOutput();
            avformat_free_context(format);
        }
    }

    // 0 or an AVERROR; the tap's context is freed rather than closed as a file.
    int CloseOutput() {
        // Flushes first so buffered bytes reach the tap. avio_context_free does not release the
        // buffer, so it is freed explicitly, and av_freep clears the pointer.
        if (!format || !format->pb) return 0;
        if (!tap) return avio_closep(&format->pb);
        avio_flush(format->pb);
        av_freep(&format->pb->buffer);
        avio_context_free(&format->pb);
        return 0;
    }

    void Log(const std::string& line) const {
        if (options.log) options.log(line);
    }
    // Uses options.clockMs when set, else the steady clock.
    std::uint32_t Now() const { return options.clockMs ? options.clockMs() : SteadyMs(); }
    // compare_exchange keeps the first error; later failures leave it unchanged.
    void Fail(int averror) {
        int expected = 0;
        error.compare_exchange_strong(expected, ErrnoOf(averror));
    }

    // The muxer's result can be non-negative while the avio context has failed, so both are
    // checked, and the avio error is preferred as the more exact errno.
    bool WritePacket(AVPacket* packet, AVStream* stream, AVRational from) {
        av_packet_rescale_ts(packet, from, stream->time_base);
        packet->stream_index = stream->index;
        const int written = av_interleaved_write_frame(format, packet);
        if (written < 0 || (format->pb && format->pb->error < 0)) {
            Fail(format->pb && format->pb->error ? format->pb->error : written);
            return false;
        }
        return true;
    }

    // Each video packet waits for the next, whose time gives its duration (a gap holds it).
    bool TakeVideoPacket(AVPacket* packet) {
        // The clone outlives the sink call; `early`, `held` or PassOn own it from here.
        AVPacket* copy = av_packet_clone(packet);
        if (!copy) return false;
        if (!headerWritten) {
            early.push_back(copy);
            return true;
        }
        return PassOn(copy);
    }
    // Writes the held packet with its duration taken from `next`, then holds `next`. With `next`
    // null, at the end, the last packet lasts one position.
    bool PassOn(AVPacket* next) {
        bool ok = true;
        if (held) {
            // Positions 10 then 13 give a duration of 3, so the frame at 10 covers the gap of 11
            // and 12. Equal or reversed dts still give 1.
            held->duration = next ? std::max<std::int64_t>(1, next->dts - held->dts) : 1;
            endMs = StreamMs(held->dts + held->duration);
            // Queued before writing, so Take finds the time when the muxer emits this key frame's
            // fragment.
            if (tap && (held->flags & AV_PKT_FLAG_KEY)) tap->keysMs.push_back(StreamMs(held->dts));
            ok = WritePacket(held, video, videoBase);
            av_packet_free(&held);
        }
        held = next;
        // `held` is already in the muxer here, so everything before the key frame `next` can go
        // into the fragment that CutBefore closes.
        if (ok && cutting && next && (next->flags & AV_PKT_FLAG_KEY)) ok = CutBefore(*next);
        return ok;
    }
    bool CutBefore(const AVPacket& key);
    // A video time in frame positions, in ms.
    std::int64_t StreamMs(std::int64_t position) const {
        // At 30 fps, position 45 is 1500 ms.
        return av_rescale_q(position, videoBase, AVRational{1, 1000});
    }
    void CutsServed(int upTo);

    bool StartSound(const PcmFormat& pcmFormat, const std::vector<std::string>& names);
    bool StartTrack(const PcmFormat& pcmFormat, const std::string& name, bool first);
    bool WriteHeader(bool final);
    void EncodeFrame(Queued& item);
    void StepPreset();
    bool PumpSound(bool final);
    bool EncodeSound(AacTrack& track, bool final);
    void Run();
    void Finish();
};

bool LiveMp4Writer::State::StartTrack(const PcmFormat& pcmFormat, const std::string& name, bool first) {
    auto track = std::make_unique<AacTrack>();
    // Without an AAC encoder, or if the context cannot be made, the track is discarded and no
    // stream is added.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* aac = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!aac) return false;
    track->aac = aac;
    // Planar float is what EncodeSound fills, one plane per channel.
    aac->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aac->sample_rate = pcmFormat.sampleRate;
    av_channel_layout_default(&aac->ch_layout, pcmFormat.channels);
    // 64 kb/s per channel: stereo gets 128000.
    aac->bit_rate = 64000 * pcmFormat.channels;
    aac->time_base = AVRational{1, pcmFormat.sampleRate};
    // The MP4 muxer takes the AAC config from codecpar extradata, which this flag makes the
    // encoder fill at open.
    aac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(aac, codec, nullptr) < 0) return false;
    track->stream = avformat_new_stream(format, nullptr);
    if (!track->stream || avcodec_parameters_from_context(track->stream->codecpar, aac) < 0) return false;
    track->stream->time_base = aac->time_base;
    // Players play the mix by themselves; the sources' tracks are there to be chosen, by name.
    track->stream->disposition = first ? AV_DISPOSITION_DEFAULT : 0;
    if (!name.empty()) {
        av_dict_set(&track->stream->metadata, "handler_name", name.c_str(), 0);
        av_dict_set(&track->stream->metadata, "title", name.c_str(), 0);
    }
    // One empty sample buffer per channel.
    track->pcm.assign(static_cast<std::size_t>(pcmFormat.channels), {});
    tracks.push_back(std::move(track));
    return true;
}

// Track 0 is the mix, and track t after it is the feed's ReadTrack(t - 1). Adding stops at the
// first source that fails, so the tracks made still line up with the feed's order.
bool LiveMp4Writer::State::StartSound(const PcmFormat& pcmFormat, const std::vector<std::string>& names) {
    if (!StartTrack(pcmFormat, "", true)) return false;
    for (const std::string& name : names) {
        if (StartTrack(pcmFormat, name, false)) continue;
        Log("The track of " + name + " cannot be encoded: the MP4 keeps the mix alone");
        return true;  // streams cannot be taken back; what exists is written
    }
    return true;
}

// The header goes out once the sound's format is known; `final`: now, with whatever sound there is.
bool LiveMp4Writer::State::WriteHeader(bool final) {
    if (headerWritten) return true;
    // Waits while sound is expected but not yet ready. Until the header is written, PumpSound
    // reads nothing, so the PCM stays in the feed.
    if (sound && !sound->Ready() && !sound->Failed() && !final) return true;
    // Either case leaves the MP4 without sound: the encoder cannot start, or the feed failed or
    // never became ready by the final call.
    if (sound && sound->Ready() && !StartSound(sound->Format(), sound->Tracks())) {
        Log("The sound cannot be encoded to AAC: the MP4 has no sound");
        tracks.clear();
        sound.reset();
    } else if (sound && !sound->Ready()) {
        Log("The sound never began: the MP4 has no sound");
        sound.reset();
    }
    AVDictionary* muxOptions = nullptr;
    // frag_keyframe starts a fragment at each key frame, empty_moov writes a moov with no samples,
    // and default_base_moof makes each fragment's offsets relative to its own moof.
    av_dict_set(&muxOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    // A fragment is cut at the first packet at or past this; one frame period less keeps the
    // fragments within fragmentMs while frames come.
    if (!tap) {
        // At 2000 ms and 30 fps this is 2000000 - 33333 = 1966667 µs. The tap gets no
        // frag_duration, so its fragments begin only at key frames.
        av_dict_set_int(&muxOptions, "frag_duration",
                        std::int64_t{options.fragmentMs} * 1000 - 1000000 / std::max(1, options.frameRate), 0);
    }
    const int written = avformat_write_header(format, &muxOptions);
    av_dict_free(&muxOptions);
    if (written < 0) {
        Fail(format->pb && format->pb->error ? format->pb->error : written);
        return false;
    }
    headerWritten = true;
    if (tap) {
        // Pushes the header bytes into the tap before any fragment can follow them.
        avio_flush(format->pb);
        tap->SendHeader();
    }
    // Packets made before the header go through PassOn in order. A pending cut can be served here.
    while (!early.empty()) {
        AVPacket* next = early.front();
        early.pop_front();
        if (!PassOn(next)) return false;
    }
    return true;
}

// Everything before `key` (the picture, and the sound so far) goes out as the run's last fragment,
// ended at the key frame's time; the key frame begins the next.
bool LiveMp4Writer::State::CutBefore(const AVPacket& key) {
    // Cleared first, so a failure below does not leave a cut pending on every later key frame.
    cutting = false;
    // Sound read so far goes into the muxer before the flush, so it ends up in the run being
    // closed.
    if (!PumpSound(false)) return false;
    // A null packet drains the interleaving queue. For the fragmented MP4 muxer, av_write_frame
    // with null then writes out the fragment being filled.
    const int flushedQueue = av_interleaved_write_frame(format, nullptr);
    const int flushedFragment = flushedQueue < 0 ? flushedQueue : av_write_frame(format, nullptr);
    if (flushedFragment < 0 || format->pb->error < 0) {
        Fail(format->pb->error < 0 ? format->pb->error : flushedFragment);
        return false;
    }
    // Pushes the fragment's bytes through Take before the run is ended at the key frame's time.
    avio_flush(format->pb);
    tap->EndRun(StreamMs(key.dts));
    // Answers every ticket up to the one snapshot when this cut began.
    CutsServed(cutServing);
    return true;
}

void LiveMp4Writer::State::CutsServed(int upTo) {
    {
        std::lock_guard lock(mutex);
        // max keeps cutsDone from going back if an older snapshot is reported later.
        cutsDone = std::max(cutsDone, upTo);
    }
    cutWake.notify_all();
}

// Called after the ladder reported a slow frame; its Current() is the preset to switch to. If that
// encoder cannot be made, the current one keeps working.
void LiveMp4Writer::State::StepPreset() {
    std::string note;
    std::unique_ptr<VideoEncoder> faster = options.makeEncoder(ladder->Current(), &note);
    if (!faster) {
        Log("Encoding falls behind the frame rate, and preset " + ladder->Current() + " cannot be had: " + note);
        return;
    }
    // Drains the old encoder's held frames into the stream before it is replaced, so no frame is
    // lost in the switch.
    if (!encoder->Flush([this](AVPacket* p) { return TakeVideoPacket(p); })) Fail(AVERROR_UNKNOWN);
    encoder = std::move(faster);
    {
        std::lock_guard lock(mutex);
        // Published under the mutex because Preset() reads it from the recording thread.
        preset = ladder->Current();
    }
    Log("Encoding falls behind the frame rate: x264 preset " + ladder->Current() + " from now on");
}

// Times each encode with Now(). The ladder, which is absent for hardware encoders, may then step
// to a faster preset.
void LiveMp4Writer::State::EncodeFrame(Queued& item) {
    const std::uint32_t start = Now();
    if (!encoder->Encode(*item.picture, item.position, [this](AVPacket* p) { return TakeVideoPacket(p); })) {
        // Keeps a more exact error a sink callback may already have set.
        if (error.load() == 0) Fail(AVERROR_UNKNOWN);
        return;
    }
    if (ladder && ladder->Observe(Now() - start)) StepPreset();
}

// Encodes whole frames of frame_size samples (1024 if the codec gives none) while channel 0 has
// that many. With `final`, it also encodes a shorter last frame and flushes the encoder: 2500
// samples give two frames now, and 452 are left for the final call.
bool LiveMp4Writer::State::EncodeSound(AacTrack& track, bool final) {
    AVCodecContext* aac = track.aac;
    std::vector<std::vector<float>>& pcm = track.pcm;
    const int frameSize = aac->frame_size > 0 ? aac->frame_size : 1024;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = packet && frame;
    // Writes every packet the encoder has ready. EAGAIN (needs input) and EOF (flushed) both end
    // the loop successfully.
    auto drain = [&] {
        for (;;) {
            const int got = avcodec_receive_packet(aac, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0 || !WritePacket(packet, track.stream, aac->time_base)) return false;
            av_packet_unref(packet);
        }
    };
    while (ok && !pcm.empty() && (pcm[0].size() >= static_cast<std::size_t>(frameSize) || (final && !pcm[0].empty()))) {
        const int count = std::min<int>(frameSize, static_cast<int>(pcm[0].size()));
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = aac->sample_rate;
        // The frame gets fresh buffers each pass because av_frame_unref below releases them.
        ok = av_channel_layout_copy(&frame->ch_layout, &aac->ch_layout) >= 0 && av_frame_get_buffer(frame, 0) >= 0;
        for (std::size_t c = 0; ok && c < pcm.size(); ++c) {
            // The frame has the codec's layout, made from the same channel count as `pcm`, so
            // plane c exists for each channel.
            std::copy_n(pcm[c].begin(), count, reinterpret_cast<float*>(frame->data[c]));
            pcm[c].erase(pcm[c].begin(), pcm[c].begin() + count);
        }
        frame->pts = track.samplesSent;
        track.samplesSent += count;
        ok = ok && avcodec_send_frame(aac, frame) >= 0 && drain();
        av_frame_unref(frame);
    }
    // A null frame flushes the encoder; drain then runs until EOF.
    if (ok && final) ok = avcodec_send_frame(aac, nullptr) >= 0 && drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    return ok;
}

// Moves what the feed has gathered into each track's float buffers and encodes whole frames.
// Nothing is read before the header, since the track streams must exist first.
bool LiveMp4Writer::State::PumpSound(bool final) {
    if (!sound || tracks.empty() || !headerWritten) return true;
    const PcmFormat f = sound->Format();
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        AacTrack& track = *tracks[t];
        readBuffer.clear();
        // Interleaved PCM: the mix for track 0, else source t - 1.
        const std::size_t frames = t == 0 ? sound->Read(readBuffer) : sound->ReadTrack(t - 1, readBuffer);
        for (std::size_t i = 0; i < frames; ++i) {
            for (int c = 0; c < f.channels; ++c) {
                // Frame i, channel c starts at (i * channels + c) * bytes per sample. For 16-bit
                // stereo, frame 2, channel 1 is at byte 10.
                const std::size_t at =
                    (i * static_cast<std::size_t>(f.channels) + static_cast<std::size_t>(c)) * (f.bitsPerSample / 8);
                // 8-bit samples are unsigned around 128, so 192 gives 0.5. Any other width is read
                // as 16-bit little-endian signed, so bytes 0x00 0x40 give 16384 / 32768 = 0.5.
                const float v = f.bitsPerSample == 8
                                    ? (readBuffer[at] - 128) / 128.0f
                                    : static_cast<std::int16_t>(readBuffer[at] | readBuffer[at + 1] << 8) / 32768.0f;
                track.pcm[static_cast<std::size_t>(c)].push_back(v);
            }
        }
        if (EncodeSound(track, final)) continue;
        // Keeps a more exact error already set by WritePacket.
        if (error.load() == 0) Fail(AVERROR_UNKNOWN);
        return false;
    }
    return true;
}

// Each pass takes at most one picture. The 50 ms wait keeps the sound pumped and the header
// attempted even when no frames come.
void LiveMp4Writer::State::Run() {
    for (;;) {
        Queued item;
        bool have = false, last = false, startCut = false;
        {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return !queue.empty() || closing; });
            if (!queue.empty()) {
                item = std::move(queue.front());
                queue.pop_front();
                have = true;
            }
            // Closing ends the loop only once the queue is drained, so every queued frame is
            // encoded.
            last = closing && queue.empty();
            // A cut starts only with a frame in hand to make the key frame. While frames stop, Cut
            // waits and times out.
            startCut = tap && have && !cutting && cutsAsked > cutsDone;
            if (startCut) cutServing = cutsAsked;
        }
        if (startCut) {
            cutting = true;
            // Set before encoding this frame, so the frame comes out as a key frame and PassOn
            // cuts before it.
            encoder->KeyNext();
        }
        if (error.load() == 0) {
            if (have) EncodeFrame(item);
            if (WriteHeader(false)) PumpSound(false);
        }
        // After a failure, frames are still recycled but no longer encoded.
        if (have) {
            std::lock_guard lock(mutex);
            // Returned to the pool WriteFrame reuses, so pictures are not allocated per frame.
            spare.push_back(std::move(item.picture));
        }
        if (last) break;
    }
    Finish();
}

// Order matters here. Flushing the encoder and writing the header bring in all video. The final
// PumpSound encodes the last sound, and PassOn(nullptr) writes the held packet. Only then the
// trailer.
void LiveMp4Writer::State::Finish() {
    if (error.load() == 0) {
        if (!encoder->Flush([this](AVPacket* p) { return TakeVideoPacket(p); }) && error.load() == 0) Fail(AVERROR_UNKNOWN);
    }
    if (error.load() == 0 && WriteHeader(true) && PumpSound(true) && PassOn(nullptr)) {
        const int trailer = av_write_trailer(format);
        if (trailer < 0) Fail(format->pb && format->pb->error ? format->pb->error : trailer);
    }
    // Runs even after a failure, so the file or tap context is always closed.
    if (format && format->pb) {
        avio_flush(format->pb);
        if (format->pb->error < 0) Fail(format->pb->error);
        const int closedResult = CloseOutput();
        if (closedResult < 0) Fail(closedResult);
    }
    // The tap's last run ends at the last video packet's end.
    if (tap) tap->EndRun(endMs);
    {
        std::lock_guard lock(mutex);
        // Lets Cut callers stop waiting; cutWake is notified after the lock is released.
        finished = true;
    }
    cutWake.notify_all();
}

LiveMp4Writer::LiveMp4Writer(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Close joins the encoding thread before State, which the thread uses, is destroyed.
LiveMp4Writer::~LiveMp4Writer() { Close(); }

std::unique_ptr<LiveMp4Writer> LiveMp4Writer::Create(const std::string& path, const LiveMp4Options& options,
                                                     int* error) {
    // Lowers libav's logging globally, for every user in the process, to errors only.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    auto state = std::make_unique<State>();
    state->options = options;
    State& s = *state;
    *error = -1;
    if (!s.options.makeEncoder) {
        const LiveMp4Options o = options;
        auto first = std::make_shared<bool>(true);
        // The shared flag makes only the first encoder try VA-API and be made with a global
        // header. Later ones, made by StepPreset, use libx264.
        s.options.makeEncoder = [o, first](const std::string& preset, std::string* note) {
            const bool isFirst = *first;
            *first = false;
            // A replay buffer keeps whole seconds: a key frame, and so a fragment, every second.
            return MakeH264Encoder(o.width, o.height, o.frameRate, o.quality, preset, o.tryVaapi && isFirst,
                                   isFirst, note, o.stream ? std::max(1, o.frameRate) : 0);
        };
    }
    const std::vector<std::string>& presets = LivePresets();
    std::size_t first = FirstLivePreset(options.width, options.height, options.frameRate);
    if (!options.firstPreset.empty())
        first = static_cast<std::size_t>(std::find(presets.begin(), presets.end(), options.firstPreset) - presets.begin());
    first = std::min(first, presets.size() - 1);
    std::string note;
    s.encoder = s.options.makeEncoder(presets[first], &note);
    s.Log(note);
    if (!s.encoder) return nullptr;
    // The encoder is taken as hardware when its note mentions vaapi. Then there is no ladder, and
    // `preset` stays empty.
    s.hardware = note.find("vaapi") != std::string::npos;
    if (!s.hardware) {
        // The time budget per frame is 1000 / frameRate ms, 33 at 30 fps.
        s.ladder = std::make_unique<PresetLadder>(presets, static_cast<std::uint32_t>(1000 / std::max(1, options.frameRate)),
                                                  first);
        s.preset = presets[first];
    }
    // Writes the planes in the layout the first encoder takes.
    s.converter = std::make_unique<YuvConverter>(options.width, options.height, s.encoder->TakesNv12());
    s.videoBase = AVRational{1, std::max(1, options.frameRate)};

    // With a stream there is no file name; the tap's context is set below.
    if (avformat_alloc_output_context2(&s.format, nullptr, "mp4", options.stream ? nullptr : path.c_str()) < 0 ||
        !s.format)
        return nullptr;
    s.video = avformat_new_stream(s.format, nullptr);
    // The first encoder fills in the video stream's codec parameters.
    if (!s.video || !s.encoder->Describe(s.video->codecpar)) return nullptr;
    s.video->time_base = s.videoBase;
    s.video->avg_frame_rate = AVRational{std::max(1, options.frameRate), 1};
    // Each fragment reaches the file when it is complete, not when a buffer fills.
    s.format->flush_packets = 1;
    if (options.stream) {
        s.tap = std::make_unique<StreamTap>();
        s.tap->out = options.stream;
        // If the avio context cannot be made, the buffer is freed here. Once it exists,
        // CloseOutput frees it.
        auto* buffer = static_cast<unsigned char*>(av_malloc(kTapBufferBytes));
        if (!buffer) return nullptr;
        s.format->pb = avio_alloc_context(buffer, kTapBufferBytes, 1, s.tap.get(), nullptr, &StreamTap::WritePlain,
                                          nullptr);
        if (!s.format->pb) {
            av_free(buffer);
            return nullptr;
        }
        // write_data_type receives the muxer's markers (header, sync point, trailer), which
        // StreamTap sorts by.
        s.format->pb->write_data_type = &StreamTap::Write;
        // Tells libavformat that `pb` was made here, so it does not open or close it as a file.
        s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    } else {
        const int opened = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            *error = ErrnoOf(opened);
            return nullptr;
        }
    }
    *error = 0;
    return std::unique_ptr<LiveMp4Writer>(new LiveMp4Writer(std::move(state)));
}

// Starts the encoding thread. Once it runs, later calls are ignored, so a feed after the first
// frame is never used.
void LiveMp4Writer::SetSound(std::shared_ptr<PcmFeed> feed) {
    State& s = *state_;
    if (s.thread.joinable()) return;
    s.sound = std::move(feed);
    s.thread = std::thread([&s] { s.Run(); });
}

bool LiveMp4Writer::WriteFrame(std::int64_t position, const FrameRows& frame) {
    State& s = *state_;
    // Starts the thread without sound if SetSound was never called.
    if (!s.thread.joinable()) SetSound(nullptr);
    if (s.error.load() != 0) return false;
    Queued item;
    {
        std::lock_guard lock(s.mutex);
        // A full queue drops this frame: it is counted, and `true` is returned, since a drop is
        // not a failure.
        if (s.queue.size() >= static_cast<std::size_t>(std::max(1, s.options.queueFrames))) {
            ++s.leftOut;
            return true;
        }
        if (!s.spare.empty()) {
            item.picture = std::move(s.spare.back());
            s.spare.pop_back();
        }
    }
    // Reuses a pooled picture, or makes one. Conversion happens outside the lock, on the recording
    // thread.
    if (!item.picture) item.picture.reset(s.converter->NewPicture());
    if (!s.converter->Convert(frame, item.picture.get())) {
        // A picture that could not be made counts as out of memory; a failed conversion of an
        // existing picture is unknown.
        s.Fail(item.picture ? AVERROR_UNKNOWN : AVERROR(ENOMEM));
        return false;
    }
    item.position = position;
    {
        std::lock_guard lock(s.mutex);
        s.queue.push_back(std::move(item));
    }
    s.wake.notify_one();
    return true;
}

// Starts the thread if needed, so that even a writer with no frames writes its header and trailer.
// It joins after Run has drained the queue and Finish has closed the output.
int LiveMp4Writer::Close() {
    State& s = *state_;
    if (s.closed) return s.error.load();
    s.closed = true;
    if (!s.thread.joinable()) SetSound(nullptr);
    {
        std::lock_guard lock(s.mutex);
        s.closing = true;
    }
    s.wake.notify_one();
    s.thread.join();
    return s.error.load();
}

bool LiveMp4Writer::Cut(int timeoutMs) {
    State& s = *state_;
    if (!s.tap) return false;
    std::unique_lock lock(s.mutex);
    if (s.finished || s.closing) return false;
    // Each call gets its own ticket. Tickets 3 and 4, asked before a cut starts, are both answered
    // by that cut.
    const int ticket = ++s.cutsAsked;
    s.cutWake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return s.cutsDone >= ticket || s.finished || s.error.load() != 0; });
    // A wait that ends from timeout, error or finish without the ticket answered gives false.
    return s.cutsDone >= ticket && s.error.load() == 0;
}

int LiveMp4Writer::Error() const { return state_->error.load(); }

std::string LiveMp4Writer::Preset() const {
    std::lock_guard lock(state_->mutex);
    // Stays empty for a hardware encoder, which never sets it.
    return state_->preset;
}

int LiveMp4Writer::FramesLeftOut() const { return state_->leftOut.load(); }

int LiveMp4Writer::FramesQueued() const {
    std::lock_guard lock(state_->mutex);
    // A snapshot; the encoding thread may pop at any moment.
    return static_cast<int>(state_->queue.size());
}

}  // namespace platform::media
