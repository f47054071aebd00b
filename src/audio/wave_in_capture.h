#pragma once
// CWaveInCapture: sound capture of one recording at a time into the temporary WAVE file. Three
// capture buffers circulate between the wave-in device and the capture's own sound thread: each
// filled buffer arrives there as MM_WIM_DATA, is appended to the sound file (and handed to the
// sound feed of the recording, when one is given) and goes back to the device. A pause leaves out
// exactly the sample frames between the instants the recording thread gives (PauseAt, ResumeAt),
// counted from the start of capture, so that sound and picture lose the same stretch.
// A device lost with its sound server (its buffers come back and cannot be queued again) is
// replaced: the sound thread tries to open the device again every second, and the sound of the
// new device is preceded by silence for the time no sound came, so that the sound file keeps the
// recording's timeline. Meanwhile ClockMs goes on from the device's last reading by the system
// clock. A stop while the server is away fills the sound up to the stop.
// The stop instant is a position in the sound, the device's clock at StopAudioRecording: sound
// from before it that is still on its way (in the server, or handed back and not yet handled by
// a late sound thread) is written, as long as it keeps coming, before the device is reset; sound
// after it is not. What never comes is silence up to it, counted as missing.
// With separate tracks (two sources, SeparateTracks set), each source's own sound goes to a WAVE
// file of its own beside the sound file and to the feed's tracks, cut and filled exactly as the
// mix, so that every track has the mix's start and length. A track file that cannot be made or
// written is dropped (removed, logged); the mix goes on.
//
// Thread contract (the owner makes and destroys the object, binds the job's flags and keeps the
// device ready; while a recording runs, two threads share it):
// - the recording thread calls OpenSoundFile, StartAudioRecording, PauseAt, ResumeAt, ClockMs,
//   StopAudioRecording and DestroySoundFile (the SoundCapture order);
// - the sound thread, which the capture owns, handles every filled buffer, writes the sound file
//   and the feed, and replaces a lost device; a failed write stops capture from there (only one
//   stop sequence runs per recording, whichever thread begins it). It never waits for the
//   user-interface thread: its error boxes are notices (platform::ShowNotice);
// - `running` is the recording job's flag, written by the user-interface thread and only read here;
// - the capture format is written by the recording thread as it opens the sound file and read
//   by both threads (the buffers' sizes, the pause cuts, the silence that fills a gap), only
//   through its lock;
// - the sound file is released by exactly one thread: whoever takes it out of SoundFile first;
//   the recording thread waits for a write in progress on the sound thread before completing it.
// - the capture owns every buffer it hands to a device, listed in `m_Buffers` under
//   `m_BuffersMutex`: both threads add them (and free those of a device they have closed), the
//   sound thread takes one in hand while it handles its MM_WIM_DATA and retires it. A buffer is
//   freed by exactly one of: its retirement, the close of its device (when not in hand: a closed
//   device holds none and writes no more), or the destructor. A message for a buffer no longer
//   listed is a late one and is ignored.
//
// Wiring. The main window owns one object for its life, declared before the recording control
// (which stops a running recording when destroyed):
//   capture_ = std::make_unique<audio::CWaveInCapture>(Handle(), settings_);
//   control_ = std::make_unique<recording::RecordingControl>(host, frameWnd, avi, capture_.get());
//   capture_->SetJobFlags(control_->Job().Running);
// The recording control hands it to the recording thread as its audio::SoundCapture. The recording
// thread, once the video stream is set up and StartTime taken: if RecordAudio, FeedTo (the video
// sink's feed or none), OpenSoundFile() then StartAudioRecording(); after the frame loop: if
// RecordAudio, StopAudioRecording() then DestroySoundFile(); only then it posts its end message,
// so TempWavPath() names a closed file.
#include "audio/cbuffer.h"
#include "audio/sound_capture.h"
#include "audio/sound_file.h"
#include "audio/sound_formats.h"
#include "platform/core/guarded.h"
#include "platform/core/message_thread.h"
#include "platform/core/types.h"
#include "platform/media/pcm_feed.h"
#include "platform/sound/wave_in.h"
#include "settings/record_settings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace audio {

