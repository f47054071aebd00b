/*
 * Implements the VideoSink that encodes each frame as it arrives, through LiveMp4Writer. Open
 * takes the frame size from the first DIB, builds the writer's options and creates the writer. For
 * a replay job, Open sends the header and fragments to the replay store and lets the buffer cut
 * through the writer. Write passes each frame's rows with its position. Close detaches the replay
 * buffer, closes the writer and logs the frames it left out. Sound comes through one PcmFeed, made
 * with the sink and handed to the writer by SoundStarted.
 */
#include "companions/diary/diary.h"
#include "platform/media/avi_writer.h"
#include "platform/media/dib.h"
#include "platform/media/live_mp4_writer.h"
#include "recording/recording_messages.h"
#include "recording/replay_buffer.h"
#include "recording/video_sink.h"

namespace recording {

namespace {

namespace media = platform::media;

media::FrameRows RowsOf(const std::uint8_t* dib) {
    const auto* header = reinterpret_cast<const media::BITMAPINFOHEADER*>(dib);
    media::FrameRows rows;
    // The pixels start after the header (biSize bytes) and a colour table of biClrUsed four-byte
    // entries.
    rows.data = dib + header->biSize + header->biClrUsed * 4;
    rows.width = header->biWidth;
    rows.height = header->biHeight;
    rows.bitsPerPixel = header->biBitCount;
    // The stride is not stored in the header, so it is recomputed from the width and the bit
    // depth.
    rows.stride = media::DibStride(rows.width, rows.bitsPerPixel);
    return rows;
}

// H.264 and AAC into a fragmented MP4 while recording; for a replay recording, into the job's
// replay buffer instead of the file.
class LiveMp4Sink final : public VideoSink {
public:
    explicit LiveMp4Sink(const RecordJob& job) : job_(job), replay_(job.Replay) {}

    const char* Extension() const override { return ".mp4"; }

    int Open(const std::string& path, const std::uint8_t* first, int rate) override {
        const media::FrameRows rows = RowsOf(first);
        media::LiveMp4Options options;
        options.width = rows.width;
        options.height = rows.height;
        options.frameRate = rate;
        // The job keeps quality scaled by 100 (its default is the setting times 100); integer
        // division gives it back, for example 7500 to 75.
        options.quality = job_.Quality / 100;
        options.log = [](const std::string& line) { WriteLogLine(line); };
        if (replay_) {
            ReplayStore& store = replay_->Store();
            // With these callbacks set, the header and each fragment go to the replay store
            // instead of the file.
            options.stream.header = [&store](std::vector<std::uint8_t> header) { store.SetHeader(std::move(header)); };
            options.stream.fragment = [&store](std::vector<std::uint8_t> bytes, std::int64_t fromMs,
                                               std::int64_t toMs) { store.Add(std::move(bytes), fromMs, toMs); };
        }
        int error = 0;
        writer_ = media::LiveMp4Writer::Create(path, options, &error);
        if (writer_ && replay_) {
            // The cut callback holds its own shared pointer to the writer, so a cut under way
            // keeps the writer alive after Close resets `writer_`.
            replay_->Attach([writer = writer_](int timeoutMs) { return writer->Cut(timeoutMs); });
        }
        if (writer_) return kSinkOk;
        WriteLogLine("The MP4 file could not be created for encoding while recording");
        // The writer's error code and the create reason go to SinkFailure, which gives the code
        // that Open returns.
        return SinkFailure(error, kInterruptCreate);
    }

    std::shared_ptr<media::PcmFeed> SoundFeed() override { return feed_; }
    // A null feed tells the writer to encode no sound.
    void SoundStarted(bool withSound) override { writer_->SetSound(withSound ? feed_ : nullptr); }

    int Write(std::uint32_t position, const std::uint8_t* frame) override {
        if (writer_->WriteFrame(position, RowsOf(frame))) return kSinkOk;
        WriteLogLine("MP4 frame write Error!");
        return SinkFailure(writer_->Error(), kInterruptWrite);
    }

    int Close() override {
        // With no writer (Open failed or Close already ran) there is nothing to close, and the
        // call reports success.
        if (!writer_) return kSinkOk;
        // The buffer is detached before the writer closes, so no new cut reaches a closing writer.
        if (replay_) replay_->Detach();
        const int error = writer_->Close();
        // The count is read after Close and before the writer is released.
        if (writer_->FramesLeftOut() > 0) {
            WriteLogLine("Frames left out while the encoder was behind: " +
                         std::to_string(writer_->FramesLeftOut()));
        }
        writer_.reset();
        if (error == 0) return kSinkOk;
        WriteLogLine("MP4 close Error!");
        return SinkFailure(error, kInterruptWrite);
    }

private:
    const RecordJob& job_;
    std::shared_ptr<media::LiveMp4Writer> writer_;  // shared with a cut under way
    const std::shared_ptr<ReplayBuffer> replay_;
    const std::shared_ptr<media::PcmFeed> feed_ = std::make_shared<media::PcmFeed>();
};

}  // namespace

std::unique_ptr<VideoSink> MakeLiveMp4Sink(const RecordJob& job) { return std::make_unique<LiveMp4Sink>(job); }

}  // namespace recording
