/*
 * Records the settings' sound sources through a wave-in device into a temporary WAVE file, up to
 * two per-source track files and an optional in-memory feed. The recording thread opens the files
 * and the device. The device hands filled buffers to a message thread (m_Sound), where OnWIM_DATA
 * writes their frames past the pause cuts and queues them again. m_FramesSeen counts frames on one
 * timeline on which pauses, gaps and the stop frame are placed. When the sound server is lost, the
 * message thread retries every second and fills the time away with silence once a new device
 * starts. Stopping resets and closes the device, waits for buffers to be retired, then completes
 * the files.
 */
#include "audio/wave_in_capture.h"

#include "audio/sound_formats.h"
#include "audio/sound_sources.h"
#include "audio/temp_wav_path.h"
#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/message_box.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <sys/stat.h>

namespace audio {

using namespace platform;

namespace {

// The log line naming where a recording's sound comes from.
std::string SourcesLine(const SoundSources& sources) {
    using Kind = SoundSources::Kind;
    switch (sources.kind) {
        case Kind::DefaultInput: return "Sound from the default input";
        case Kind::ComputerSound: return "Sound from the computer (the default output's monitor)";
        case Kind::Both: return "Sound from the default input and the computer";
        case Kind::Input: return "Sound from the input " + sources.input;
        case Kind::Program: return "Sound from the program " + sources.program.name;
        case Kind::ProgramAndMicrophone:
            return "Sound from the program " + sources.program.name + " and the default input";
    }
    return "Sound from an unknown choice";
}

}  // namespace

// Delegates to the other constructor, then attaches the job's running flag that OnWIM_DATA reads.
CWaveInCapture::CWaveInCapture(WindowHandle mainWindow, const settings::RecordSettings& settings,
                               const std::atomic<std::int32_t>& running, WaveInApi& waveIn,
                               TempFolderFn tempFolder)
    : CWaveInCapture(mainWindow, settings, waveIn, std::move(tempFolder)) {
    SetJobFlags(running);
}

CWaveInCapture::CWaveInCapture(WindowHandle mainWindow, const settings::RecordSettings& settings,
                               WaveInApi& waveIn, TempFolderFn tempFolder)
    : m_Owner(mainWindow),
      m_Settings(settings),
      m_WaveInApi(waveIn),
      m_TempFolder(tempFolder ? std::move(tempFolder) : TempFolderFn(&GetTempFolder)) {
    SetSteadyClock(nullptr);
    // The device is kept ready from construction only when the settings record sound; the
    // destructor releases it.
    KeepDeviceReady(settings.RecordAudio != 0);
    // Every device is opened with this thread's window, so all buffer handling runs on this one
    // thread.
    m_Sound = std::make_unique<MessageThread>([this](MessageWindow& window) {
        window.On(MM_WIM_DATA, [this](WPARAM w, LPARAM l) { return OnWIM_DATA(w, l); });
    });
}

void CWaveInCapture::SetSteadyClock(SteadyMsFn clock) {
    if (!clock) {
        // The steady clock in milliseconds is truncated to 32 bits. ExtrapolatedMs takes
        // differences as signed 32-bit values, so a wrap does not matter for spans under about 24
        // days.
        clock = [] {
            return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
        };
    }
    std::lock_guard lock(m_DeviceMutex);
    m_SteadyMs = std::move(clock);
}

void CWaveInCapture::KeepDeviceReady(bool ready) {
    // waveInKeepReady is called only when the state changes.
    if (ready == m_KeptReady) return;
    m_KeptReady = ready;
    m_WaveInApi.waveInKeepReady(ready);
}

void CWaveInCapture::SetJobFlags(const std::atomic<std::int32_t>& running) {
    // Release pairs with the acquire load in OnWIM_DATA, which reads through this pointer on the
    // sound thread.
    m_Running.store(&running, std::memory_order_release);
}

CWaveInCapture::~CWaveInCapture() {
    // The sound thread may wait for an error box on this thread: it gets its answer at once.
    const bool dismissed = DismissWorkerBoxes();
    EndReconnecting();
    // What the devices hand back from now on finds no thread and is dropped.
    m_Sound.reset();
    if (!dismissed) AllowWorkerBoxes();
    // Runs after the sound thread has ended, so no buffer is in hand. Devices left open by a
    // failed stop are reset and closed here, and the sound file is completed last, once nothing
    // can write to it.
    CloseLeftDevices();
    KeepDeviceReady(false);
    ReleaseSoundFile();
}

void CWaveInCapture::FeedTo(std::shared_ptr<media::PcmFeed> feed) { *m_Feed.Lock() = std::move(feed); }

// Per-recording state is reset before any file exists. m_StopFrame at UINT64_MAX means no stop
// frame yet, so WriteUncut limits nothing.
void CWaveInCapture::OpenSoundFile() {
    m_WaveIn = 0;
    const WAVEFORMATEX format = CaptureFormatOf(m_Settings);
    *m_Format.Lock() = format;
    m_Sources = SoundSourcesOf(m_Settings);
    {
        std::lock_guard lock(m_NewsMutex);
        m_LostSources.clear();
        m_ProgramMissing.clear();
    }
    m_SamplesPerBuffer = kSamplesPerBuffer;
    m_Stopping = 0;
    m_FramesSeen = 0;
    m_StopFrame = UINT64_MAX;
    {
        std::lock_guard lock(m_HeardMutex);
        m_FramesHeard = 0;
    }
    m_StartReported = 0;
    m_SoundFileFailed = 0;
    {
        std::lock_guard lock(m_CutsMutex);
        m_Cuts.clear();
    }
    // A file left open by a previous recording is completed before a new path is made.
    ReleaseSoundFile();
    // The tracks' names do not depend on where their files go.
    std::vector<std::string> trackNames;
    // The names come from a fixed path, so the feed learns them even when no file can be made.
    // m_TrackCount is 0 or 2.
    for (const SoundTrack& track : SourceTracksOf(m_Sources, "temp.wav")) trackNames.push_back(track.name);
    m_TrackCount = trackNames.size();
    {
        std::lock_guard lock(m_TracksMutex);
        m_Tracks.clear();
    }
    m_TracksFailed = 0;
    // The feed begins before the file is made, so it has its format even when making the file
    // fails.
    if (auto feed = m_Feed.Copy())
        feed->Begin({format.nChannels, static_cast<int>(format.nSamplesPerSec), format.wBitsPerSample},
                    std::move(trackNames));
    if (!MakeTempWavPath(m_TempFolder(), m_TempWavPath)) {
        // No name is kept: the finishing stage must not take a file that is not ours.
        m_TempWavPath.clear();
        WriteLogLine("MakeTempWavPath Error!");
        MessageBox(m_Owner, GetText("MsgBox", "UnableCreateFile"), "", MB_OK);
        return;
    }
    auto* file = new (std::nothrow) CSoundFile(m_TempWavPath, format);
    // Published even when it failed to open. A write into it then counts as failed, and
    // ReleaseSoundFile deletes it.
    m_SoundFile = file;
    if (!file || file->GetMode() != CSoundFile::Writing) {
        MessageBox(m_Owner, GetText("MsgBox", "UnableCreateFile"), "", MB_OK);
        return;
    }
    // Track files are made only once the mix file is writing.
    OpenTrackFiles();
}

void CWaveInCapture::OpenTrackFiles() {
    std::vector<SoundTrack> tracks = SourceTracksOf(m_Sources, m_TempWavPath);
    const WAVEFORMATEX format = CaptureFormat();
    for (std::size_t i = 0; i < tracks.size() && i < 2; ++i) {
        // A file of that name is not ours to replace.
        struct stat st {};
        // Any existing entry of that name, a file or a folder, stops the tracks instead of being
        // overwritten.
        if (::stat(tracks[i].path.c_str(), &st) == 0) {
            WriteLogLine("The track of " + tracks[i].name + " cannot be made: " + tracks[i].path +
                         " exists; the recording keeps its mix alone");
            m_TracksFailed = 1;
            ReleaseTrackFiles();
            return;
        }
        auto* file = new (std::nothrow) CSoundFile(tracks[i].path, format);
        // Stored before the check, so that ReleaseTrackFiles deletes a file object that failed
        // too.
        m_TrackFiles[i] = file;
        if (file && file->GetMode() == CSoundFile::Writing) continue;
        WriteLogLine("The track of " + tracks[i].name + " could not be made: the recording keeps its mix alone");
        m_TracksFailed = 1;
        ReleaseTrackFiles();
        return;
    }
    // m_Tracks is filled only when both track files opened, so SoundTracks lists none otherwise.
    std::lock_guard lock(m_TracksMutex);
    m_Tracks = std::move(tracks);
}

void CWaveInCapture::ReleaseTrackFiles() {
    std::vector<std::string> made;
    // The files are kept only when no track failed and each closed complete. Otherwise every file
    // made is removed and the list cleared, so a recording never keeps one track without the
    // other.
    bool complete = m_TracksFailed == 0;
    for (std::atomic<CSoundFile*>& slot : m_TrackFiles) {
        // exchange empties each slot as it takes its file, so a file is closed and deleted once.
        CSoundFile* file = slot.exchange(nullptr);
        if (!file) continue;
        if (file->GetMode() == CSoundFile::Writing) {
            if (!file->Close()) complete = false;
            made.push_back(file->FileName());
        }
        delete file;
    }
    if (complete) return;
    m_TracksFailed = 1;
    for (const std::string& path : made) std::remove(path.c_str());
    std::lock_guard lock(m_TracksMutex);
    m_Tracks.clear();
}

std::vector<SoundTrack> CWaveInCapture::SoundTracks() const {
    std::lock_guard lock(m_TracksMutex);
    return m_Tracks;
}

void CWaveInCapture::AddInputBufferToQueue(HWAVEIN device, bool report) {
    auto buffer = std::unique_ptr<SoundBuffer>(new (std::nothrow) SoundBuffer);
    if (!buffer) {
        WriteLogLine("Error in AddInputBufferToQueue(): no memory for a sound buffer");
        return;
    }
    CBuffer data(CaptureFormat().nBlockAlign * m_SamplesPerBuffer);
    buffer->data.reset(static_cast<char*>(data.ptr));
    buffer->device = device;
    WAVEHDR* header = &buffer->header;
    header->lpData = buffer->data.get();
    header->dwBufferLength = data.ByteLen;
    {
        // Listed before the device has it: it may come back at once, on the sound thread.
        std::lock_guard lock(m_BuffersMutex);
        m_Buffers.push_back(std::move(buffer));
    }

    MMRESULT result = m_WaveInApi.waveInPrepareHeader(device, header, sizeof(WAVEHDR));
    // The context tells whether preparing or adding failed. A header that was prepared but not
    // added is unprepared before its buffer is retired.
    const char* context = "in AddInputBufferToQueue()";
    if (result == MMSYSERR_NOERROR) {
        result = m_WaveInApi.waveInAddBuffer(device, header, sizeof(WAVEHDR));
        context = "Error in AddInputBufferToQueue()";
        if (result != MMSYSERR_NOERROR) m_WaveInApi.waveInUnprepareHeader(device, header, sizeof(WAVEHDR));
    }
    if (result != MMSYSERR_NOERROR) {
        // During a reconnect report is false, and errors are only logged.
        if (report) {
            ReportWaveInError(result, context);
        } else {
            WriteLogLine(std::string(context) + ": wave-in error " + std::to_string(result));
        }
        RetireBuffer(header);
    }
}

int CWaveInCapture::Start() {
    HWAVEIN device = 0;
    const WAVEFORMATEX format = CaptureFormat();
    // The device posts its filled buffers to the sound thread's window.
    MMRESULT result = m_WaveInApi.waveInOpenSources(&device, m_Sources, &format, m_Sound->Handle(), CALLBACK_WINDOW);
    if (result != MMSYSERR_NOERROR) {
        WriteLogLine("Error in waveInOpen()");
        ReportWaveInError(result, "Error in StartAudioRecording()");
        return 0;
    }
    WriteLogLine(SourcesLine(m_Sources));
    {
        // Device and clock state change together under the lock that ClockMs, OnDeviceLost and the
        // reconnect take.
        std::lock_guard lock(m_DeviceMutex);
        m_WaveIn = device;
        m_Lost = m_EndReconnect = m_ClockExtrapolates = false;
        m_ClockBaseMs = m_LastClockMs = 0;
        m_LastClockAt = m_SteadyMs();
        m_GapDevice = 0;
        m_MissingFrames = 0;
    }
    // Buffers are queued before the start, so the device has room from its first frames.
    for (int i = 0; i < kBufferCount; ++i) AddInputBufferToQueue(device);
    result = m_WaveInApi.waveInStart(device);
    // A failed start leaves the device open as m_WaveIn, for the stop or the destructor to reset
    // and close.
    if (result != MMSYSERR_NOERROR) {
        WriteLogLine("Error in StartAudioRecording()");
        ReportWaveInError(result, "Error in StartAudioRecording()");
        return 0;
    }
    return 1;
}

LRESULT CWaveInCapture::OnWIM_DATA(WPARAM wParam, LPARAM lParam) {
    auto device = static_cast<HWAVEIN>(wParam);
    auto* header = reinterpret_cast<WAVEHDR*>(lParam);
    // Only a buffer of ours from that same device is handled. TakeInHand marks it so that
    // FreeBuffersOf on another thread leaves it alone meanwhile.
    if (!TakeInHand(device, header)) return 0;
    MMRESULT result = m_WaveInApi.waveInUnprepareHeader(device, header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        // A buffer that a completed stop handed back belongs to us alone once the device is
        // closed; any other buffer that cannot be unprepared may still be the device's, and is
        // freed once the device is closed.
        if (device != 0 && device == m_ClosedDevice.load()) {
            RetireBuffer(header);
            return 0;
        }
        PutDown(header);
        ReportWaveInError(result, "in OnWIM_DATA()");
        return 0;
    }
    // News is taken with each buffer, so lost sources are logged as they happen.
    TakeSourceNews(device);
    // Each buffer's share of the sources' own sound is taken whether it is written or not.
    const bool withTracks =
        m_TrackCount > 0 &&
        m_WaveInApi.waveInTakeSourceTracks(device, header->dwBytesRecorded, m_TrackData) == MMSYSERR_NOERROR;
    const std::atomic<std::int32_t>* running = m_Running.load(std::memory_order_acquire);
    // Once the job stops running, sound from before the stop instant still comes in (see
    // StopAudioRecording).
    if (running && !m_Stopping && (running->load() || m_FramesSeen < m_StopFrame.load())) {
        ReportStart(device);
        bool gap = false;
        std::uint64_t gapTo = 0;
        {
            std::lock_guard lock(m_DeviceMutex);
            // The first buffer from a device that replaced a lost one fills the time away before
            // its own sound.
            if (device != 0 && device == m_GapDevice) {
                gap = true;
                gapTo = m_GapToFrame;
                m_GapDevice = 0;
            }
        }
        if (gap) {
            FillGapTo(gapTo, false);
            // The new device's own silence at its head is sound missing as well.
            WaveInStartInfo info;
            const std::uint32_t align = std::max<std::uint32_t>(1, CaptureFormat().nBlockAlign);
            if (m_WaveInApi.waveInGetStartInfo(device, &info) == MMSYSERR_NOERROR && info.known)
                m_MissingFrames += info.silenceBytes / align;
        }
        WriteUncut(*header, withTracks ? m_TrackData : nullptr);
        {
            std::lock_guard lock(m_HeardMutex);
            // Published under the lock for WaitForSoundUpTo on the recording thread.
            m_FramesHeard = m_FramesSeen;
        }
        m_SoundCame.notify_all();
        // Checked again because a failed write in WriteUncut sets m_Stopping; that buffer is then
        // retired instead of queued.
        if (!m_Stopping) {
            result = m_WaveInApi.waveInPrepareHeader(device, header, sizeof(WAVEHDR));
            if (result == MMSYSERR_NOERROR) {
                // Put down first: the device may hand it back before waveInAddBuffer returns.
                PutDown(header);
                result = m_WaveInApi.waveInAddBuffer(device, header, sizeof(WAVEHDR));
                if (result == MMSYSERR_NOERROR) return 0;
                // Not queued: nothing but this thread has it, and only this thread retires it.
                if (!TakeInHand(device, header)) return 0;
            }
            m_WaveInApi.waveInUnprepareHeader(device, header, sizeof(WAVEHDR));
            // No driver means the sound server is gone, so the buffer is retired and reconnecting
            // begins. Other errors are shown.
            if (result == MMSYSERR_NODRIVER) {
                RetireBuffer(header);
                OnDeviceLost(device);
                return 0;
            }
            ReportWaveInError(result, "in OnWIM_DATA()");
        }
    }
    RetireBuffer(header);
    return 0;
}

std::uint64_t CWaveInCapture::FramesAt(std::uint32_t ms) const {
    // Rounded to the nearest frame: 1234 ms at 44100 Hz gives (54419400 + 500) / 1000 = 54419
    // frames.
    return (std::uint64_t{ms} * CaptureFormat().nSamplesPerSec + 500) / 1000;
}

void CWaveInCapture::PauseAt(std::uint32_t msSinceStart) {
    std::lock_guard lock(m_CutsMutex);
    // The cut stays open, ending at UINT64_MAX, until ResumeAt closes it.
    m_Cuts.emplace_back(FramesAt(msSinceStart), UINT64_MAX);
}

void CWaveInCapture::ResumeAt(std::uint32_t msSinceStart) {
    std::lock_guard lock(m_CutsMutex);
    // Only an open cut is closed, and never before it began, so a resume at or before the pause
    // gives an empty cut.
    if (!m_Cuts.empty() && m_Cuts.back().second == UINT64_MAX)
        m_Cuts.back().second = std::max(m_Cuts.back().first, FramesAt(msSinceStart));
}

bool CWaveInCapture::ClockMs(std::uint32_t* msSinceStart) {
    std::lock_guard lock(m_DeviceMutex);
    std::int64_t us = 0;
    // A device's clock counts from its own start, so m_ClockBaseMs adds where the timeline stood
    // when a replacement began. Negative device times count as 0.
    if (!m_Lost && m_WaveIn != 0 && m_WaveInApi.waveInGetClock(m_WaveIn, &us) == MMSYSERR_NOERROR) {
        m_LastClockMs = m_ClockBaseMs + std::max<std::int64_t>(us, 0) / 1000;
        m_LastClockAt = m_SteadyMs();
        *msSinceStart = static_cast<std::uint32_t>(m_LastClockMs);
        return true;
    }
    // Without a device clock the time is extrapolated only after a loss; before any loss the
    // answer is false.
    if (!m_ClockExtrapolates) return false;
    *msSinceStart = static_cast<std::uint32_t>(ExtrapolatedMs());
    return true;
}

std::int64_t CWaveInCapture::ExtrapolatedMs() const {
    // The steady-clock difference is read as a signed 32-bit value, so a wrap of the 32-bit clock
    // still gives a small positive step.
    return m_LastClockMs + static_cast<std::int32_t>(m_SteadyMs() - m_LastClockAt);
}

void CWaveInCapture::OnDeviceLost(HWAVEIN device) {
    {
        std::lock_guard lock(m_DeviceMutex);
        // Only the first loss of the current device counts. Losses during a stop, after
        // reconnecting has ended, or from an old device are ignored.
        if (m_Lost || m_Stopping || m_EndReconnect || device != m_WaveIn) return;
        m_Lost = true;
        m_ClockExtrapolates = true;
        m_ReconnectFailureLogged = false;
        WriteLogLine("The sound server was lost: the video goes on, reconnecting every second");
        // The timer started at the first loss keeps running after a reconnect, since TryReconnect
        // does nothing while not lost. A later loss therefore only sets m_Lost.
        if (m_Reconnecting) return;
        m_Reconnecting = true;
    }
    // On this thread: the tries cannot overlap the buffers' handling.
    m_Sound->Every(kReconnectEveryMs, [this] { TryReconnect(); });
}

void CWaveInCapture::TryReconnect() {
    std::unique_lock lock(m_DeviceMutex);
    if (m_EndReconnect || m_Stopping || !m_Lost) return;
    if (BuffersWith(m_WaveIn) != 0) return;  // the lost device has not handed back everything yet
    // The open may take a while, so the lock is released for it and the state is checked again
    // afterwards.
    lock.unlock();
    HWAVEIN fresh = 0;
    const WAVEFORMATEX format = CaptureFormat();
    MMRESULT result = m_WaveInApi.waveInOpenSources(&fresh, m_Sources, &format, m_Sound->Handle(), CALLBACK_WINDOW);
    lock.lock();
    if (result != MMSYSERR_NOERROR) {
        if (!m_ReconnectFailureLogged) WriteLogLine("The sound server is not back yet: trying again every second");
        m_ReconnectFailureLogged = true;
        return;
    }
    // A stop, or the end of reconnecting, that came during the open wins: the fresh device is
    // closed unused.
    if (m_EndReconnect || m_Stopping) {
        m_WaveInApi.waveInClose(fresh);
        return;
    }
    Resume(fresh);
    m_ReconnectFailureLogged = false;
}

void CWaveInCapture::Resume(HWAVEIN fresh) {
    const HWAVEIN old = m_WaveIn;
    // The old device is reset and closed. Only if it closes are its remaining buffers freed, and
    // m_ClosedDevice lets OnWIM_DATA retire its late buffers.
    m_WaveInApi.waveInReset(old);
    if (m_WaveInApi.waveInClose(old) == MMSYSERR_NOERROR) {
        m_ClosedDevice = old;
        FreeBuffersOf(old);
    }
    // The fresh device's clock starts at 0, so the base becomes the extrapolated time now. Lost at
    // 10000 ms and back 3000 ms later gives a base of 13000, and the gap is filled to
    // FramesAt(13000).
    const std::int64_t at = ExtrapolatedMs();
    m_ClockBaseMs = m_LastClockMs = at;
    m_LastClockAt = m_SteadyMs();
    m_WaveIn = fresh;
    m_GapDevice = fresh;
    m_GapToFrame = FramesAt(static_cast<std::uint32_t>(std::max<std::int64_t>(at, 0)));
    m_Lost = false;
    // report is false, so queueing errors are only logged.
    for (int i = 0; i < kBufferCount; ++i) AddInputBufferToQueue(fresh, false);
    const MMRESULT result = m_WaveInApi.waveInStart(fresh);
    if (result == MMSYSERR_NOERROR) {
        WriteLogLine("The sound server is back: sound goes on after silence for the time it was away");
        return;
    }
    // Gone again at once: the buffers it took come back and the next try follows in a second.
    m_Lost = true;
    WriteLogLine("waveInStart after reconnecting: wave-in error " + std::to_string(result));
}

void CWaveInCapture::EndReconnecting() {
    bool reconnecting = false;
    {
        std::lock_guard lock(m_DeviceMutex);
        // Set first, so that any try starting from now on returns at once; only the caller that
        // found the timer running stops it.
        m_EndReconnect = true;
        reconnecting = std::exchange(m_Reconnecting, false);
    }
    // Returns after a try in progress.
    if (reconnecting && m_Sound) m_Sound->Every(0, nullptr);
}

void CWaveInCapture::StopAudioRecording() {
    EndReconnecting();
    // Sound that has not come back by the stop is silence up to it, as a gap would have been.
    bool fill = false;
    std::uint64_t fillTo = 0;
    {
        std::lock_guard lock(m_DeviceMutex);
        // A loss not yet repaired, or a replacement whose first buffer has not come, is filled
        // with silence up to the extrapolated stop time.
        fill = m_Lost || m_GapDevice != 0;
        fillTo = FramesAt(static_cast<std::uint32_t>(std::max<std::int64_t>(ExtrapolatedMs(), 0)));
        m_GapDevice = 0;
    }
    // A running device: the stop instant by its clock; what it captured before that is written.
    std::uint32_t stopMs = 0;
    bool cameUpToStop = true;
    // The stop frame comes from the device clock, and the wait lets buffers holding earlier frames
    // arrive: a stop at 2000 ms at 48000 Hz waits for frame 96000.
    if (!fill && ClockMs(&stopMs)) {
        m_StopFrame = FramesAt(stopMs);
        cameUpToStop = WaitForSoundUpTo(m_StopFrame);
    }
    StopCapture(true);
    // Once every buffer is retired the sound thread writes no more: the file is this thread's.
    if (QueuedBuffers() != 0) return;
    if (fill) {
        FillGapTo(fillTo, true);
    } else if (!cameUpToStop && m_FramesSeen < m_StopFrame) {
        const std::uint64_t written = WriteFrames(nullptr, m_StopFrame - m_FramesSeen, true);
        m_MissingFrames += written;
        const std::uint32_t rate = std::max<std::uint32_t>(1, CaptureFormat().nSamplesPerSec);
        WriteLogLine("The sound up to the stop did not come: silence fills its last " +
                     std::to_string(written * 1000 / rate) + " ms");
    }
}

bool CWaveInCapture::WaitForSoundUpTo(std::uint64_t frame) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point longest = Clock::now() + std::chrono::milliseconds(kStopLongestMs);
    std::unique_lock lock(m_HeardMutex);
    // Each wait lasts at most kStopQuietMs past the last progress, and never past kStopLongestMs
    // from the start. A quiet spell with no new frames, or a stop beginning, ends it.
    while (m_FramesHeard < frame && !m_Stopping) {
        const std::uint64_t before = m_FramesHeard;
        const Clock::time_point until = std::min(longest, Clock::now() + std::chrono::milliseconds(kStopQuietMs));
        if (!m_SoundCame.wait_until(lock, until, [&] { return m_FramesHeard != before || m_Stopping; }))
            break;
    }
    return m_FramesHeard >= frame;
}

