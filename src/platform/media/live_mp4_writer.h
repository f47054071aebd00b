#pragma once
// LiveMp4Writer: H.264 video and AAC sound encoded while recording, into a fragmented MP4
// (an empty moov first, then a moof and mdat at least every FragmentMs and at each key frame),
// which players read up to its last complete fragment even when the writer never closed it.
//
// Frames are placed at the stream positions they are handed with (1 / frameRate seconds each);
// positions nobody handed a frame for are gaps in time, held by the frame before (exact
// timestamps, variable frame rate). The sound is what sound capture writes to its WAVE file,
// handed over in memory (SetSound), so the MP4's sound is exactly that file's, started at the
// video's time zero. Tracks the feed names follow the mix as AAC tracks of their own, named
// (the track's handler name and title) and not played by default.
//
// The H.264 encoder is VA-API where a render node takes the job, else libx264 at constant
// quality, tuned for live capture (no look-ahead, the threads sharing each frame's slices, so
// each frame costs about the same and none waits for later ones). libx264 starts at the preset
// FirstLivePreset gives for the picture's size and rate and steps to a faster one when its time
// per frame leaves no room (PresetLadder). WriteFrame converts the rows straight into the
// encoder's planes on the caller's thread, so the encoding thread does nothing but encode and the
// queue holds half the bytes of the rows. Frames that find the queue full are not encoded (a gap
// in time); the sound is never dropped.
//
// Without a file (LiveMp4Options::stream set) the stream is handed over instead, for a replay
// buffer: a key frame at least every second, a fragment at each, and Cut ends the fragment being
// filled at once, so that what was recorded up to a moment can be saved.
//
// Thread contract: one thread (the recording thread) calls SetSound, WriteFrame and Close;
// an encoding thread of the writer's own encodes and writes the file (or calls the stream's
// receivers), joined by Close (or the destructor, which closes). Cut may come from any thread.
#include "platform/media/pcm_feed.h"
#include "platform/media/preset_ladder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVFrame;
struct AVPacket;

namespace platform::media {

// Pixel rows as the recorder grabs them: bottom-up, B, G, R (and an unused byte at 32 bits).
struct FrameRows {
    const std::uint8_t* data = nullptr;
    int width = 0, height = 0, stride = 0, bitsPerPixel = 24;
};

// One H.264 encoder at one setting; packets (pts in frame positions) go to the writer's sink.
class VideoEncoder {
public:
    using PacketSink = std::function<bool(AVPacket*)>;
    virtual ~VideoEncoder() = default;
    // The planes it takes: NV12 when true, else planar 4:2:0 (yuv_picture.h makes them).
    virtual bool TakesNv12() const { return false; }
    // Encodes `picture` (its pts and picture type are the encoder's to set).
    virtual bool Encode(AVFrame& picture, std::int64_t position, const PacketSink& out) = 0;
    // Makes the next frame a key frame.
    virtual void KeyNext() {}
    // Hands over the frames the encoder still holds.
    virtual bool Flush(const PacketSink& out) = 0;
    // The codec parameters of the stream (AVCodecParameters*), filled in.
    virtual bool Describe(void* codecParameters) const = 0;
};

// Where a writer without a file puts its stream, called on its encoding thread: the header (ftyp
// and an empty moov) once, then each run of fragments that begins with a key frame, with the
// stream time in ms it covers, in order and without gaps between them.
struct Mp4StreamOut {
    std::function<void(std::vector<std::uint8_t> header)> header;
    std::function<void(std::vector<std::uint8_t> bytes, std::int64_t fromMs, std::int64_t toMs)> fragment;
    explicit operator bool() const { return header && fragment; }
};

struct LiveMp4Options {
    int width = 0, height = 0;  // of the frames; odd sizes lose their last column or row
    int frameRate = 30;
    int quality = 65;  // the Video page's slider, 1 to 100
    int fragmentMs = 2000;
    bool tryVaapi = true;
    // Makes the encoder for `preset` (the first call for the start; null: the real ones). The
    // first encoder made describes the stream.
    std::function<std::unique_ptr<VideoEncoder>(const std::string& preset, std::string* note)> makeEncoder;
    std::function<std::uint32_t()> clockMs;   // null: a steady clock
    std::function<void(const std::string&)> log;  // the choices and steps made; null: none
    int queueFrames = 8;  // frames waiting for the encoder at most
    // The preset libx264 starts with (empty: FirstLivePreset for the size and rate).
    std::string firstPreset;
    // Set: no file is written (Create's path is not used); the stream goes here, with a key frame
    // at least every second.
    Mp4StreamOut stream;
};

class LiveMp4Writer {
public:
    ~LiveMp4Writer();
    LiveMp4Writer(const LiveMp4Writer&) = delete;
    LiveMp4Writer& operator=(const LiveMp4Writer&) = delete;

    // Creates `path` and the encoder; null with `*error` (an errno, or -1) when either fails.
    static std::unique_ptr<LiveMp4Writer> Create(const std::string& path, const LiveMp4Options& options,
                                                 int* error);

    // The sound of the recording comes through `feed` (null: none); once, before the first frame.
    void SetSound(std::shared_ptr<PcmFeed> feed);
    // Queues the frame for `position` (above the last one handed). False once the file could not
    // be written (Error() tells why); a frame that finds the queue full is left out, not an error.
    bool WriteFrame(std::int64_t position, const FrameRows& frame);
    // Encodes what is queued and the rest of the sound (all fed by now), writes the last
    // fragment and the index of the fragments, and closes the file. 0, or an errno (-1: unknown).
    int Close();
    // Without a file: has the fragment being filled end before the next frame, which is made a key
    // frame, and waits up to `timeoutMs` for it to reach the stream's receiver. False when no frame
    // came in that time (a paused recording), the writer failed or is closing.
    bool Cut(int timeoutMs);
    // The errno of the first failure to write the file (ENOSPC: the disk is full), -1 for another
    // failure, 0 while none.
    int Error() const;

    std::string Preset() const;  // the preset in use ("" for a hardware encoder)
    int FramesLeftOut() const;   // frames that found the queue full
    int FramesQueued() const;    // frames waiting for the encoder now

    struct State;

private:
    explicit LiveMp4Writer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The real encoders: h264_vaapi on the first working render node when `tryVaapi` (at most once per
// writer), else libx264 at `preset`, tuned for zero latency. `quality` 1 to 100 maps to a constant
// quality. A key frame comes every `gopFrames` positions (0: two seconds' worth).
std::unique_ptr<VideoEncoder> MakeH264Encoder(int width, int height, int frameRate, int quality,
                                              const std::string& preset, bool tryVaapi, bool globalHeader,
                                              std::string* note, int gopFrames = 0);
// The constant rate factor for a quality of 1 to 100 (100 best).
int CrfForQuality(int quality);

}  // namespace platform::media
