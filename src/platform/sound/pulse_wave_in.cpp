// Wave-in over the sound server: one record stream per source of an open device (the default
// source unless another is chosen; two mixed by a SourceMixer), read on the device's own thread
// (a threaded main loop). Each stream places the start for itself. The stream runs from the open on; until the
// start only its most recent half second is kept. A start asks the server for the stream's timing
// and places the instant of the start in the delivered sound: what was captured before it is left
// out, and time the server never delivered (a monitor source hands a new stream nothing of what
// its sink had already rendered ahead) becomes silence at the head, so that the sound keeps in
// step with the start. The stream's client-side queue holds several seconds, so data waits there
// whenever capture runs and no buffer is queued.
#include "platform/core/messages.h"
#include "platform/sound/pulse_program_capture.h"
#include "platform/sound/pulse_server_connection.h"
#include "platform/sound/record_stream.h"
#include "platform/sound/source_mixer.h"
#include "platform/sound/wave_in.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

constexpr std::uint32_t kKeptSeconds = 4;   // what the server side keeps while no buffer is queued
constexpr std::uint32_t kFragmentMs = 10;   // how often the device thread is handed new data
constexpr std::uint32_t kKeptBeforeStartMs = 500;  // recent sound kept for placing the start
constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";  // the computer's sound

