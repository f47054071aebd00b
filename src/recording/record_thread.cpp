#include "recording/record_thread.h"

#include "companions/diary/diary.h"
#include "platform/core/messages.h"
#include "platform/x11/screen_source.h"
#include "recording/finished_recording.h"
#include "recording/flashing_wnd.h"
#include "recording/frame_pipeline.h"
#include "recording/recording_messages.h"
#include "recording/temp_files.h"
#include "recording/video_sink.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>

namespace recording {

namespace {

namespace media = platform::media;

constexpr std::uint32_t kSliceMs = 50;

constexpr int kFinished = kSinkOk;

// Hands over this recording's end record: WM_USER_RECORDFINISH for kFinished, carrying its
// ticket; else WM_USER_RECORDINTERRUPTED with the reason, the record kept under the recording's
// number.
void PostEnd(const RecordEnvironment& env, int reason, const std::string& path) {
    const RecordJob& job = *env.job;
    const std::string sound = job.RecordAudio && env.sound ? env.sound->SoundFilePath() : std::string();
    if (job.Replay) {
        // A replay recording keeps nothing but its buffer: the sound file is let go, and only an
        // interruption is told (with no files to offer).
        if (!sound.empty()) std::remove(sound.c_str());
        for (const audio::SoundTrack& track : job.SoundTracks) std::remove(track.path.c_str());
        if (reason == kFinished) return;
        DepositInterrupted(FinishedFromJob(job, std::string(), std::string()));
        platform::PostMessage(env.mainWindow, WM_USER_RECORDINTERRUPTED, static_cast<platform::WPARAM>(reason),
                              env.recordingNumber);
        WriteLogLine("The replay buffer stopped: WM_USER_RECORDINTERRUPTED!");
        return;
    }
    FinishedRecording ended = FinishedFromJob(job, path, sound);
    ended.RecordingNumber = env.recordingNumber;
    if (reason != kFinished) {
        ended.InterruptReason = reason;
        DepositInterrupted(std::move(ended));
        platform::PostMessage(env.mainWindow, WM_USER_RECORDINTERRUPTED,
                              static_cast<platform::WPARAM>(reason), env.recordingNumber);
        WriteLogLine("WM_USER_RECORDINTERRUPTED!");
        return;
    }
    platform::PostMessage(env.mainWindow, WM_USER_RECORDFINISH, DepositFinished(std::move(ended)), 0);
}

// Sits out a pause in 50 ms slices; the pause is cut out of the timeline by moving StartTime, and
// the same stretch out of the sound. `loopStart` is the StartTime the loop began with, the
// instant sound capture started.
void SitOutPause(RecordJob& job, RecordClock& clock, audio::SoundCapture* sound,
                 std::uint32_t loopStart) {
    std::uint32_t pausedAt = clock.Now();
    if (sound) sound->PauseAt(pausedAt - loopStart);
    while (job.Paused) clock.Sleep(kSliceMs);
    std::uint32_t resumedAt = clock.Now();
    if (sound) sound->ResumeAt(resumedAt - loopStart);
    job.StartTime += resumedAt - pausedAt;
}

// Milliseconds after the loop's time zero at the middle of stream position `position`: a frame
// grabbed then stands for its interval as well as any instant in it can.
std::uint32_t MiddleOf(std::int32_t frameRate, std::uint32_t position) {
    const auto rate = static_cast<std::uint64_t>(frameRate);
    return static_cast<std::uint32_t>((std::uint64_t{position} * 1000 + 500) / rate);
}

// Sleeps until the middle of the position after `lastWritten`, in slices of at most 50 ms that
// watch Running and Paused, so that the time a pass took is not added to the frame period; a
// pass that overran that instant grabs again at once. A pause is sat out on the way.
void WaitForNextFrame(RecordJob& job, RecordClock& clock, audio::SoundCapture* sound,
                      std::uint32_t loopStart, std::uint32_t lastWritten) {
    const std::uint32_t due = MiddleOf(job.FrameRate, lastWritten + 1);
    while (job.Running) {
        if (job.Paused) {
            SitOutPause(job, clock, sound, loopStart);
            continue;
        }
        const auto left = static_cast<std::int32_t>(due - (clock.Now() - job.StartTime));
        if (left <= 0) break;
        clock.Sleep(std::min(static_cast<std::uint32_t>(left), kSliceMs));
    }
}

// The recording reached a limit: says why and asks the main window to stop it.
void StopItself(const RecordEnvironment& env, LimitStop stop, const std::string& folder) {
    RecordJob& job = *env.job;
    job.StoppedFolder = folder;
    if (stop == kLimitTime)
        WriteLogLine("Recording stopped: the time set ran out (" +
                     FormatDuration(static_cast<std::int32_t>(job.StopAfterSeconds)) + ")");
    else
        WriteLogLine("Recording stopped: free space in " + folder + " fell below " +
                     std::to_string(env.limits.floorBytes / kMegabyte) + " MB");
    job.StoppedBy = stop;
    platform::PostMessage(env.mainWindow, WM_USER_LIMITSTOP, static_cast<platform::WPARAM>(stop),
                          env.recordingNumber);
}

// Stops the sound and closes its file, then completes the video. A file that could not be
// completed makes the recording an interrupted one (a failure before keeps its own reason);
// returns the reason to post.
int CloseFiles(const RecordEnvironment& env, bool soundStarted, VideoSink& sink, int reason) {
    RecordJob& job = *env.job;
    job.SoundMissingMs = 0;
    job.SoundLostSources.clear();
    job.SoundProgramMissing.clear();
    job.SoundTracks.clear();
    if (soundStarted) {
        env.sound->StopAudioRecording();
        job.SoundMissingMs = env.sound->MissingMs();
        job.SoundLostSources = env.sound->LostSources();
        job.SoundProgramMissing = env.sound->ProgramMissing();
        env.sound->DestroySoundFile();
        job.SoundTracks = env.sound->SoundTracks();
        if (!env.sound->SoundFileComplete()) {
            WriteLogLine("The sound file could not be completed");
            if (reason == kFinished) reason = kInterruptSound;
        }
    }
    const int closed = sink.Close();
    return reason == kFinished ? closed : reason;
}

// While sound is recorded (`sound` not null) the picture is timed by the sound device's clock, so
// that every frame lands where the sound of its instant lies however that clock drifts from the
// system's. Time zero is the first reading; until the device can tell its time the system clock
// stands in, and the time never runs back. Without sound it is the system clock.
class SoundTimedClock final : public RecordClock {
public:
    SoundTimedClock(RecordClock& system, audio::SoundCapture* sound) : system_(system), sound_(sound) {}