class CWaveInCapture final : public SoundCapture {
public:
    using TempFolderFn = std::function<std::string()>;

    // `settings` give the capture format (read when the sound file is opened). `mainWindow` owns
    // the message boxes.
    CWaveInCapture(platform::WindowHandle mainWindow, const settings::RecordSettings& settings,
                   const std::atomic<std::int32_t>& running,
                   platform::WaveInApi& waveIn = platform::SystemWaveIn(),
                   TempFolderFn tempFolder = nullptr);
    // Without the job's flags yet (see SetJobFlags): until then nothing counts as running.
    CWaveInCapture(platform::WindowHandle mainWindow, const settings::RecordSettings& settings,
                   platform::WaveInApi& waveIn = platform::SystemWaveIn(),
                   TempFolderFn tempFolder = nullptr);
    ~CWaveInCapture() override;
    CWaveInCapture(const CWaveInCapture&) = delete;
    CWaveInCapture& operator=(const CWaveInCapture&) = delete;

    // Keeps the capture device ready for a quick start while sound may be recorded (the settings'
    // RecordAudio when made); on the user-interface thread.
    void KeepDeviceReady(bool ready);

    // Binds the recording job's Running; on the user-interface thread, before the first
    // recording starts.
    void SetJobFlags(const std::atomic<std::int32_t>& running);

    void FeedTo(std::shared_ptr<platform::media::PcmFeed> feed) override;
    void OpenSoundFile() override;
    bool StartAudioRecording() override { return Start() != 0; }
    void PauseAt(std::uint32_t msSinceStart) override;
    void ResumeAt(std::uint32_t msSinceStart) override;
    bool ClockMs(std::uint32_t* msSinceStart) override;
    void StopAudioRecording() override;
    std::uint32_t MissingMs() const override;
    std::string LostSources() const override;
    std::string ProgramMissing() const override;
    void DestroySoundFile() override { ReleaseSoundFile(); }
    bool SoundFileComplete() const override { return m_SoundFileFailed == 0; }
    std::string SoundFilePath() const override { return m_TempWavPath; }
    std::vector<SoundTrack> SoundTracks() const override;
    // The PCM format of the sound file opened last (the settings' when it was opened).
    platform::WAVEFORMATEX CaptureFormat() const { return m_Format.Copy(); }

    // 1 when capture runs, 0 after a reported error.
    int Start();
    // Returns once the sound thread has handled every buffer the device handed back before the
    // call.
    void Settle() { m_Sound->Settle(); }

    // Full path of the last sound file; kept after the recording for the finishing stage.
    const std::string& TempWavPath() const { return m_TempWavPath; }
    // The buffers handed to a device and not yet freed.
    std::int32_t QueuedBuffers() const;
    bool HasSoundFile() const { return m_SoundFile.load() != nullptr; }
    // The sample frame at which this recording's stop was placed; UINT64_MAX before the stop.
    std::uint64_t StopFrame() const { return m_StopFrame.load(); }

    static constexpr std::uint32_t kSamplesPerBuffer = 1000;
    static constexpr int kBufferCount = 3;
    static constexpr int kStopWaitMs = 500;
    static constexpr int kReconnectEveryMs = 1000;
    // At the stop: how long the sound up to the stop instant may pause in coming, and take in all.
    static constexpr int kStopQuietMs = 1000;
    static constexpr int kStopLongestMs = 6000;