std::int64_t Microseconds(const struct timeval& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_usec;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// One record stream of a device, on one source, with its own placement of the start.
// Everything is guarded by the device's main loop lock.
struct Device;
struct Source {
    Device* device = nullptr;
    int index = 0;
    pa_stream* stream = nullptr;
    std::string description;
    std::uint8_t silence = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint32_t blockAlign = 1;
    bool lost = false;
    bool startPending = false;    // the start is not yet placed in the delivered sound
    bool timingArrived = false;   // the timing asked for at the start has come
    std::size_t skipDue = 0;      // bytes from before the start still to leave out
    std::size_t silenceDue = 0;   // bytes of silence still to go before the data
    WaveInStartInfo startInfo;
    std::int64_t startStreamUs = 0;  // stream time heard at the start
    bool clockKnown = false;
    std::size_t peekOffset = 0;  // bytes of the current peeked fragment already copied

    void Disconnect() {
        if (!stream) return;
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_READY) pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    // Copies up to `room` bytes of the sound from the start on into `to`; 0 while none waits.
    std::size_t Read(char* to, std::size_t room) {
        if (lost || !stream) return 0;
        if (startPending && !PlaceStart()) return 0;
        while (skipDue > 0)
            if (!Skip()) return 0;
        if (silenceDue > 0) {
            const std::size_t n = std::min(silenceDue, room);
            std::memset(to, silence, n);
            silenceDue -= n;
            return n;
        }
        const void* data = nullptr;
        std::size_t length = 0;
        if (pa_stream_peek(stream, &data, &length) < 0 || length == 0) return 0;
        const std::size_t n = std::min(length - peekOffset, room);
        if (data)
            std::memcpy(to, static_cast<const char*>(data) + peekOffset, n);
        else
            std::memset(to, silence, n);  // a hole in the stream keeps its length as silence
        Consume(length, n);
        return n;
    }

    // Marks `n` more bytes of the peeked fragment of `length` bytes as used.
    void Consume(std::size_t length, std::size_t n) {
        peekOffset += n;
        if (peekOffset == length) {
            pa_stream_drop(stream);
            peekOffset = 0;
        }
    }

    // Leaves out sound from before the start; false while none is waiting.
    bool Skip() {
        const void* data = nullptr;
        std::size_t length = 0;
        if (pa_stream_peek(stream, &data, &length) < 0 || length == 0) return false;
        std::size_t n = std::min(length - peekOffset, skipDue);
        skipDue -= n;
        Consume(length, n);
        return true;
    }

    // Once the timing asked for at the start has come: the stream position heard at the start,
    // against the position of the next byte to read, says how much to leave out or to fill with
    // silence. False while the timing is still on its way.
    bool PlaceStart() {
        if (!timingArrived) return false;
        startPending = false;
        startInfo = {};
        startInfo.known = true;
        const pa_timing_info* timing = pa_stream_get_timing_info(stream);
        if (!timing || timing->write_index_corrupt || timing->read_index_corrupt) return true;
        // At the timing's stamp the source was capturing the position of the last byte the server
        // wrote plus what the source still held; a monitor's sink had rendered that much ahead of
        // what was heard.
        std::int64_t heardUs = static_cast<std::int64_t>(pa_bytes_to_usec(
                                   static_cast<std::uint64_t>(std::max<std::int64_t>(timing->write_index, 0)),
                                   pa_stream_get_sample_spec(stream))) +
                               static_cast<std::int64_t>(timing->source_usec) -
                               static_cast<std::int64_t>(timing->sink_usec);
        std::int64_t startUs = heardUs + Microseconds(startedAt) - Microseconds(timing->timestamp);
        startStreamUs = startUs;
        clockKnown = true;
        std::int64_t startByte = FloorDiv(startUs * (bytesPerSecond / blockAlign), 1000000) * blockAlign;
        std::int64_t readByte = timing->read_index + static_cast<std::int64_t>(peekOffset);
        if (startByte >= readByte)
            skipDue = static_cast<std::size_t>(startByte - readByte);
        else
            silenceDue = static_cast<std::size_t>(readByte - startByte);
        startInfo.droppedBytes = static_cast<std::uint32_t>(std::min<std::size_t>(skipDue, UINT32_MAX));
        startInfo.silenceBytes = static_cast<std::uint32_t>(std::min<std::size_t>(silenceDue, UINT32_MAX));
        return true;
    }

    // Before the start: keeps only the most recent sound.
    void KeepRecent() {
        if (lost || !stream) return;
        const std::size_t kept = std::size_t{bytesPerSecond} * kKeptBeforeStartMs / 1000;
        const void* data = nullptr;
        std::size_t length = 0;
        while (pa_stream_readable_size(stream) > kept && pa_stream_peek(stream, &data, &length) == 0 &&
               length > 0) {
            pa_stream_drop(stream);
            peekOffset = 0;
        }
    }

    // Forgets what the server delivered and has not been copied.
    void Discard() {
        if (lost || !stream) return;
        const void* data = nullptr;
        std::size_t length = 0;
        while (pa_stream_peek(stream, &data, &length) == 0 && length > 0) pa_stream_drop(stream);
        peekOffset = 0;
    }

    struct timeval startedAt {};  // wall clock, as the server's timing is stamped
};

// One open device: one source, or two mixed (the first, the microphone, keeps the clock).
// Everything below the connection is guarded by the main loop's lock.
struct Device {
    SoundServerConnection server;
    Source sources[2];
    int sourceCount = 0;
    std::unique_ptr<SourceMixer> mixer;  // with two sources, or one at a level other than 100 %
    // A program's sound: its track runs on the clock of source `clockIndex` (the default output's
    // monitor), whose own sound is not used.
    std::unique_ptr<PulseProgramCapture> program;
    int clockIndex = -1;
    HWAVEIN handle = 0;
    WindowHandle callback = 0;
    std::uint32_t bytesPerSecond = 0;
    bool closed = false;
    bool started = false;
    bool lost = false;  // the server or every source went away: nothing more is captured
    std::deque<WAVEHDR*> queue;
    std::vector<char> scratch;
    // With separate tracks: each source's own sound for the bytes of mix written into the
    // buffers and not yet taken (waveInTakeSourceTracks), in the order written.
    bool keepTracks = false;
    std::deque<char> tracks[2];
    std::vector<char> trackScratch[2];
    WaveInSourceNews news;
    std::uint64_t lateFrames = 0;  // of the other source, given as silence, not yet logged

    ~Device() {
        server.Lock();
        program.reset();
        for (Source& source : sources) source.Disconnect();
        server.Unlock();
    }

    // Hands a header back to the callback window (lock held).
    void Complete(WAVEHDR* header) {
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        PostMessage(callback, MM_WIM_DATA, static_cast<WPARAM>(handle),
                    reinterpret_cast<LPARAM>(header));
    }

    // Copies whatever the server has delivered into the queued buffers (device thread, lock held).
    void Drain() {
        if (!started && !closed && !lost) {
            for (int i = 0; i < sourceCount; ++i) sources[i].KeepRecent();
            if (program) program->KeepRecent();
        }
        if (started && !closed && (mixer || program)) Feed();
        while (started && !closed && !queue.empty()) {
            WAVEHDR* head = queue.front();
            std::size_t room = head->dwBufferLength - head->dwBytesRecorded;
            char* to = head->lpData + head->dwBytesRecorded;
            const std::size_t n = keepTracks ? PullWithTracks(to, room)
                                  : mixer    ? mixer->Pull(to, room)
                                  : program  ? program->Track().Pull(to, room)
                                             : sources[0].Read(to, room);
            if (n == 0) return;
            head->dwBytesRecorded += static_cast<std::uint32_t>(n);
            if (head->dwBytesRecorded == head->dwBufferLength) {
                queue.pop_front();
                Complete(head);
            }
        }
    }

    // Mixed sound into a buffer, each source's own kept for the same bytes (lock held).
    std::size_t PullWithTracks(char* to, std::size_t room) {
        char* own[2];
        for (int i = 0; i < 2; ++i) {
            trackScratch[i].resize(room);
            own[i] = trackScratch[i].data();
        }
        const std::size_t n = mixer->Pull(to, room, own);
        for (int i = 0; i < 2; ++i) tracks[i].insert(tracks[i].end(), own[i], own[i] + n);
        return n;
    }

    // Hands every source's delivered sound to the mixer (lock held).
    void Feed() {
        scratch.resize(std::max<std::size_t>(4096, bytesPerSecond / 10));
        for (int i = 0; i < sourceCount; ++i) {
            for (std::size_t n; (n = sources[i].Read(scratch.data(), scratch.size())) > 0;) {
                if (i == clockIndex)
                    program->Track().PushClock(n);
                else if (i == 0)
                    mixer->PushMain(scratch.data(), n);
                else
                    mixer->PushOther(scratch.data(), n);
            }
        }
        if (program) {
            // The program's streams are laid on the clock once its start is placed.
            if (!sources[clockIndex].startPending) program->Feed();
            if (mixer)
                for (std::size_t n; (n = program->Track().Pull(scratch.data(), scratch.size())) > 0;)
                    mixer->PushOther(scratch.data(), n);
        }
        if (!mixer) return;
        const std::uint64_t late = mixer->TakeLateFrames();
        lateFrames += late;
        if (late == 0) ReportLate();
    }

    // One line for each stretch the other source came late (lock held).
    void ReportLate() {
        if (lateFrames == 0 || sourceCount < 2) return;
        const std::uint32_t frameRate = std::max<std::uint32_t>(1, bytesPerSecond / sources[0].blockAlign);
        news.logLines.push_back(sources[1].description + " came late: " +
                                std::to_string(lateFrames * 1000 / frameRate) + " ms of its sound are silence");
        lateFrames = 0;
    }

    // One source's stream failed while the server stays: the other goes on (lock held).
    void LoseSource(int index) {
        Source& source = sources[index];
        if (source.lost || lost || closed) return;
        if (!mixer || sourceCount < 2 || pa_context_get_state(server.Context()) != PA_CONTEXT_READY) {
            Lose();
            return;
        }
        source.lost = true;
        if (index == 0)
            mixer->LoseMain();
        else
            mixer->LoseOther();
        if (!news.lostSources.empty()) news.lostSources += ", ";
        news.lostSources += source.description;
        news.logLines.push_back("The sound source " + source.description +
                                " was lost: it is silence from now on, the other goes on");
        if (sources[0].lost && sources[1].lost) Lose();
        else Drain();
    }

    // The server or every source went away: every queued buffer goes back with what it holds, and
    // the device takes no more (device thread, lock held).
    void Lose() {
        if (lost || closed) return;
        lost = true;
        if (program) program->ServerLost();
        started = false;
        while (!queue.empty()) {
            WAVEHDR* header = queue.front();
            queue.pop_front();
            Complete(header);
        }
    }

    // The source whose clock the device tells: the first that still delivers (lock held).
    Source* ClockSource() {
        for (int i = 0; i < sourceCount; ++i)
            if (!sources[i].lost && sources[i].clockKnown && sources[i].stream) return &sources[i];
        return nullptr;
    }
};

// Corked record streams on the default source and on the default output's monitor: they ask the
// sources, and the sink a monitor source listens to, for capture's latency, and receive no data. Connects on its own loop without
// making the caller wait; a server that is missing or does not answer leaves it idle.
class Standby {
public:
    Standby() {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), kClientName);
        if (!context_) return;
        pa_context_set_state_callback(context_, &Standby::OnContextState, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        running_ = pa_threaded_mainloop_start(loop_) == 0;
    }
    ~Standby() {
        if (running_) pa_threaded_mainloop_lock(loop_);
        for (pa_stream* stream : streams_) {
            if (!stream) continue;
            if (pa_stream_get_state(stream) == PA_STREAM_READY) pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
        }
        if (running_) {
            pa_threaded_mainloop_unlock(loop_);
            pa_threaded_mainloop_stop(loop_);
        }
        if (context_) pa_context_unref(context_);
        if (loop_) pa_threaded_mainloop_free(loop_);
    }
    Standby(const Standby&) = delete;
    Standby& operator=(const Standby&) = delete;

    // False once its server has gone away (it does not come back by itself).
    bool Alive() {
        if (!running_) return false;
        pa_threaded_mainloop_lock(loop_);
        const pa_context_state_t state = pa_context_get_state(context_);
        pa_threaded_mainloop_unlock(loop_);
        return PA_CONTEXT_IS_GOOD(state);
    }

private:
    static void OnContextState(pa_context* context, void* user) {
        auto* self = static_cast<Standby*>(user);
        if (pa_context_get_state(context) != PA_CONTEXT_READY || self->streams_[0]) return;
        // The default input, and the default output's monitor for the computer's sound.
        const char* sources[2] = {nullptr, kDefaultMonitor};
        for (int i = 0; i < 2; ++i) {
            const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
            pa_stream* stream = NewRecordStream(context, "Ready to record", spec);
            if (!stream) return;
            self->streams_[i] = stream;
            pa_buffer_attr attr{};
            attr.maxlength = static_cast<std::uint32_t>(-1);
            attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMs * PA_USEC_PER_MSEC, &spec));
            attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
            auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
            pa_stream_connect_record(stream, sources[i], &attr, flags);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* streams_[2] = {nullptr, nullptr};
    bool running_ = false;
};

