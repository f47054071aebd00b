/*
 * Captures one program's sound from the sound server into a ProgramTrack. Begin subscribes to
 * sink-input and client events and starts a capture for each matching playback stream that already
 * exists. OnEvent and OnInput then start, follow and end captures as streams appear, move and go.
 * Each capture is a record stream on the monitor of its sink input; its read callback only calls
 * `wake_`, and Feed then drains every record stream into the track. Captures are kept by pointer
 * in a map keyed by sink-input index, so the Capture address given to server callbacks stays
 * fixed. MarkMissing reports gaps in the program's sound through `news_`.
 */
#include "platform/sound/pulse_program_capture.h"

#include "platform/sound/record_stream.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Record buffer cap: 4 seconds of audio.
constexpr std::uint32_t kKeptSeconds = 4;
constexpr std::uint32_t kFragmentMs = 10;
// KeepRecent leaves at most this much audio queued before a recording starts.
constexpr std::uint32_t kKeptBeforeStartMs = 500;

// Empty string for a null property list or a missing key.
std::string Prop(const pa_proplist* props, const char* key) {
    const char* value = props ? pa_proplist_gets(props, key) : nullptr;
    return value ? value : "";
}

}  // namespace

PlaybackStream PlaybackStreamOf(const pa_sink_input_info& info) {
    PlaybackStream stream;
    stream.index = info.index;
    stream.sink = info.sink;
    stream.program = {Prop(info.proplist, PA_PROP_APPLICATION_NAME),
                      Prop(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY)};
    stream.mediaName = Prop(info.proplist, PA_PROP_MEDIA_NAME);
    stream.iconName = Prop(info.proplist, PA_PROP_APPLICATION_ICON_NAME);
    return stream;
}

PulseProgramCapture::PulseProgramCapture(SoundServerConnection& server, const ProgramIdentity& program,
                                         const WAVEFORMATEX& format, int levelPercent, std::function<void()> wake,
                                         WaveInSourceNews& news)
    : server_(server), program_(program), format_(format), track_(format, levelPercent), wake_(std::move(wake)),
      news_(news) {}

// Running operations are cancelled and the subscribe callback is cleared, since both would
// otherwise call back into a destroyed object.
PulseProgramCapture::~PulseProgramCapture() {
    for (pa_operation* op : pending_) {
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    for (auto& [input, capture] : captures_) Close(*capture);
    if (started_) pa_context_set_subscribe_callback(server_.Context(), nullptr, nullptr);
}

// Each call releases the operations that have finished; a null operation, from a request that
// failed, is not stored.
void PulseProgramCapture::Track(pa_operation* op) {
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [](pa_operation* o) {
                                      if (pa_operation_get_state(o) == PA_OPERATION_RUNNING) return false;
                                      pa_operation_unref(o);
                                      return true;
                                  }),
                   pending_.end());
    if (op) pending_.push_back(op);
}

bool PulseProgramCapture::Begin() {
    pa_context* context = server_.Context();
    // Tells the destructor that the subscribe callback points at this object.
    started_ = true;
    pa_context_set_subscribe_callback(
        context,
        [](pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* user) {
            static_cast<PulseProgramCapture*>(user)->OnEvent(type, index);
        },
        this);
    // Events for sink inputs drive new and moved streams; client events reveal a program that
    // exited.
    Track(pa_context_subscribe(
        context, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_CLIENT),
        nullptr, nullptr));
    // The list callback only collects matches; Start runs after Await has returned.
    struct Query {
        PulseProgramCapture* self;
        std::vector<std::pair<PlaybackStream, std::uint32_t>> found;
    } query{this, {}};
    server_.Await(pa_context_get_sink_input_info_list(
        context,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
            auto* q = static_cast<Query*>(user);
            if (info && eol == 0) {
                PlaybackStream stream = PlaybackStreamOf(*info);
                // The client index is kept so that a later client-removal event can be matched to
                // this capture.
                if (BelongsTo(q->self->program_, stream.program)) q->found.emplace_back(stream, info->client);
            }
            // Signals the end of the list so that Await can return.
            if (eol != 0) pa_threaded_mainloop_signal(q->self->server_.Loop(), 0);
        },
        &query));
    for (const auto& [stream, client] : query.found) Start(stream, client);
    if (query.found.empty())
        Log(program_.name + " plays nothing now: its part of the sound is silence until it plays");
    // True only when the program has a playback stream at this moment.
    return !query.found.empty();
}