    // The steady millisecond clock that carries ClockMs while no device can tell the time
    // (tests drive it); on the recording thread, before capture starts.
    using SteadyMsFn = std::function<std::uint32_t()>;
    void SetSteadyClock(SteadyMsFn clock);

private:
    // MM_WIM_DATA on the sound thread: wParam the device, lParam the WAVEHDR*. Always 0.
    platform::LRESULT OnWIM_DATA(platform::WPARAM wParam, platform::LPARAM lParam);
    // Reset, wait for the buffers to be retired (when they can be), stop, close.
    void StopCapture(bool waitForBuffers);
    // Until the sound thread has handled the sound up to `frame`, while it keeps coming (see
    // kStopQuietMs); true when it has.
    bool WaitForSoundUpTo(std::uint64_t frame);
    // Up to kStopWaitMs for every buffer of `device` to be retired; false when one was not.
    bool WaitUntilRetired(platform::HWAVEIN device);
    // The listed buffers handed to `device`.
    std::int32_t BuffersWith(platform::HWAVEIN device);
    // Queues one more buffer on `device`; failures are shown when `report`, else logged.
    void AddInputBufferToQueue(platform::HWAVEIN device, bool report = true);
    // The device's buffers come back without a way into it: the server is gone (sound thread).
    void OnDeviceLost(platform::HWAVEIN device);
    // One try of the sound thread to open the lost device again, and its replacement (lock held).
    void TryReconnect();
    void Resume(platform::HWAVEIN fresh);
    void EndReconnecting();
    // Milliseconds since the start by the last device reading and the steady clock since then
    // (m_DeviceMutex held).
    std::int64_t ExtrapolatedMs() const;
    // Writes `count` sample frames from `data` (null: silence) except what a pause leaves out;
    // the frames written. `evenWhenStopping`: the recording thread's fill at the stop.
    // `tracks`: the sources' own sound of the same frames (null: silence on the tracks).
    std::uint64_t WriteFrames(const char* data, std::uint64_t count, bool evenWhenStopping = false,
                              const std::vector<char>* tracks = nullptr);
    // Silence from the frames seen so far up to `frame`, counted as missing sound.
    void FillGapTo(std::uint64_t frame, bool evenWhenStopping);
    // The mix, and each track's bytes of the same frames (`tracks`, one pointer per track).
    void WriteSoundBuffer(const CBuffer& view, const char* const* tracks);
    void WriteTracks(const char* const* tracks, std::uint32_t bytes);
    // Writes the part of a filled buffer that no pause leaves out.
    void WriteUncut(const platform::WAVEHDR& header, const std::vector<char>* tracks);
    // Makes the source tracks' files of this recording; drops them all when one cannot be made.
    void OpenTrackFiles();
    // Closes the track files; those not complete are removed.
    void ReleaseTrackFiles();
    // Logs once per recording how the start met the sound the server delivered.
    void ReportStart(platform::HWAVEIN device);
    std::uint64_t FramesAt(std::uint32_t ms) const;
    void ReportWaveInError(platform::MMRESULT code, const char* context);
    // Logs what the device has to tell about its sources and notes the ones it lost.
    void TakeSourceNews(platform::HWAVEIN device);
    // A capture buffer and the device it was handed to; `inHand` while the sound thread handles it.
    struct SoundBuffer {
        platform::WAVEHDR header{};
        std::unique_ptr<char[]> data;
        platform::HWAVEIN device = 0;
        bool inHand = false;
    };
    // Removes the buffer from the list and frees it (m_BuffersMutex not held).
    void RetireBuffer(platform::WAVEHDR* header);
    // Takes the listed buffer of `device` in hand; false for a late message about a freed one.
    bool TakeInHand(platform::HWAVEIN device, platform::WAVEHDR* header);
    void PutDown(platform::WAVEHDR* header);
    // Frees the buffers of `device`, once closed, that the sound thread does not hold.
    void FreeBuffersOf(platform::HWAVEIN device);
    // The destructor's last chance to close the devices a failed stop left open, and to free
    // the buffers they held.
    void CloseLeftDevices();
    void ReleaseSoundFile();

    const platform::WindowHandle m_Owner;
    const settings::RecordSettings& m_Settings;
    // Bound on the owner's thread while the sound thread may already serve: handed over atomically.
    std::atomic<const std::atomic<std::int32_t>*> m_Running{nullptr};
    platform::WaveInApi& m_WaveInApi;
    TempFolderFn m_TempFolder;
    bool m_KeptReady = false;