std::mutex registryMutex;
std::unordered_map<HWAVEIN, std::shared_ptr<Device>>& Registry() {
    static std::unordered_map<HWAVEIN, std::shared_ptr<Device>> registry;
    return registry;
}
std::atomic<HWAVEIN> nextHandle{0x5A000};

std::shared_ptr<Device> Find(HWAVEIN handle) {
    std::lock_guard lock(registryMutex);
    auto it = Registry().find(handle);
    return it == Registry().end() ? nullptr : it->second;
}

// Runs `body` on a live device with its lock held; MMSYSERR_INVALHANDLE otherwise.
template <typename Body>
MMRESULT WithDevice(HWAVEIN handle, Body body) {
    std::shared_ptr<Device> device = Find(handle);
    if (!device) return MMSYSERR_INVALHANDLE;
    device->server.Lock();
    MMRESULT result = device->closed ? MMSYSERR_INVALHANDLE : body(*device);
    device->server.Unlock();
    return result;
}

bool SupportedFormat(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f.nChannels != 1 && f.nChannels != 2) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec != 11025 && f.nSamplesPerSec != 22050 && f.nSamplesPerSec != 44100)
        return false;
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nAvgBytesPerSec == f.nBlockAlign * f.nSamplesPerSec;
}

class PulseWaveIn final : public WaveInApi {
public:
    std::uint32_t waveInGetNumDevs() override {
        SoundServerConnection server;
        if (!server.Ready()) return 0;
        server.Lock();
        bool exists = server.DefaultSource().exists;
        server.Unlock();
        return exists ? 1 : 0;
    }