    std::uint32_t Now() override {
        std::uint32_t ms = 0;
        if (!sound_) return system_.Now();
        if (!started_) {
            zero_ = last_ = system_.Now();
            started_ = true;
        } else {
            std::uint32_t now = sound_->ClockMs(&ms) ? zero_ + ms : system_.Now();
            if (static_cast<std::int32_t>(now - last_) > 0) last_ = now;
        }
        return last_;
    }
    void Sleep(std::uint32_t ms) override { system_.Sleep(ms); }

private:
    RecordClock& system_;
    audio::SoundCapture* sound_;
    bool started_ = false;
    std::uint32_t zero_ = 0, last_ = 0;
};

// How the frame loop ended: kFinished at Stop or at a limit, else the writer's failure; or no
// frame could be had (its memory, or the screen gone).
struct LoopEnd {
    int reason = kFinished;
    bool memoryFailed = false;
    bool screenLost = false;
    LimitStop limit = kLimitNone;  // a limit of the recording was reached (in limitFolder)
    std::string limitFolder;
};

struct GrabArea {
    int left, top, width, height;
};

// Grabs each frame when due and hands it to the writer thread until Stop, a limit, a frame that
// cannot be had, or a failed write. Frames grabbed before Stop are all written before it returns.
LoopEnd GrabUntilStopped(RecordJob& job, FrameSource& frames, VideoSink& sink, RecordClock& clock,
                         audio::SoundCapture* sound, GrabArea area, std::size_t writerQueue,
                         const StopLimits& limits) {
    LoopEnd end;
    job.StartTime = clock.Now();
    job.FirstFramePending = 1;
    const std::uint32_t loopStart = job.StartTime;
    std::uint32_t lastWritten = 0;
    bool anyWritten = false;
    std::uint32_t handed = 0, passedOver = 0, onWritten = 0;
    LimitWatch watch(limits);
    if (writerQueue == kWriterQueueBySize)
        writerQueue = WriterQueueFor(static_cast<std::size_t>(DibStride(area.width, 24)) *
                                     static_cast<std::size_t>(area.height));
    FramePipeline pipeline(sink, writerQueue);
    const auto giveBack = [&] {
        for (std::uint8_t* done : pipeline.TakeReturned()) frames.FreeFrame(done);
    };

    while (job.Running) {
        std::uint32_t elapsed = 0, position = 0;
        if (!job.FirstFramePending) {
            const std::uint32_t now = clock.Now();
            elapsed = now - job.StartTime;
            end.limit = watch.Check(elapsed, now);
            if (end.limit != kLimitNone) {
                end.limitFolder = watch.Folder();
                break;
            }
        }
        std::uint8_t* frame = frames.CaptureFrame(job, area.left, area.top, area.width, area.height);
        if (!frame) {
            (frames.SourceLost() ? end.screenLost : end.memoryFailed) = true;
            break;
        }
        if (job.FirstFramePending)
            job.FirstFramePending = 0;
        else
            position = PlaceGrab(job.FrameRate, elapsed, anyWritten ? lastWritten : ~0u);

        // A grab on a position already written (also a second one on 0) is dropped.
        if (position > lastWritten || (position == 0 && !anyWritten)) {
            if (anyWritten) passedOver += position - lastWritten - 1;
            pipeline.Push(position, frame);
            lastWritten = position;
            anyWritten = true;
            ++handed;
        } else {
            frames.FreeFrame(frame);
            ++onWritten;
        }
        giveBack();
        if ((end.reason = pipeline.Failure()) != kFinished) break;
        WaitForNextFrame(job, clock, sound, loopStart, lastWritten);
    }
    const int written = pipeline.Drain();
    giveBack();
    if (end.reason == kFinished) end.reason = written;
    if (const std::uint32_t dropped = pipeline.Dropped())
        WriteLogLine("The writer fell behind: " + std::to_string(dropped) + " frames were left out");
    if (anyWritten)
        WriteLogLine("Frame loop: " + std::to_string(lastWritten + 1) + " positions, " + std::to_string(handed) +
                     " frames handed to the writer, " + std::to_string(passedOver) +
                     " positions passed over by late grabs, " + std::to_string(onWritten) +
                     " grabs on a position already written");
    return end;
}

}  // namespace

std::uint32_t FramePosition(std::int32_t frameRate, std::uint32_t elapsed) {
    return static_cast<std::uint32_t>(std::uint64_t{elapsed} * static_cast<std::uint32_t>(frameRate) / 1000);
}

std::uint32_t PlaceGrab(std::int32_t frameRate, std::uint32_t elapsed, std::uint32_t lastWritten) {
    const std::uint32_t position = FramePosition(frameRate, elapsed);
    if (lastWritten == ~0u || position != lastWritten + 2) return position;
    // Milliseconds-times-rate into its position: below 500 is its first half.
    const std::uint64_t into = std::uint64_t{elapsed} * static_cast<std::uint32_t>(frameRate) - std::uint64_t{position} * 1000;
    return into < 500 ? lastWritten + 1 : position;
}

int RecordVideo(const RecordEnvironment& env, FrameSource& frames, const std::string& path,
                int left, int top, int width, int height, int rate) {
    RecordJob& job = *env.job;
    AviApi& avi = *env.avi;
    RecordClock& systemClock = env.clock ? *env.clock : SystemClock();

    const bool frameShown = env.frameWindow && job.FlashingRect && job.RecordMode == 0;
    const std::shared_ptr<VideoSink> sink = env.sink ? env.sink : MakeVideoSink(job, avi);
    bool memoryFailed = false;
    bool screenLost = false;
    bool soundStarted = false;
    int reason = kFinished;
    LimitStop limit = kLimitNone;
    std::string limitFolder;

    std::uint8_t* first = frames.CaptureFrame(job, left, top, width, height);
    if (!first) {
        (frames.SourceLost() ? screenLost : memoryFailed) = true;
    } else {
        job.CodecFourCC = media::MakeFourCC('M', 'S', 'V', 'C');
        if (frameShown) {
            env.frameWindow->SetFrameArea(left, top, width, height);
            env.frameWindow->ShowFrame();
        }
        reason = sink->Open(path, first, rate);
        frames.FreeFrame(first);
    }

    if (!memoryFailed && !screenLost && reason == kFinished) {
        if (job.RecordAudio && env.sound) {
            env.sound->FeedTo(sink->SoundFeed());
            env.sound->OpenSoundFile();
            if (!env.sound->StartAudioRecording())
                WriteLogLine("StartAudioRecording Error, the video goes on without sound");
            soundStarted = true;  // what was opened is stopped and closed all the same
        }
        sink->SoundStarted(soundStarted);
        // Time zero of the picture is the instant sound capture started from, and the first
        // frame is grabbed right after it.
        SoundTimedClock clock(systemClock, soundStarted ? env.sound : nullptr);
        const LoopEnd end = GrabUntilStopped(job, frames, *sink, clock, soundStarted ? env.sound : nullptr,
                                             {left, top, width, height}, env.writerQueue, env.limits);
        reason = end.reason;
        memoryFailed = end.memoryFailed;
        screenLost = end.screenLost;
        limit = end.limit;
        limitFolder = end.limitFolder;
    }

    if (memoryFailed) {
        WriteLogLine("GlobalLock(Bitmap2Dib()) Error!");
        reason = kInterruptMemory;
    }
    if (screenLost) reason = kInterruptScreen;
    if (frameShown) env.frameWindow->HideFrame();
    if (limit != kLimitNone) StopItself(env, limit, limitFolder);
    reason = CloseFiles(env, soundStarted, *sink, reason);
    if (limit != kLimitNone)
        while (job.Running) systemClock.Sleep(kSliceMs);
    PostEnd(env, reason, path);
    // The last touch of the job: from here on the thread uses nothing it shares.
    job.ThreadActive = 0;
    return 0;
}

int RecordThreadProc(RecordEnvironment env) {
    RecordJob& job = *env.job;
    int rate = job.FrameRate;

    std::string note;
    std::unique_ptr<platform::ScreenSource> screen =
        env.openScreen ? env.openScreen(&note) : platform::OpenScreenSource(&note);
    if (!note.empty()) WriteLogLine(note);

    if (!env.sink) env.sink = MakeVideoSink(job, *env.avi);
    if (screen && MakeTempAviPath(env.sink->Extension())) {
        FrameCapturer capturer(*screen, env.cursor ? *env.cursor : platform::ArrowCursor(),
                               env.frameWindow);
        RecordVideo(env, capturer, TempAviPath(), env.left, env.top, env.width, env.height, rate);
        return 0;
    }
    if (screen) WriteLogLine("MakeTempAviPath Error!");
    PostEnd(env, screen ? kInterruptCreate : kInterruptScreen, std::string());
    job.ThreadActive = 0;
    return 0;
}

}  // namespace recording