std::uint32_t CWaveInCapture::MissingMs() const {
    const std::uint32_t rate = std::max<std::uint32_t>(1, CaptureFormat().nSamplesPerSec);
    // Rounded down: 22050 missing frames at 44100 Hz are 500 ms.
    return static_cast<std::uint32_t>(m_MissingFrames.load() * 1000 / rate);
}

void CWaveInCapture::FillGapTo(std::uint64_t frame, bool evenWhenStopping) {
    // Nothing is filled when the timeline already reaches the target.
    if (frame <= m_FramesSeen) return;
    const std::uint64_t written = WriteFrames(nullptr, frame - m_FramesSeen, evenWhenStopping);
    m_MissingFrames += written;
    const std::uint32_t rate = std::max<std::uint32_t>(1, CaptureFormat().nSamplesPerSec);
    WriteLogLine("Sound was missing for " + std::to_string(written * 1000 / rate) +
                 " ms: silence fills the time the sound server was away");
}

void CWaveInCapture::WriteUncut(const WAVEHDR& header, const std::vector<char>* tracks) {
    // Only what was recorded: a buffer handed back early holds less than its length.
    const std::uint32_t align = std::max<std::uint32_t>(1, CaptureFormat().nBlockAlign);
    const std::uint64_t stop = m_StopFrame.load();
    // Only whole frames of what was recorded are written, and none past the stop frame. 4100
    // recorded bytes at 4 bytes per frame, with 500 frames left to the stop, write 500.
    const std::uint64_t frames = std::min<std::uint64_t>(header.dwBytesRecorded / align,
                                                         stop > m_FramesSeen ? stop - m_FramesSeen : 0);
    WriteFrames(header.lpData, frames, false, tracks);
}