    MMRESULT waveInGetDevCaps(std::uint32_t deviceId, WAVEINCAPS* caps, std::uint32_t size) override {
        if (!caps || size < sizeof(WAVEINCAPS)) return MMSYSERR_INVALPARAM;
        if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
        SoundServerConnection server;
        if (!server.Ready()) return MMSYSERR_NODRIVER;
        server.Lock();
        SoundServerConnection::SourceFacts source = server.DefaultSource();
        server.Unlock();
        if (!source.exists) return MMSYSERR_BADDEVICEID;
        std::memset(caps, 0, sizeof *caps);
        std::snprintf(caps->szPname, sizeof caps->szPname, "%s", source.description.c_str());
        caps->dwFormats = WAVE_FORMAT_ALL12;
        caps->wChannels = source.channels >= 2 ? 2 : 1;
        return MMSYSERR_NOERROR;
    }

    MMRESULT waveInOpen(HWAVEIN* handle, std::uint32_t deviceId, const WAVEFORMATEX* format,
                        WindowHandle callback, std::uintptr_t, std::uint32_t flags) override {
        if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
        return waveInOpenSources(handle, SoundSources{}, format, callback, flags);
    }

    MMRESULT waveInOpenSources(HWAVEIN* handle, const SoundSources& sources, const WAVEFORMATEX* format,
                               WindowHandle callback, std::uint32_t flags) override {
        if (!handle || !format) return MMSYSERR_INVALPARAM;
        if ((flags & CALLBACK_WINDOW) == 0 || callback == 0) return MMSYSERR_INVALFLAG;
        if (!SupportedFormat(*format)) return WAVERR_BADFORMAT;

        auto device = std::make_shared<Device>();
        if (!device->server.Ready()) return MMSYSERR_NODRIVER;
        device->server.Lock();
        MMRESULT result = ConnectAll(*device, sources, *format);
        device->server.Unlock();
        if (result != MMSYSERR_NOERROR) return result;

        device->handle = nextHandle++;
        device->callback = callback;
        {
            std::lock_guard lock(registryMutex);
            Registry()[device->handle] = device;
        }
        *handle = device->handle;
        RenewStandby();
        return MMSYSERR_NOERROR;
    }

