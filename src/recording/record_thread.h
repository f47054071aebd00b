#pragma once
// The recording thread: picks the temporary video name, writes one Microsoft Video 1 stream of
// frames (or, for an MP4 encoded while recording, H.264 and AAC: video_sink.h) placed at the
// stream position matching the time each was grabbed, runs sound capture around the frame loop,
// and ends by posting WM_USER_RECORDFINISH (file complete) or WM_USER_RECORDINTERRUPTED (a step
// of the video file failed, its close or the sound file's could not complete it, a frame's memory
// could not be had, or the screen was lost; what was written stays on disk; wParam says why,
// lParam is the recording's number) to the main window. A recording that reaches a limit of
// env.limits stops itself: it sets the job's StoppedBy, posts WM_USER_LIMITSTOP, closes its files
// and then waits for the user-interface thread to clear Running (as Stop does) before it posts
// WM_USER_RECORDFINISH, so that finishing reads what the Stop wrote.
// Each frame is grabbed at the middle of its stream position's interval: the loop sleeps until
// then, not a whole period, so every position is filled while a pass takes less than a period,
// and one grab late by up to a period still fills its position (PlaceGrab).
// Thread contract: RecordThreadProc runs on its own thread, one per recording. It shares with the
// user-interface thread only the job's atomic flags (Running and Paused, read at least every
// 50 ms; ClickState; ThreadActive, cleared after the final message as the thread's last use of
// anything shared) and the messages it posts. A message box it (or the sound capture it drives)
// asks for waits for the user-interface thread until answered or dismissed
// (platform::DismissWorkerBoxes): the RecordingControl that owns and joins the thread dismisses
// them first. Everything else in the job is read-only while it runs, except the fields it owns
// (FirstFramePending, StartTime, CodecFourCC, ClickFrameCount).
#include "audio/sound_capture.h"
#include "platform/core/types.h"
#include "platform/screen/screen_source.h"
#include "recording/avi_api.h"
#include "recording/frame_capture.h"
#include "recording/frame_pipeline.h"
#include "recording/record_clock.h"
#include "recording/record_job.h"
#include "recording/stop_limits.h"
#include "recording/video_sink.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace recording {

class CFlashingWnd;

struct RecordEnvironment {
    RecordJob* job = nullptr;
    platform::WindowHandle mainWindow = 0;
    CFlashingWnd* frameWindow = nullptr;  // null: no frame to show
    audio::SoundCapture* sound = nullptr;  // null: no sound capture
    AviApi* avi = nullptr;                 // the AVI calls (normally RealAviApi())
    std::shared_ptr<VideoSink> sink;       // null: chosen from the job (MakeVideoSink)
    RecordClock* clock = nullptr;          // null: the system clock
    // Frames that may wait for the writer thread before the newest wins (kWriterQueueBySize: as
    // many as WriterQueueFor allows the frame's size); 0, for a clock that is not real time
    // (tests): each written in turn.
    std::size_t writerQueue = kWriterQueueBySize;
    // Opens the screen on the calling (recording) thread; null: the X display.
    std::function<std::unique_ptr<platform::ScreenSource>(std::string* note)> openScreen;
    const platform::CursorImage* cursor = nullptr;  // null: the standard arrow
    // The area, as the job held it when the thread was started.
    int left = 0, top = 0, width = 0, height = 0;
    // Tells this recording's end messages from those of an earlier one.
    platform::LPARAM recordingNumber = 0;
    // When the recording stops by itself.
    StopLimits limits;
};

// Thread entry. Returns 0.
int RecordThreadProc(RecordEnvironment env);

// Records into `path` until the job's Running is cleared or a step fails. Returns 0.
int RecordVideo(const RecordEnvironment& env, FrameSource& frames, const std::string& path,
                int left, int top, int width, int height, int rate);

// Stream position of a frame grabbed `elapsed` ms after the start of the loop, in a stream of
// `frameRate` positions per second, so that the picture keeps the recording's real time.
std::uint32_t FramePosition(std::int32_t frameRate, std::uint32_t elapsed);

// The position a grab made `elapsed` ms after the start fills, after `lastWritten` (~0u: none yet).
// A grab in the first half of the position after the one still unfilled (a wake-up or a pass
// late by up to one period past that one's middle) fills that one, so that one late grab leaves
// no gap; a later one is placed where it falls and leaves the gap.
std::uint32_t PlaceGrab(std::int32_t frameRate, std::uint32_t elapsed, std::uint32_t lastWritten);

}  // namespace recording