std::uint64_t CWaveInCapture::WriteFrames(const char* data, std::uint64_t count, bool evenWhenStopping,
                                          const std::vector<char>* tracks) {
    const std::uint32_t align = std::max<std::uint32_t>(1, CaptureFormat().nBlockAlign);
    const std::uint64_t first = m_FramesSeen;
    const std::uint64_t end = first + count;
    // The timeline advances by the full count, cut frames included, so pauses keep their place in
    // it.
    m_FramesSeen = end;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> kept;
    {
        std::lock_guard lock(m_CutsMutex);
        std::uint64_t at = first;
        // The cuts are walked in the order they were made, and the parts of [first, end) outside
        // them are kept. Frames 0-1000 with a cut 200-300 keep 0-200 and 300-1000.
        for (const auto& [from, to] : m_Cuts) {
            if (to <= at || from >= end) continue;
            if (from > at) kept.emplace_back(at, from);
            at = std::max(at, to);
        }
        if (at < end) kept.emplace_back(at, end);
    }
    std::uint64_t written = 0;
    std::vector<char> silence;
    // 8-bit PCM is unsigned, so its silence is 0x80; wider samples use 0.
    const char silent = static_cast<char>(CaptureFormat().wBitsPerSample == 8 ? 0x80 : 0);
    for (const auto& [from, to] : kept) {
        if (data) {
            const std::size_t offset = (from - first) * align;
            const auto bytes = static_cast<std::uint32_t>((to - from) * align);
            bool given = tracks != nullptr;
            // Track data is used only when each track holds every byte of this range. Otherwise
            // the tracks get silence of the same length.
            for (std::size_t i = 0; given && i < m_TrackCount && i < 2; ++i)
                given = tracks[i].size() >= offset + bytes;
            if (!given && m_TrackCount > 0) silence.assign(bytes, silent);
            const char* own[2] = {nullptr, nullptr};
            for (std::size_t i = 0; i < m_TrackCount && i < 2; ++i)
                own[i] = given ? tracks[i].data() + offset : silence.data();
            WriteSoundBuffer(CBuffer(const_cast<char*>(data) + offset, bytes), own);
        } else {
            // Silence goes out in chunks of at most 8192 frames, so a long gap needs no large
            // buffer. The loop ends as soon as the file is released.
            constexpr std::uint64_t kChunkFrames = 8192;
            silence.assign(std::min(to - from, kChunkFrames) * align, silent);
            const char* own[2] = {silence.data(), silence.data()};
            for (std::uint64_t at = from; at < to && m_SoundFile.load();) {
                const std::uint64_t n = std::min(to - at, kChunkFrames);
                WriteSoundBuffer(CBuffer(silence.data(), static_cast<std::uint32_t>(n * align)), own);
                at += n;
            }
        }
        if (m_Stopping && !evenWhenStopping) return written;  // a failed write has stopped capture
        // Only kept frames are counted, so cut frames never count as missing.
        written += to - from;
    }
    return written;
}