    std::vector<SoundInput> waveInListInputs() override {
        SoundServerConnection server;
        if (!server.Ready()) return {};
        server.Lock();
        std::vector<SoundInput> inputs = server.Inputs();
        server.Unlock();
        return inputs;
    }

    std::vector<SoundProgram> waveInListPrograms() override {
        SoundServerConnection server;
        if (!server.Ready()) return {};
        server.Lock();
        struct Query {
            SoundServerConnection* server;
            std::vector<PlaybackStream> streams;
        } query{&server, {}};
        server.Await(pa_context_get_sink_input_info_list(
            server.Context(),
            [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
                auto* q = static_cast<Query*>(user);
                if (info && eol == 0 && !info->corked) q->streams.push_back(PlaybackStreamOf(*info));
                if (eol != 0) pa_threaded_mainloop_signal(q->server->Loop(), 0);
            },
            &query));
        server.Unlock();
        return ProgramsOf(query.streams);
    }

    MMRESULT waveInTakeSourceNews(HWAVEIN handle, WaveInSourceNews* news) override {
        if (!news) return MMSYSERR_INVALPARAM;
        return WithDevice(handle, [&](Device& device) -> MMRESULT {
            if (!device.started) device.ReportLate();
            news->logLines = std::move(device.news.logLines);
            device.news.logLines.clear();
            news->lostSources = device.news.lostSources;
            news->programMissing = device.news.programMissing;
            return MMSYSERR_NOERROR;
        });
    }

