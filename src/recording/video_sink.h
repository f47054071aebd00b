#pragma once
// Where the recording thread puts its frames: the AVI file of one Microsoft Video 1 stream (for
// the finishing stage to join or convert), or an MP4 encoded while recording (ready at Stop).
// The thread chooses one per recording (MakeVideoSink) and drives it in this order: Open, then
// SoundStarted once sound capture runs (or will not), Write for each frame at its stream position,
// and Close after the sound file has been completed.
// Thread contract: Open, SoundStarted and Close come from the recording thread, Write from the
// pipeline's writer thread (frame_pipeline.h); no two calls overlap.
#include "platform/media/pcm_feed.h"
#include "recording/avi_api.h"
#include "recording/record_job.h"

#include <cstdint>
#include <memory>
#include <string>

namespace recording {

// Results of the sink's steps: kSinkOk, or the reason of an interruption (recording_messages.h).
constexpr int kSinkOk = -1;

// The reason for a step that failed with `systemError`: a full disk when the system says so,
// else `otherwise`.
int SinkFailure(int systemError, int otherwise);

class VideoSink {
public:
    virtual ~VideoSink() = default;
    // The name ending of the temporary file (".avi", ".mp4").
    virtual const char* Extension() const = 0;
    // Creates `path` for frames shaped like `first` (a DIB); a failure is logged.
    virtual int Open(const std::string& path, const std::uint8_t* first, int rate) = 0;
    // Where sound capture is to hand the sound it records (null: the sink takes none); asked
    // before sound capture starts.
    virtual std::shared_ptr<platform::media::PcmFeed> SoundFeed() { return nullptr; }
    // Sound capture feeds SoundFeed from now on (false: there is no sound).
    virtual void SoundStarted(bool withSound) { (void)withSound; }
    virtual int Write(std::uint32_t position, const std::uint8_t* frame) = 0;
    // Completes the file; a failure is logged.
    virtual int Close() = 0;
};

std::unique_ptr<VideoSink> MakeAviSink(RecordJob& job, AviApi& avi);
std::unique_ptr<VideoSink> MakeLiveMp4Sink(const RecordJob& job);

// The live MP4 for an MP4 recording encoded while recording, else the AVI.
std::unique_ptr<VideoSink> MakeVideoSink(RecordJob& job, AviApi& avi);

}  // namespace recording