void CWaveInCapture::ReportStart(HWAVEIN device) {
    // Only the first buffer of a recording reports.
    if (m_StartReported.exchange(1)) return;
    WaveInStartInfo info;
    if (m_WaveInApi.waveInGetStartInfo(device, &info) != MMSYSERR_NOERROR || !info.known) return;
    const std::uint32_t bytesPerSecond = std::max<std::uint32_t>(1, CaptureFormat().nAvgBytesPerSec);
    // 17640 silence bytes at 176400 bytes per second are 100 ms.
    const std::uint64_t ms = std::uint64_t{info.silenceBytes} * 1000 / bytesPerSecond;
    if (ms == 0) return;
    WriteLogLine("Sound starts with " + std::to_string(ms) +
                 " ms of silence: the sound server captured nothing for them");
}

void CWaveInCapture::TakeSourceNews(HWAVEIN device) {
    WaveInSourceNews news;
    if (device == 0 || m_WaveInApi.waveInTakeSourceNews(device, &news) != MMSYSERR_NOERROR) return;
    for (const std::string& line : news.logLines) WriteLogLine(line.c_str());
    std::lock_guard lock(m_NewsMutex);
    if (!news.programMissing.empty()) m_ProgramMissing = news.programMissing;
    if (news.lostSources.empty()) return;
    // A device opened again after the server came back starts a list of its own.
    for (std::size_t at = 0; at <= news.lostSources.size();) {
        std::size_t end = news.lostSources.find(", ", at);
        if (end == std::string::npos) end = news.lostSources.size();
        const std::string name = news.lostSources.substr(at, end - at);
        // Wrapping both sides in newlines matches whole names only, so "Mic" is not found inside
        // "Mic 2".
        if (!name.empty() && ("\n" + m_LostSources + "\n").find("\n" + name + "\n") == std::string::npos)
            m_LostSources += (m_LostSources.empty() ? "" : "\n") + name;
        at = end + 2;
    }
}