    std::atomic<platform::HWAVEIN> m_WaveIn{0};
    platform::Guarded<platform::WAVEFORMATEX> m_Format{MakePcmFormat(16, 1, 22050)};
    std::atomic<CSoundFile*> m_SoundFile{nullptr};
    std::atomic<std::int32_t> m_SoundFileInUse{0};  // writes in progress on the sound thread
    // Where the sound written goes besides the file (the recording thread sets it before the
    // start; the sound thread appends to it).
    platform::Guarded<std::shared_ptr<platform::media::PcmFeed>> m_Feed;
    // This recording's sound file was made and could not be completed: set by whichever thread
    // releases it, cleared by OpenSoundFile.
    std::atomic<std::int32_t> m_SoundFileFailed{0};
    std::atomic<std::int32_t> m_Stopping{0};        // set once the stop sequence has begun
    std::atomic<platform::HWAVEIN> m_ClosedDevice{0};  // closed by a completed stop sequence
    std::uint32_t m_SamplesPerBuffer = kSamplesPerBuffer;
    std::string m_TempWavPath;
    platform::SoundSources m_Sources;  // the settings' choice when the sound file was opened
    // The source tracks of this recording (set by OpenSoundFile); their files, released like the
    // sound file; set when one could not be written. The sound thread's copy of the sources'
    // sound of the buffer in hand.
    mutable std::mutex m_TracksMutex;
    std::vector<SoundTrack> m_Tracks;  // under m_TracksMutex
    std::atomic<std::size_t> m_TrackCount{0};  // written before capture starts
    std::atomic<CSoundFile*> m_TrackFiles[2] = {nullptr, nullptr};
    std::atomic<std::int32_t> m_TracksFailed{0};
    std::vector<char> m_TrackData[2];
    mutable std::mutex m_NewsMutex;
    std::string m_LostSources;  // descriptions of the sources lost, one a line
    std::string m_ProgramMissing;

    // Sample frames handed back since the start (sound thread), and the stretches of
    // them a pause leaves out, [from, to), the last one open until resumed.
    std::uint64_t m_FramesSeen = 0;
    // Set by the recording thread at the stop: frames from there on are not written.
    std::atomic<std::uint64_t> m_StopFrame{UINT64_MAX};
    // m_FramesSeen as the recording thread may wait on it.
    std::mutex m_HeardMutex;
    std::condition_variable m_SoundCame;
    std::uint64_t m_FramesHeard = 0;  // under m_HeardMutex
    std::atomic<std::int32_t> m_StartReported{0};
    mutable std::mutex m_CutsMutex;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_Cuts;

    // Every buffer handed to a device and not yet freed.
    mutable std::mutex m_BuffersMutex;
    std::vector<std::unique_ptr<SoundBuffer>> m_Buffers;
    std::condition_variable m_Retired;

    // The device's replacement after a loss, and the time of the recording meanwhile.
    mutable std::mutex m_DeviceMutex;
    SteadyMsFn m_SteadyMs;
    bool m_Lost = false;            // the device is gone and not yet replaced
    bool m_EndReconnect = false;    // no more tries to open it again
    bool m_Reconnecting = false;    // the sound thread tries every second
    bool m_ReconnectFailureLogged = false;
    bool m_ClockExtrapolates = false;  // since a loss, ClockMs always tells a time
    std::int64_t m_ClockBaseMs = 0;    // time since the start at which the device's clock began
    std::int64_t m_LastClockMs = 0;    // the last time told, and the steady clock then
    std::uint32_t m_LastClockAt = 0;
    platform::HWAVEIN m_GapDevice = 0;  // its first buffer follows silence up to m_GapToFrame
    std::uint64_t m_GapToFrame = 0;
    std::atomic<std::uint64_t> m_MissingFrames{0};

    // Last: it serves messages about the members above, and goes first.
    std::unique_ptr<platform::MessageThread> m_Sound;
};

}  // namespace audio