void PulseProgramCapture::OnEvent(pa_subscription_event_type_t type, std::uint32_t index) {
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT && kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        auto it = captures_.find(index);
        // Unknown or already-ended inputs are ignored. An ended capture stays in the map so that
        // Start can reuse its slot.
        if (it == captures_.end() || it->second->ended) return;
        Close(*it->second);
        it->second->ended = true;
        Log(program_.name + " ended a playback stream");
    } else if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
        // New and changed sink inputs are looked up first, then handled in OnInput.
        Track(pa_context_get_sink_input_info(
            server_.Context(), index,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
                if (info && eol == 0) static_cast<PulseProgramCapture*>(user)->OnInput(*info);
            },
            this));
    } else if (facility == PA_SUBSCRIPTION_EVENT_CLIENT && kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        bool gone = false;
        // Every capture of the removed client loses its client index; MarkMissing runs only if at
        // least one had it.
        for (auto& [input, capture] : captures_)
            if (capture->client == index) {
                gone = true;
                capture->client = PA_INVALID_INDEX;
            }
        if (!gone) return;
        Log(program_.name + " exited: its part of the sound is silence until it plays again");
        MarkMissing();
    }
}

void PulseProgramCapture::OnInput(const pa_sink_input_info& info) {
    const PlaybackStream stream = PlaybackStreamOf(info);
    // Streams of other programs are ignored.
    if (!BelongsTo(program_, stream.program)) return;
    auto it = captures_.find(info.index);
    // A new or ended stream gets a fresh capture.
    if (it == captures_.end() || it->second->ended) {
        Start(stream, info.client);
        return;
    }
    Capture& capture = *it->second;
    // A stream is announced before the server has given it an output (PipeWire): its first output
    // is no move.
    const bool moved = capture.sink != PA_INVALID_INDEX && info.sink != PA_INVALID_INDEX && capture.sink != info.sink;
    if (capture.stream) {
        // A server that moves the capture along with the stream (PipeWire) loses nothing.
        if (moved) Log(program_.name + " moved its sound to another output: its capture follows it there");
        // The new output is remembered so that a later move can be recognised against it.
        capture.sink = info.sink;
        return;
    }
    // The server ended the capture while the stream goes on (PulseAudio does when it moves).
    if (moved)
        Log(program_.name + " moved its sound to another output: its part of the sound is missing until it is "
                            "captured there");
    else
        Log(program_.name + ": the sound server ended its capture; its part of the sound is missing until it is "
                            "captured again");
    // Marks the gap before the new capture begins.
    MarkMissing();
    Start(stream, info.client);
}

void PulseProgramCapture::Start(const PlaybackStream& found, std::uint32_t client) {
    // operator[] creates an empty slot for a new index; an ended capture's slot is reused, so its
    // address does not change.
    std::unique_ptr<Capture>& slot = captures_[found.index];
    if (!slot) slot = std::make_unique<Capture>();
    Capture& capture = *slot;
    // A capture that is still streaming is not started twice.
    if (capture.stream) return;
    capture.owner = this;
    capture.input = found.index;
    capture.sink = found.sink;
    capture.client = client;
    capture.ended = false;
    Connect(capture);
}