std::string CWaveInCapture::ProgramMissing() const {
    std::lock_guard lock(m_NewsMutex);
    return m_ProgramMissing;
}

std::string CWaveInCapture::LostSources() const {
    std::lock_guard lock(m_NewsMutex);
    std::string joined = m_LostSources;
    // The stored lines are joined with ", " for the reader.
    for (std::size_t at; (at = joined.find('\n')) != std::string::npos;) joined.replace(at, 1, ", ");
    return joined;
}

void CWaveInCapture::RetireBuffer(WAVEHDR* header) {
    std::unique_ptr<SoundBuffer> retired;  // freed outside the lock
    {
        std::lock_guard lock(m_BuffersMutex);
        auto it = std::find_if(m_Buffers.begin(), m_Buffers.end(),
                               [header](const auto& b) { return &b->header == header; });
        // A header not in the list was already retired or freed, so nothing happens.
        if (it == m_Buffers.end()) return;
        retired = std::move(*it);
        m_Buffers.erase(it);
    }
    // Wakes WaitUntilRetired during a stop.
    m_Retired.notify_all();
}

bool CWaveInCapture::TakeInHand(HWAVEIN device, WAVEHDR* header) {
    std::lock_guard lock(m_BuffersMutex);
    for (const auto& b : m_Buffers) {
        if (&b->header != header || b->device != device) continue;
        b->inHand = true;
        return true;
    }
    return false;
}