    MMRESULT waveInTakeSourceTracks(HWAVEIN handle, std::uint32_t bytes, std::vector<char>* tracks) override {
        if (!tracks) return MMSYSERR_INVALPARAM;
        return WithDevice(handle, [&](Device& device) -> MMRESULT {
            if (!device.keepTracks) return MMSYSERR_NOTSUPPORTED;
            const char silence = static_cast<char>(device.sources[0].silence);
            for (int i = 0; i < 2; ++i) {
                std::deque<char>& kept = device.tracks[i];
                const std::size_t n = std::min<std::size_t>(bytes, kept.size());
                tracks[i].assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n));
                tracks[i].resize(bytes, silence);
                kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n));
            }
            return MMSYSERR_NOERROR;
        });
    }

    MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header, std::uint32_t size) override {
        return WithDevice(handle, [&](Device&) -> MMRESULT {
            if (!header || size < sizeof(WAVEHDR) || !header->lpData || header->dwBufferLength == 0)
                return MMSYSERR_INVALPARAM;
            if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
            header->dwFlags |= WHDR_PREPARED;
            return MMSYSERR_NOERROR;
        });
    }

    MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header, std::uint32_t size) override {
        return WithDevice(handle, [&](Device&) -> MMRESULT {
            if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
            if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
            header->dwFlags &= ~WHDR_PREPARED;
            return MMSYSERR_NOERROR;
        });
    }

    MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, std::uint32_t size) override {
        return WithDevice(handle, [&](Device& device) -> MMRESULT {
            if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
            if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
            if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
            if (device.lost) return MMSYSERR_NODRIVER;
            header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
            header->dwBytesRecorded = 0;
            header->lpNext = nullptr;
            device.queue.push_back(header);
            if (device.started) ScheduleDrain(device);
            return MMSYSERR_NOERROR;
        });
    }

    MMRESULT waveInStart(HWAVEIN handle) override {
        return WithDevice(handle, [&](Device& device) -> MMRESULT {
            if (device.lost) return MMSYSERR_NODRIVER;
            if (device.started) return MMSYSERR_NOERROR;
            device.started = true;
            struct timeval now {};
            pa_gettimeofday(&now);
            for (int i = 0; i < device.sourceCount; ++i) BeginStart(device.sources[i], now);
            ScheduleDrain(device);
            return MMSYSERR_NOERROR;
        });
    }

    MMRESULT waveInStop(HWAVEIN handle) override {
        return WithDevice(handle, [&](Device& device) -> MMRESULT {
            if (!device.started) return MMSYSERR_NOERROR;
            device.started = false;
            if (!device.queue.empty() && device.queue.front()->dwBytesRecorded > 0) {
                WAVEHDR* head = device.queue.front();
                device.queue.pop_front();
                device.Complete(head);
            }
            return MMSYSERR_NOERROR;
        });
    }

    MMRESULT waveInReset(HWAVEIN handle) override {
        return WithDevice(handle, [&](Device& device) -> MMRESULT {
            device.started = false;
            for (int i = 0; i < device.sourceCount; ++i) device.sources[i].Discard();
            while (!device.queue.empty()) {
                WAVEHDR* header = device.queue.front();
                device.queue.pop_front();
                device.Complete(header);
            }
            return MMSYSERR_NOERROR;
        });
    }

    MMRESULT waveInClose(HWAVEIN handle) override {
        std::shared_ptr<Device> device = Find(handle);
        if (!device) return MMSYSERR_INVALHANDLE;
        device->server.Lock();
        MMRESULT result = MMSYSERR_NOERROR;
        if (device->closed)
            result = MMSYSERR_INVALHANDLE;
        else if (!device->queue.empty())
            result = WAVERR_STILLPLAYING;
        else {
            device->closed = true;
            device->started = false;
        }
        device->server.Unlock();
        if (result != MMSYSERR_NOERROR) return result;
        std::lock_guard lock(registryMutex);
        Registry().erase(handle);
        // The stream and the connection go with the last reference to the device.
        return MMSYSERR_NOERROR;
    }

    MMRESULT waveInGetErrorTextA(MMRESULT error, char* text, std::uint32_t size) override {
        return WaveInErrorText(error, text, size);
    }

    void waveInKeepReady(bool ready) override {
        std::lock_guard lock(standbyMutex_);
        standbyAsked_ += ready ? 1 : -1;
        if (standbyAsked_ > 0 && !standby_)
            standby_ = std::make_unique<Standby>();
        else if (standbyAsked_ <= 0)
            standby_.reset();
    }

    MMRESULT waveInGetClock(HWAVEIN handle, std::int64_t* microseconds) override {
        if (!microseconds) return MMSYSERR_INVALPARAM;
        return WithDevice(handle, [&](Device& device) -> MMRESULT {
            pa_usec_t now = 0;
            Source* source = device.ClockSource();
            if (!device.started || device.lost || !source || pa_stream_get_time(source->stream, &now) < 0)
                return MMSYSERR_ERROR;
            *microseconds = static_cast<std::int64_t>(now) - source->startStreamUs;
            return MMSYSERR_NOERROR;
        });
    }

    MMRESULT waveInGetStartInfo(HWAVEIN handle, WaveInStartInfo* info) override {
        if (!info) return MMSYSERR_INVALPARAM;
        return WithDevice(handle, [&](Device& device) -> MMRESULT {
            *info = device.sources[0].startInfo;
            return MMSYSERR_NOERROR;
        });
    }