// The record stream goes to the monitor of the output the stream plays into: the server chooses it
// (naming the monitor finds no sound once the stream has moved).
void PulseProgramCapture::Connect(Capture& capture) {
    if (capture.stream || capture.ended) return;
    pa_sample_spec spec{};
    // Unsigned 8-bit or signed little-endian 16-bit, the two layouts ProgramTrack reads.
    spec.format = format_.wBitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.rate = format_.nSamplesPerSec;
    spec.channels = static_cast<std::uint8_t>(format_.nChannels);
    pa_stream* stream = NewRecordStream(server_.Context(), "Program sound", spec);
    if (!stream) return;
    // Records the monitor of this single sink input rather than of the whole output.
    if (pa_stream_set_monitor_stream(stream, capture.input) < 0) {
        pa_stream_unref(stream);
        return;
    }
    capture.stream = stream;
    pa_stream_set_state_callback(
        stream,
        [](pa_stream* s, void* user) {
            auto* c = static_cast<Capture*>(user);
            // Any state that is no longer good, such as failed or terminated, hands over to
            // OnStreamEnded.
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) c->owner->OnStreamEnded(*c);
        },
        &capture);
    pa_stream_set_read_callback(
        stream, [](pa_stream*, std::size_t, void* user) { static_cast<Capture*>(user)->owner->wake_(); }, &capture);
    const std::uint32_t align = format_.nBlockAlign;
    pa_buffer_attr attr{};
    attr.maxlength = format_.nAvgBytesPerSec * kKeptSeconds;
    // Example: 44100 Hz stereo 16-bit is 176400 bytes/s, so fragsize is 1764 (a multiple of the
    // 4-byte frame) and maxlength is 705600.
    attr.fragsize = std::max<std::uint32_t>(align, format_.nAvgBytesPerSec * kFragmentMs / 1000 / align * align);
    // -1 leaves these buffer fields to the server.
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    // A null device lets the server choose the source.
    if (pa_stream_connect_record(stream, nullptr, &attr, flags) < 0) {
        Close(capture);
        return;
    }
    // The track stream exists only once the capture is connected, and Close removes it.
    capture.trackId = track_.AddStream();
    capture.peekOffset = 0;
    Log(program_.name + " plays: a playback stream of it joins the sound");
}

// The record stream failed: its playback stream ended, or moved; the server is asked which.
void PulseProgramCapture::OnStreamEnded(Capture& capture) {
    // If the sink input is already gone the query returns no info, and the REMOVE event is what
    // handles the end.
    Close(capture);
    Track(pa_context_get_sink_input_info(
        server_.Context(), capture.input,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
            if (info && eol == 0) static_cast<PulseProgramCapture*>(user)->OnInput(*info);
        },
        this));
}

void PulseProgramCapture::Close(Capture& capture) {
    if (capture.stream) {
        // The callbacks are cleared first so that the disconnect does not call back into
        // OnStreamEnded.
        pa_stream_set_state_callback(capture.stream, nullptr, nullptr);
        pa_stream_set_read_callback(capture.stream, nullptr, nullptr);
        if (pa_stream_get_state(capture.stream) == PA_STREAM_READY) pa_stream_disconnect(capture.stream);
        pa_stream_unref(capture.stream);
        capture.stream = nullptr;
    }
    // A trackId of 0 means no track stream; ProgramTrack's ids start at 1.
    if (capture.trackId != 0) track_.RemoveStream(capture.trackId);
    capture.trackId = 0;
}

void PulseProgramCapture::Feed() {
    for (auto& [input, capture] : captures_) {
        pa_stream* stream = capture->stream;
        if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY) continue;
        const void* data = nullptr;
        std::size_t length = 0;
        // Drains every readable fragment of each ready stream in one pass.
        while (pa_stream_peek(stream, &data, &length) == 0 && length > 0) {
            if (data) {
                track_.PushStream(capture->trackId, static_cast<const char*>(data), length);
            } else {
                // A hole (null data with a length) becomes silence: 0x80 for unsigned 8-bit, 0 for
                // 16-bit.
                const std::vector<char> silence(length, format_.wBitsPerSample == 8 ? char(0x80) : char(0));
                track_.PushStream(capture->trackId, silence.data(), length);
            }
            // Every peeked fragment is dropped, holes included, or the next peek would return the
            // same one.
            pa_stream_drop(stream);
        }
    }
}

void PulseProgramCapture::KeepRecent() {
    // At 176400 bytes/s, this keeps 88200 bytes.
    const std::size_t kept = std::size_t{format_.nAvgBytesPerSec} * kKeptBeforeStartMs / 1000;
    for (auto& [input, capture] : captures_) {
        pa_stream* stream = capture->stream;
        if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY) continue;
        const void* data = nullptr;
        std::size_t length = 0;
        // Whole fragments are dropped while more than `kept` is readable, so at most `kept`
        // remains afterwards.
        while (pa_stream_readable_size(stream) > kept && pa_stream_peek(stream, &data, &length) == 0 && length > 0)
            pa_stream_drop(stream);
    }
}

void PulseProgramCapture::ServerLost() { MarkMissing(); }

// Records the program's name in `news_` as the program whose sound is missing.
void PulseProgramCapture::MarkMissing() { news_.programMissing = program_.name; }

}  // namespace platform