void CWaveInCapture::PutDown(WAVEHDR* header) {
    std::lock_guard lock(m_BuffersMutex);
    for (const auto& b : m_Buffers)
        if (&b->header == header) b->inHand = false;
}

void CWaveInCapture::FreeBuffersOf(HWAVEIN device) {
    std::vector<std::unique_ptr<SoundBuffer>> freed;  // freed outside the lock
    {
        std::lock_guard lock(m_BuffersMutex);
        for (auto& b : m_Buffers)
            if (b->device == device && !b->inHand) freed.push_back(std::move(b));
        std::erase(m_Buffers, nullptr);
    }
    if (!freed.empty()) m_Retired.notify_all();
}

void CWaveInCapture::CloseLeftDevices() {
    std::vector<HWAVEIN> devices;
    // The current device is included unless a stop or reconnect closed it. Every device that still
    // has a listed buffer is added once.
    if (m_WaveIn != 0 && m_WaveIn != m_ClosedDevice.load()) devices.push_back(m_WaveIn);
    {
        std::lock_guard lock(m_BuffersMutex);
        for (const auto& b : m_Buffers) {
            b->inHand = false;  // the sound thread has ended
            if (std::find(devices.begin(), devices.end(), b->device) == devices.end())
                devices.push_back(b->device);
        }
    }
    for (const HWAVEIN device : devices) {
        // A stop that failed left the device open, maybe with our buffers: they stay valid while
        // it may write into them. Messages its reset posts find them gone and are ignored.
        m_WaveInApi.waveInReset(device);
        const MMRESULT result = m_WaveInApi.waveInClose(device);
        if (result == MMSYSERR_NOERROR || result == MMSYSERR_INVALHANDLE) {
            FreeBuffersOf(device);
            continue;
        }
        std::lock_guard lock(m_BuffersMutex);
        for (auto& b : m_Buffers) {
            if (b->device != device) continue;
            // The list forgets the buffer without freeing it, with one log line per buffer.
            static_cast<void>(b.release());
            WriteLogLine("A sound buffer is left with a device that could not be closed: wave-in error " +
                         std::to_string(result));
        }
        std::erase(m_Buffers, nullptr);
    }
}

