/*
 * Writes recorded frames into an AVI file through AviApi, and picks between that sink and the live
 * MP4 one. Open builds the file, a video stream and a compressed stream over it, in that order,
 * from the first frame's bitmap header and the job's codec settings. Write hands each frame's
 * pixel bytes to the compressed stream, and Close releases all three and reports whether the file
 * was completed. Failures become interrupt codes, with a full disk or quota turned into
 * kInterruptDiskFull by SinkFailure.
 */
#include "companions/diary/diary.h"
#include "recording/recording_messages.h"
#include "recording/video_sink.h"
#include "settings/record_settings.h"

#include <cerrno>

namespace recording {

namespace {

namespace media = platform::media;

// One Microsoft Video 1 stream through the AVI calls.
class AviSink final : public VideoSink {
public:
    AviSink(RecordJob& job, AviApi& avi) : job_(job), avi_(avi) {}
    ~AviSink() override { Release(); }

    const char* Extension() const override { return ".avi"; }

    // `first` is a packed bitmap block: the header, biClrUsed four-byte colour entries, then the
    // pixels. With dwScale 1 the stream runs at `rate` frames per second.
    int Open(const std::string& path, const std::uint8_t* first, int rate) override {
        const auto* header = reinterpret_cast<const media::BITMAPINFOHEADER*>(first);
        media::AVISTREAMINFO info;
        info.fccType = media::streamtypeVIDEO;
        info.fccHandler = 0;
        info.dwScale = 1;
        info.dwRate = static_cast<std::uint32_t>(rate);
        info.dwSuggestedBufferSize = header->biSizeImage;
        info.rcFrame = {0, 0, header->biWidth, header->biHeight};

        media::AVICOMPRESSOPTIONS options;
        options.fccType = media::streamtypeVIDEO;
        options.fccHandler = job_.CodecFourCC;
        options.dwKeyFrameEvery = static_cast<std::uint32_t>(job_.KeyFrameEvery);
        options.dwQuality = static_cast<std::uint32_t>(job_.Quality);
        options.dwBytesPerSecond = 0;
        options.dwFlags = media::AVICOMPRESSF_KEYFRAMES | media::AVICOMPRESSF_VALID;

        AVIERR result = media::AVIERR_OK;
        // If the file cannot be opened nothing is held yet, so the create code is returned without
        // asking for a write error.
        if ((result = avi_.FileOpen(&file_, path)) != media::AVIERR_OK) {
            WriteLogLine("AVIFileOpen Error!");
            return kInterruptCreate;
        }
        if ((result = avi_.FileCreateStream(file_, &stream_, info)) != media::AVIERR_OK) {
            WriteLogLine("AVIFileCreateStream Error!");
        } else if ((result = avi_.MakeCompressedStream(&compressed_, stream_, options)) != media::AVIERR_OK) {
            WriteLogLine("AVIMakeCompressedStream Error!");
        } else if ((result = avi_.StreamSetFormat(compressed_, 0, first, header->biSize + header->biClrUsed * 4)) !=
                   media::AVIERR_OK) {
            WriteLogLine("AVIStreamSetFormat Error!");
        }
        // Handles made before a failing step stay in the members; Release, from Close or the
        // destructor, frees them.
        return result == media::AVIERR_OK ? kSinkOk : WriteFailure(kInterruptSetup);
    }

    int Write(std::uint32_t position, const std::uint8_t* frame) override {
        const auto* header = reinterpret_cast<const media::BITMAPINFOHEADER*>(frame);
        // Pixels start after the header and colour table, the same offset Open used; one frame is
        // written at `position` with no flags.
        if (avi_.StreamWrite(compressed_, static_cast<long>(position), 1,
                             frame + header->biSize + header->biClrUsed * 4, header->biSizeImage,
                             0) == media::AVIERR_OK)
            return kSinkOk;
        WriteLogLine("AVIStreamWrite Error!");
        return WriteFailure(kInterruptWrite);
    }

    // The trailer and the close are checked: a file that could not be completed is no recording.
    int Close() override {
        // Receives the system error behind a file that could not be finished, so a full disk
        // becomes kInterruptDiskFull rather than a write interrupt.
        int closeError = 0;
        if (Release(&closeError) != media::AVIERR_OK) {
            WriteLogLine("AVIFileRelease Error!");
            return SinkFailure(closeError, kInterruptWrite);
        }
        return kSinkOk;
    }

private:
    // With no open file there is no write error to ask for, so `otherwise` is returned.
    int WriteFailure(int otherwise) { return SinkFailure(file_ ? avi_.FileWriteError(file_) : 0, otherwise); }
    // Compressed stream first, then its source stream, then the file. The members are nulled, so a
    // second call (Close, then the destructor) releases nothing and returns AVIERR_OK.
    AVIERR Release(int* closeError = nullptr) {
        AVIERR result = media::AVIERR_OK;
        if (compressed_) avi_.StreamRelease(compressed_);
        if (stream_) avi_.StreamRelease(stream_);
        if (file_) result = avi_.FileRelease(file_, closeError);
        compressed_ = stream_ = nullptr;
        file_ = nullptr;
        return result;
    }

    RecordJob& job_;
    AviApi& avi_;
    AviFile* file_ = nullptr;
    AviStream* stream_ = nullptr;
    AviStream* compressed_ = nullptr;
};

}  // namespace

// ENOSPC and EDQUOT both mean no room to write; any other code, 0 included, keeps the caller's
// interrupt.
int SinkFailure(int systemError, int otherwise) {
    return systemError == ENOSPC || systemError == EDQUOT ? kInterruptDiskFull : otherwise;
}

std::unique_ptr<VideoSink> MakeAviSink(RecordJob& job, AviApi& avi) {
    return std::make_unique<AviSink>(job, avi);
}

std::unique_ptr<VideoSink> MakeVideoSink(RecordJob& job, AviApi& avi) {
    // Replays always use the live MP4 sink; MP4 also goes live when encoding while recording, and
    // every other case records AVI.
    if (job.Replay || (job.VideoType == settings::kVideoMp4 && job.EncodeWhileRecording)) return MakeLiveMp4Sink(job);
    return MakeAviSink(job, avi);
}

}  // namespace recording