private:
    // A device opened again after its server went away finds the server back: so is the standby.
    void RenewStandby() {
        std::lock_guard lock(standbyMutex_);
        if (standby_ && !standby_->Alive()) standby_ = std::make_unique<Standby>();
    }

    std::mutex standbyMutex_;
    int standbyAsked_ = 0;
    std::unique_ptr<Standby> standby_;

    // Places the start of one source: its timing is asked for now (lock held).
    static void BeginStart(Source& source, const struct timeval& now) {
        source.startedAt = now;
        source.startPending = true;
        source.skipDue = source.silenceDue = 0;
        source.startInfo = {};
        source.clockKnown = false;
        if (source.lost) return;
        pa_operation* timing = pa_stream_update_timing_info(
            source.stream,
            [](pa_stream*, int, void* user) {
                auto* s = static_cast<Source*>(user);
                s->timingArrived = true;
                s->device->Drain();
            },
            &source);
        source.timingArrived = timing == nullptr;  // without timing the head is taken as it comes
        if (timing) pa_operation_unref(timing);
    }

    // Creates the record streams of the chosen sources, and the mixer they need (lock held).
    static MMRESULT ConnectAll(Device& device, const SoundSources& sources, const WAVEFORMATEX& format) {
        using Kind = SoundSources::Kind;
        const char* names[2] = {nullptr, nullptr};
        int levels[2] = {sources.microphoneLevel, sources.computerLevel};
        device.sourceCount = 1;
        if (sources.kind == Kind::ComputerSound) {
            names[0] = kDefaultMonitor;
            levels[0] = sources.computerLevel;
        } else if (sources.kind == Kind::Input && !sources.input.empty()) {
            names[0] = sources.input.c_str();
        } else if (sources.kind == Kind::Both) {
            names[1] = kDefaultMonitor;
            device.sourceCount = 2;
        } else if (sources.kind == Kind::Program) {
            names[0] = kDefaultMonitor;
            levels[0] = 100;
        } else if (sources.kind == Kind::ProgramAndMicrophone) {
            names[1] = kDefaultMonitor;
            levels[1] = 100;
            device.sourceCount = 2;
        }
        device.bytesPerSecond = format.nAvgBytesPerSec;
        // Mixed sources stay on their devices: one that goes away is lost, not replaced by another.
        const bool stay = device.sourceCount > 1;
        for (int i = 0; i < device.sourceCount; ++i) {
            const MMRESULT result = Connect(device, i, names[i], format, stay);
            if (result != MMSYSERR_NOERROR) return result;
        }
        if (device.sourceCount > 1 || levels[0] != 100)
            device.mixer = std::make_unique<SourceMixer>(format, levels[0], levels[1], device.sourceCount > 1);
        device.keepTracks = device.sourceCount > 1 && SeparateTrackCount(sources) == 2;
        if (sources.kind == Kind::Program || sources.kind == Kind::ProgramAndMicrophone) {
            device.clockIndex = device.sourceCount - 1;
            device.program = std::make_unique<PulseProgramCapture>(
                device.server, sources.program, format, sources.computerLevel, [&device] { device.Drain(); },
                device.news);
            device.program->Begin();
        }
        // A server that goes away ends the capture the same way as a lone source that does.
        pa_context_set_state_callback(
            device.server.Context(),
            [](pa_context* context, void* user) {
                auto* d = static_cast<Device*>(user);
                if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) d->Lose();
                pa_threaded_mainloop_signal(d->server.Loop(), 0);
            },
            &device);
        return MMSYSERR_NOERROR;
    }

    // Creates the record stream of source `index` on `name` (null: the default input); `stay`: it
    // ends with its source instead of moving to another (lock held).
    static MMRESULT Connect(Device& device, int index, const char* name, const WAVEFORMATEX& format, bool stay) {
        SoundServerConnection& server = device.server;
        SoundServerConnection::SourceFacts facts = name ? server.SourceNamed(name) : server.DefaultSource();
        if (!facts.exists) return MMSYSERR_BADDEVICEID;
        Source& source = device.sources[index];
        source.device = &device;
        source.index = index;
        source.description = facts.description;
        pa_sample_spec spec{};
        spec.format = format.wBitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        spec.rate = format.nSamplesPerSec;
        spec.channels = static_cast<std::uint8_t>(format.nChannels);
        source.silence = format.wBitsPerSample == 8 ? 0x80 : 0;
        source.bytesPerSecond = format.nAvgBytesPerSec;
        source.blockAlign = format.nBlockAlign;
        source.stream = NewRecordStream(server.Context(), "Recording", spec);
        if (!source.stream) return MMSYSERR_NOMEM;
        pa_stream_set_state_callback(
            source.stream,
            [](pa_stream* stream, void* user) {
                auto* s = static_cast<Source*>(user);
                if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) s->device->LoseSource(s->index);
                pa_threaded_mainloop_signal(s->device->server.Loop(), 0);
            },
            &source);
        pa_stream_set_read_callback(
            source.stream, [](pa_stream*, std::size_t, void* user) { static_cast<Source*>(user)->device->Drain(); },
            &source);
        std::uint32_t align = format.nBlockAlign;
        pa_buffer_attr attr{};
        attr.maxlength = format.nAvgBytesPerSec * kKeptSeconds;
        attr.fragsize = std::max<std::uint32_t>(align, format.nAvgBytesPerSec * kFragmentMs / 1000 / align * align);
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        // The interpolated stream time is the device's clock while capture runs.
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE | (stay ? PA_STREAM_DONT_MOVE : 0));
        // A stream that stays is connected by the source's own name: PipeWire's pulse service finds
        // no "@DEFAULT_MONITOR@" for a stream that may not move.
        const char* target = stay && !facts.name.empty() ? facts.name.c_str() : name;
        if (pa_stream_connect_record(source.stream, target, &attr, flags) < 0) return MMSYSERR_ERROR;
        pa_stream* stream = source.stream;
        server.WaitFor([stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; });
        if (pa_stream_get_state(stream) != PA_STREAM_READY) return MMSYSERR_ALLOCATED;
        return MMSYSERR_NOERROR;
    }

    // Lets the device thread copy what is waiting, now that a buffer or capture is available.
    static void ScheduleDrain(Device& device) {
        pa_mainloop_api_once(
            pa_threaded_mainloop_get_api(device.server.Loop()),
            [](pa_mainloop_api*, void* user) { static_cast<Device*>(user)->Drain(); }, &device);
    }
};

}  // namespace

WaveInApi& SystemWaveIn() {
    static PulseWaveIn waveIn;
    return waveIn;
}

}  // namespace platform