void CWaveInCapture::WriteSoundBuffer(const CBuffer& view, const char* const* tracks) {
    // The in-use count lets ReleaseSoundFile wait for a write that loaded the pointer before the
    // exchange.
    ++m_SoundFileInUse;
    CSoundFile* file = m_SoundFile.load();
    bool written = true;
    // With no file nothing is written and the call counts as written. Tracks and feed are skipped,
    // but capture goes on.
    if (file) {
        written = file->GetMode() == CSoundFile::Writing &&
                  mmioWrite(file->Handle(), static_cast<const char*>(view.ptr),
                            static_cast<long>(view.ByteLen)) == static_cast<long>(view.ByteLen);
    }
    if (!written && file) file->MarkIncomplete();
    if (written && file) {
        WriteTracks(tracks, view.ByteLen);
        // The feed receives only what also reached the file, the mix first and then each track.
        if (auto feed = m_Feed.Copy()) {
            feed->Append(view.ptr, view.ByteLen);
            for (std::size_t i = 0; i < m_TrackCount && i < 2; ++i) feed->AppendTrack(i, tracks[i], view.ByteLen);
        }
    }
    --m_SoundFileInUse;
    m_SoundFileInUse.notify_all();
    if (written) return;

    // On this thread the buffers handed back can only be retired after we return.
    StopCapture(false);
    ReleaseSoundFile();
    // Shown after the file is released, so its completion does not wait on the box.
    ShowNotice(m_Owner, GetText("MsgBox", "WritingSoundFileError"), "Note", MB_ICONWARNING);
}

void CWaveInCapture::WriteTracks(const char* const* tracks, std::uint32_t bytes) {
    // Once a track has failed no track is written again; ReleaseTrackFiles then removes them.
    if (m_TracksFailed) return;
    for (std::size_t i = 0; i < m_TrackCount && i < 2; ++i) {
        CSoundFile* file = m_TrackFiles[i].load();
        if (!file) continue;
        if (file->GetMode() == CSoundFile::Writing &&
            mmioWrite(file->Handle(), tracks[i], static_cast<long>(bytes)) == static_cast<long>(bytes))
            continue;
        file->MarkIncomplete();
        m_TracksFailed = 1;
        WriteLogLine("A source's track could not be written: the recording keeps its mix alone");
        return;
    }
}

void CWaveInCapture::StopCapture(bool waitForBuffers) {
    // One stop sequence per recording: a failed write may run it on the user-interface thread
    // while the recording thread reaches its own stop.
    if (m_Stopping.exchange(1)) return;
    HWAVEIN device = 0;
    {
        // A replacement of a lost device is either complete or no longer begun.
        std::lock_guard lock(m_DeviceMutex);
        device = m_WaveIn;
    }
    // The reset hands every queued buffer back to the sound thread, which retires them because
    // m_Stopping is set. A failed reset leaves the device open for the destructor.
    MMRESULT result = m_WaveInApi.waveInReset(device);
    if (result != MMSYSERR_NOERROR) {
        ReportWaveInError(result, "in Stop()");
        return;
    }
    // The sound thread retires the buffers handed back by the reset meanwhile.
    if (waitForBuffers && !WaitUntilRetired(device)) {
        // A buffer the sound thread was handling while Running was still set may have gone back into
        // the device queue just after the reset: hand it back too.
        m_WaveInApi.waveInReset(device);
        WaitUntilRetired(device);
    }
    result = m_WaveInApi.waveInStop(device);
    if (result != MMSYSERR_NOERROR)
        ReportWaveInError(result, "Error in StopAudioRecording() (WaveinStop)");
    TakeSourceNews(device);
    result = m_WaveInApi.waveInClose(device);
    // Counted before freeing: buffers still listed at the close are the ones noticed as left in
    // the queue.
    const bool stillInQueue = BuffersWith(device) != 0;
    if (result != MMSYSERR_NOERROR) {
        ReportWaveInError(result, "Error in StopAudioRecording() (WaveinClose)");
    } else {
        m_ClosedDevice = device;
        // m_ClosedDevice lets OnWIM_DATA retire late buffers of this device whose unprepare fails.
        FreeBuffersOf(device);
    }
    if (waitForBuffers && stillInQueue)
        ShowNotice(m_Owner, "Audio buffers still in queue!", "note", MB_OK);
}

std::int32_t CWaveInCapture::QueuedBuffers() const {
    std::lock_guard lock(m_BuffersMutex);
    return static_cast<std::int32_t>(m_Buffers.size());
}

std::int32_t CWaveInCapture::BuffersWith(HWAVEIN device) {
    std::lock_guard lock(m_BuffersMutex);
    return static_cast<std::int32_t>(
        std::count_if(m_Buffers.begin(), m_Buffers.end(), [device](const auto& b) { return b->device == device; }));
}

bool CWaveInCapture::WaitUntilRetired(HWAVEIN device) {
    std::unique_lock lock(m_BuffersMutex);
    // Waits at most kStopWaitMs for all of this device's buffers to be retired; false when some
    // are still listed.
    return m_Retired.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [this, device] {
        return std::none_of(m_Buffers.begin(), m_Buffers.end(), [device](const auto& b) { return b->device == device; });
    });
}

void CWaveInCapture::ReportWaveInError(MMRESULT code, const char* context) {
    char text[300] = {};
    // The notice is the device's text for the code, followed by where it happened.
    m_WaveInApi.waveInGetErrorTextA(code, text, sizeof text);
    ShowNotice(m_Owner, std::string(text) + " " + context, "Wave in Error", MB_ICONWARNING);
}

void CWaveInCapture::ReleaseSoundFile() {
    CSoundFile* file = m_SoundFile.exchange(nullptr);
    if (!file) return;
    // A write that loaded the pointer before the exchange finishes first.
    for (std::int32_t n = m_SoundFileInUse.load(); n != 0; n = m_SoundFileInUse.load())
        m_SoundFileInUse.wait(n);
    // Track files are released while the mix is still open; incomplete ones are removed.
    ReleaseTrackFiles();
    // A file that could not be created has been reported already; one made and not completed
    // makes the recording an interrupted one.
    if (file->GetMode() == CSoundFile::Writing && !file->Close()) m_SoundFileFailed = 1;
    delete file;
}

}  // namespace audio
