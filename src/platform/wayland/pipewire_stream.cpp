/*
 * Receives one screen-cast PipeWire node on its own thread loop and keeps the newest frame for the
 * recording thread. Open connects through the given fd and offers shared-memory formats and, until
 * refused, LINEAR DMA-BUF. OnParamChanged records the negotiated format and asks for matching
 * buffers and cursor metadata. OnAddBuffer maps DMA-BUFs, and OnProcess holds the newest readable
 * buffer and returns the others. ReadNewest, WaitForFrame, Pointer and Counters read this state
 * under the loop's lock. End and the failure callbacks mark the stream ended once.
 */
#include "platform/wayland/pipewire_stream.h"

#include "platform/core/platform_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#pragma GCC diagnostic pop

namespace platform::wayland {

namespace {

// DRM_FORMAT_MOD_LINEAR is 0: plain row-major pixels that can be read through mmap.
constexpr std::uint64_t kLinearModifier = 0;  // DRM_FORMAT_MOD_LINEAR
// Room for the cursor metadata with a picture of up to 256 x 256 (at least one of 1 x 1).
constexpr int CursorMetaSize(int side) {
    // Cursor header, bitmap header and side×side pixels at 4 bytes each; e.g. side 256 adds 262144
    // bytes.
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
}

// An mmap of one DMA-BUF, kept in pw_buffer::user_data so OnRemoveBuffer can unmap the same base
// and length.
struct Mapping {
    void* base = nullptr;
    std::size_t length = 0;
};

// Only these five formats are read; any other negotiated format ends the stream in OnParamChanged.
bool ToPixelFormat(std::uint32_t video, PixelFormat* format) {
    switch (video) {
        case SPA_VIDEO_FORMAT_BGRx: *format = PixelFormat::BGRx; return true;
        case SPA_VIDEO_FORMAT_RGBx: *format = PixelFormat::RGBx; return true;
        case SPA_VIDEO_FORMAT_BGRA: *format = PixelFormat::BGRA; return true;
        case SPA_VIDEO_FORMAT_RGBA: *format = PixelFormat::RGBA; return true;
        case SPA_VIDEO_FORMAT_xRGB: *format = PixelFormat::xRGB; return true;
        default: return false;
    }
}

const char* FormatName(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBx: return "RGBx";
        case PixelFormat::BGRA: return "BGRA";
        case PixelFormat::RGBA: return "RGBA";
        case PixelFormat::xRGB: return "xRGB";
        case PixelFormat::BGRx: break;
    }
    return "BGRx";
}

// One EnumFormat: the five 32-bit formats at any size, at most `rate` frames a second; with
// `linearDmabuf` only as DMA-BUF with the LINEAR modifier, else without a modifier (shared memory).
const spa_pod* FormatParam(spa_pod_builder* b, int rate, bool linearDmabuf) {
    spa_pod_frame frame;
    spa_pod_builder_push_object(b, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    // The first id in the choice is the default, so BGRx appears twice: the count 6 covers the
    // default plus the five alternatives.
    spa_pod_builder_add(b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
                        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
                        SPA_FORMAT_VIDEO_format,
                        SPA_POD_CHOICE_ENUM_Id(6, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_BGRA,
                                               SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB),
                        0);
    if (linearDmabuf) {
        // Marked mandatory so that this EnumFormat matches only a negotiation that carries a
        // modifier; the other EnumFormat has none.
        spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_modifier, SPA_POD_PROP_FLAG_MANDATORY);
        spa_pod_builder_long(b, static_cast<std::int64_t>(kLinearModifier));
    }
    // The size range goes up to 16384 on a side with 1920×1080 preferred; the frame rate ranges
    // from 1 to `rate` and defaults to `rate`.
    spa_rectangle size{1920, 1080}, minSize{1, 1}, maxSize{16384, 16384};
    spa_fraction maxRate{static_cast<std::uint32_t>(rate), 1}, minRate{1, 1};
    spa_pod_builder_add(b, SPA_FORMAT_VIDEO_size,
                        SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
                        SPA_FORMAT_VIDEO_maxFramerate,
                        SPA_POD_CHOICE_RANGE_Fraction(&maxRate, &minRate, &maxRate), 0);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(b, &frame));
}

// The buffers asked for (`dmabuf`: DMA-BUF only, else shared memory) and the cursor metadata;
// writes two params.
void BufferParams(spa_pod_builder* b, bool dmabuf, const spa_pod** params) {
    // DMA-BUF alone when the LINEAR modifier was chosen; otherwise memfd or plain memory, which
    // can both be read directly.
    const int types = dmabuf ? 1 << SPA_DATA_DmaBuf : (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr);
    // From 2 to 8 buffers, 4 preferred, each with a single data block; View reads only datas[0].
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(types)));
    // Cursor metadata sized by default for a 256×256 picture, accepting sizes from 1×1 to
    // 1024×1024.
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
        SPA_PARAM_META_size,
        SPA_POD_CHOICE_RANGE_Int(CursorMetaSize(256), CursorMetaSize(1), CursorMetaSize(1024))));
}

std::string ModifierText(std::uint64_t modifier) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(modifier));
    return text;
}

}  // namespace

// State shared by the loop's callbacks and the caller's thread. `ended` is atomic so that Ended
// can read it without the lock.
struct PipeWireStream::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    pw_registry* registry = nullptr;  // tells when the cast's node goes away
    // The node being read; OnGlobalRemove compares each removed global's id with it.
    std::uint32_t node = 0;
    spa_hook registryListener{};
    spa_hook coreListener{};
    spa_hook streamListener{};
    int frameRate = 30;
    // Everything below is used under the loop's lock.
    PixelFormat format = PixelFormat::BGRx;
    int width = 0, height = 0;
    bool formatKnown = false;
    bool dmabuf = false;          // the buffers come as DMA-BUF (LINEAR, mapped here)
    std::uint64_t modifier = kLinearModifier;
    bool dmabufRefused = false;   // a DMA-BUF could not be mapped: shared memory from then on
    // The buffer being shown, dequeued and not yet returned. OnProcess swaps it for each newer
    // readable buffer, and OnRemoveBuffer clears it.
    pw_buffer* held = nullptr;
    // The held frame copied when the buffers are renegotiated (a window resized), given until the
    // first frame of the new size arrives.
    std::vector<std::uint8_t> keptPixels;
    FrameView kept;
    // Frames held so far, reported by Counters.
    long frames = 0;
    CastPointer pointer;
    // Makes the unreadable-cursor log line appear once per stream.
    bool badCursorSaid = false;
    std::atomic<bool> ended{false};
    std::string endReason;

    // Keeps only the first reason and logs it once; every call signals, so a waiting WaitForFrame
    // wakes.
    void End(const std::string& reason) {
        pw_thread_loop_lock(loop);  // a recursive lock: also called from the loop's callbacks
        if (!ended.exchange(true)) {
            endReason = reason;
            LogPlatformLine("Screen cast ended: " + reason);
        }
        pw_thread_loop_signal(loop, false);
        pw_thread_loop_unlock(loop);
    }

    // Copies the held frame (of the format still known) to be given until the next one.
    void KeepHeld() {
        // Copies exactly the bytes View checked: a full stride for every row but the last, which
        // needs only width×4.
        const FrameView view = View(held);
        if (!view.data) return;
        keptPixels.assign(view.data, view.data + static_cast<std::size_t>(view.stride) * (view.height - 1) +
                                         static_cast<std::size_t>(view.width) * 4);
        kept = view;
        kept.data = keptPixels.data();
    }

    // The newest picture: the held buffer's, else the one kept over a renegotiation.
    FrameView Newest() const { return held ? View(held) : kept; }

    // The shared-memory EnumFormat always, plus the LINEAR DMA-BUF one until a DMA-BUF has failed
    // to map.
    int Params(const spa_pod** params, spa_pod_builder* b) const {
        int n = 0;
        params[n++] = FormatParam(b, frameRate, false);
        if (!dmabufRefused) params[n++] = FormatParam(b, frameRate, true);
        return n;
    }

    // The picture of a buffer, or null data when it has none (an empty or damaged chunk).
    FrameView View(pw_buffer* buffer) const {
        spa_buffer* sb = buffer->buffer;
        if (sb->n_datas < 1) return {};
        const spa_data& d = sb->datas[0];
        const std::uint8_t* base = static_cast<const std::uint8_t*>(d.data);
        // With MAP_BUFFERS, PipeWire fills d.data for memory it maps; a DMA-BUF mapped by
        // OnAddBuffer is found through user_data and offset by mapoffset.
        if (!base && buffer->user_data)
            base = static_cast<const std::uint8_t*>(static_cast<Mapping*>(buffer->user_data)->base) +
                   d.mapoffset;
        // A stride shorter than width×4 cannot hold a row of the negotiated width, so the buffer
        // is treated as having no picture.
        if (!base || !d.chunk || d.chunk->size == 0 ||
            (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) || d.chunk->stride < width * 4)
            return {};
        // The offset wraps within maxsize (at least 1, so there is no division by zero), and the
        // last byte must still fit; e.g. stride 7680 with 1080 rows of 1920 needs 7680·1079+7680 =
        // 8294400 bytes.
        const std::size_t offset = d.chunk->offset % std::max<std::uint32_t>(d.maxsize, 1);
        const std::size_t needed = static_cast<std::size_t>(d.chunk->stride) * (height - 1) + width * 4u;
        if (offset + needed > d.maxsize) return {};
        return {base + offset, width, height, d.chunk->stride, format};
    }
};

namespace {

using Impl = PipeWireStream::Impl;

void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
    auto* impl = static_cast<Impl*>(data);
    // Only the Format param matters; a null param means the format was cleared.
    if (!param || id != SPA_PARAM_Format) return;
    std::uint32_t mediaType = 0, mediaSubtype = 0;
    spa_video_info_raw info{};
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw ||
        spa_format_video_raw_parse(param, &info) < 0)
        return;
    PixelFormat format;
    // Copies the held frame while width, height and format still describe it, before they are
    // overwritten below.
    if (impl->held) impl->KeepHeld();
    if (!ToPixelFormat(info.format, &format)) {
        impl->End("the stream's pixel format " + std::to_string(info.format) + " is not supported");
        return;
    }
    impl->format = format;
    impl->width = static_cast<int>(info.size.width);
    impl->height = static_cast<int>(info.size.height);
    impl->modifier = info.modifier;
    impl->formatKnown = true;
    // A format with a modifier is for DMA-BUF; only a LINEAR one can be read without a GPU.
    const bool modifier = spa_pod_find_prop(param, nullptr, SPA_FORMAT_VIDEO_modifier) != nullptr;
    impl->dmabuf = modifier && impl->modifier == kLinearModifier && !impl->dmabufRefused;
    if (modifier && impl->modifier != kLinearModifier)
        LogPlatformLine("Screen cast: the DMA-BUF frames (modifier " + ModifierText(impl->modifier) +
                 ") cannot be read without a GPU; asking for shared memory instead");

    std::uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[2];
    // The buffer types asked for follow the choice just made: DMA-BUF only when `dmabuf` is set.
    BufferParams(&b, impl->dmabuf, params);
    pw_stream_update_params(impl->stream, params, 2);
    LogPlatformLine("Screen cast: " + std::to_string(impl->width) + "x" + std::to_string(impl->height) +
             " " + FormatName(format) +
             (impl->dmabuf ? " as DMA-BUF (LINEAR, read through mmap)" : " in shared memory"));
}

void OnAddBuffer(void* data, pw_buffer* buffer) {
    auto* impl = static_cast<Impl*>(data);
    spa_buffer* sb = buffer->buffer;
    buffer->user_data = nullptr;
    // Only DMA-BUFs that PipeWire left unmapped need work; other types already have data set.
    if (sb->n_datas < 1 || sb->datas[0].type != SPA_DATA_DmaBuf || sb->datas[0].data) return;
    if (!impl->dmabuf) return;  // refused when it brings a frame
    const spa_data& d = sb->datas[0];
    // Maps from offset 0 up to mapoffset + maxsize, so View adds mapoffset to the base.
    const std::size_t length = static_cast<std::size_t>(d.maxsize) + d.mapoffset;
    void* base = mmap(nullptr, length, PROT_READ, MAP_SHARED, static_cast<int>(d.fd), 0);
    if (base == MAP_FAILED) {
        LogPlatformLine(std::string("Screen cast: a DMA-BUF cannot be mapped: ") + std::strerror(errno));
        return;
    }
    // Belongs to the buffer until OnRemoveBuffer unmaps and deletes it.
    buffer->user_data = new Mapping{base, length};
}

void OnRemoveBuffer(void* data, pw_buffer* buffer) {
    auto* impl = static_cast<Impl*>(data);
    // Once the held buffer is gone ReadNewest would have nothing, so it is copied unless
    // OnParamChanged already kept a copy.
    if (impl->held == buffer) {
        if (!impl->kept.data) impl->KeepHeld();  // buffers cleared before the new format came
        impl->held = nullptr;
    }
    if (auto* mapping = static_cast<Mapping*>(buffer->user_data)) {
        munmap(mapping->base, mapping->length);
        delete mapping;
        buffer->user_data = nullptr;
    }
}

// A DMA-BUF that could not be mapped: shared memory from now on (asked once).
void RefuseDmabuf(Impl* impl) {
    // Acts once per stream: setting dmabufRefused makes Params leave out the DMA-BUF format.
    if (impl->dmabufRefused) return;
    impl->dmabufRefused = true;
    impl->dmabuf = false;
    LogPlatformLine("Screen cast: the DMA-BUF frames cannot be mapped; asking for shared memory instead");
    std::uint8_t buffer[2048];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[4];
    // Re-announces the EnumFormats without DMA-BUF, followed by shared-memory buffer and cursor
    // params: n+2 params in all.
    const int n = impl->Params(params, &b);
    BufferParams(&b, false, params + n);
    pw_stream_update_params(impl->stream, params, static_cast<std::uint32_t>(n + 2));
}

// The pointer of a buffer's cursor metadata, when it has any.
void ReadPointer(Impl* impl, pw_buffer* buffer) {
    const spa_meta* meta = spa_buffer_find_meta(buffer->buffer, SPA_META_Cursor);
    if (!meta || !meta->data) return;
    // When parsing fails, the previous pointer stays as it was.
    if (!ApplyCursorMeta(meta->data, meta->size, &impl->pointer) && !impl->badCursorSaid) {
        impl->badCursorSaid = true;
        LogPlatformLine("Screen cast: a buffer's cursor metadata cannot be read; the pointer is kept as it was");
    }
}

void OnProcess(void* data) {
    auto* impl = static_cast<Impl*>(data);
    pw_buffer* newest = nullptr;
    // Drains every queued buffer and reads each one's cursor metadata, so no position update is
    // skipped; all but the last go straight back to the stream.
    while (pw_buffer* b = pw_stream_dequeue_buffer(impl->stream)) {
        ReadPointer(impl, b);
        if (newest) pw_stream_queue_buffer(impl->stream, newest);
        newest = b;
    }
    if (!newest) return;
    // A buffer that arrives before any format, or one View cannot read, is returned unused. A
    // DMA-BUF with neither PipeWire's data nor a mapping from OnAddBuffer could not be mapped, so
    // shared memory is requested.
    if (!impl->formatKnown || !impl->View(newest).data) {
        const spa_data& d = newest->buffer->datas[0];
        if (d.type == SPA_DATA_DmaBuf && !d.data && !newest->user_data) RefuseDmabuf(impl);
        pw_stream_queue_buffer(impl->stream, newest);
        return;
    }
    // The previously held buffer goes back only now, so a reader always has a readable frame.
    if (impl->held) pw_stream_queue_buffer(impl->stream, impl->held);
    impl->held = newest;
    // A real frame replaces the copy kept over a renegotiation.
    if (impl->kept.data) {
        impl->kept = {};
        impl->keptPixels = {};
    }
    ++impl->frames;
    // Wakes WaitForFrame.
    pw_thread_loop_signal(impl->loop, false);
}

void OnStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error) {
    auto* impl = static_cast<Impl*>(data);
    // UNCONNECTED ends the stream only when it is entered from another state.
    if (state == PW_STREAM_STATE_ERROR)
        impl->End(std::string("the PipeWire stream failed: ") + (error ? error : "no reason given"));
    else if (state == PW_STREAM_STATE_UNCONNECTED && old != PW_STREAM_STATE_UNCONNECTED)
        impl->End("the PipeWire stream was disconnected");
}

void OnCoreError(void* data, std::uint32_t id, int, int res, const char* message) {
    auto* impl = static_cast<Impl*>(data);
    // Errors on other ids are ignored. EPIPE on the core means the connection closed.
    if (id == PW_ID_CORE && res == -EPIPE)
        impl->End("PipeWire went away");
    else if (id == PW_ID_CORE)
        impl->End(std::string("PipeWire reported an error: ") + (message ? message : ""));
}

// The desktop ended the cast (or its portal went away): the node the stream reads is gone.
void OnGlobalRemove(void* data, std::uint32_t id) {
    auto* impl = static_cast<Impl*>(data);
    if (id == impl->node) impl->End("the desktop ended the screen cast (its PipeWire node is gone)");
}

// Only global_remove is handled; the other registry events stay null.
const pw_registry_events kRegistryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global_remove = OnGlobalRemove;
    return events;
}();

const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = OnStateChanged;
    events.param_changed = OnParamChanged;
    events.add_buffer = OnAddBuffer;
    events.remove_buffer = OnRemoveBuffer;
    events.process = OnProcess;
    return events;
}();

const pw_core_events kCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = OnCoreError;
    return events;
}();

}  // namespace

// Initialises PipeWire once per process and starts the loop thread. Under the loop's lock it then
// connects through `fd`, listens to core, registry and stream events and connects the stream. On
// failure it returns null and sets `why` when one is given.
std::unique_ptr<PipeWireStream> PipeWireStream::Open(int fd, unsigned node, int frameRate,
                                                     std::string* why) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    std::unique_ptr<PipeWireStream> result(new PipeWireStream(std::make_unique<Impl>()));
    Impl* p = result->impl_.get();
    p->frameRate = frameRate > 0 ? frameRate : 30;
    p->loop = pw_thread_loop_new("rz-screen-cast", nullptr);
    if (p->loop) p->context = pw_context_new(pw_thread_loop_get_loop(p->loop), nullptr, 0);
    if (!p->context || pw_thread_loop_start(p->loop) < 0) {
        if (why) *why = "PipeWire could not start its thread";
        // Nothing has taken the fd yet, so it is closed here.
        close(fd);
        return nullptr;
    }
    // Holding the lock keeps callbacks on the loop thread from running against a half-built Impl.
    pw_thread_loop_lock(p->loop);
    p->core = pw_context_connect_fd(p->context, fd, nullptr, 0);
    if (!p->core) {
        if (why) *why = std::string("PipeWire refused the cast's connection: ") + std::strerror(errno);
        pw_thread_loop_unlock(p->loop);
        return nullptr;
    }
    pw_core_add_listener(p->core, &p->coreListener, &kCoreEvents, p);
    p->node = node;
    p->registry = pw_core_get_registry(p->core, PW_VERSION_REGISTRY, 0);
    // Without a registry, the node's removal goes unnoticed; stream state changes can still end
    // the stream.
    if (p->registry) pw_registry_add_listener(p->registry, &p->registryListener, &kRegistryEvents, p);
    p->stream = pw_stream_new(p->core, "rz-screen",
                              pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!p->stream) {
        if (why) *why = "PipeWire could not make a stream";
        pw_thread_loop_unlock(p->loop);
        return nullptr;
    }
    pw_stream_add_listener(p->stream, &p->streamListener, &kStreamEvents, p);
    std::uint8_t buffer[2048];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[2];
    const int n = p->Params(params, &b);
    // MAP_BUFFERS has PipeWire map memory buffers, so View finds d.data set for them.
    const int res = pw_stream_connect(
        p->stream, PW_DIRECTION_INPUT, node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params,
        static_cast<std::uint32_t>(n));
    pw_thread_loop_unlock(p->loop);
    if (res < 0) {
        if (why) *why = "PipeWire could not connect to the cast's node " + std::to_string(node) +
                        ": " + std::strerror(-res);
        return nullptr;
    }
    return result;
}

PipeWireStream::PipeWireStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PipeWireStream::~PipeWireStream() {
    Impl* p = impl_.get();
    p->ended = true;  // a close, not a fault: the disconnection below is not logged
    if (p->loop) pw_thread_loop_stop(p->loop);  // joins the loop's thread
    if (p->stream) {
        pw_stream_disconnect(p->stream);
        pw_stream_destroy(p->stream);  // unmaps what OnAddBuffer mapped
    }
    if (p->registry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(p->registry));
    if (p->core) pw_core_disconnect(p->core);
    if (p->context) pw_context_destroy(p->context);
    if (p->loop) pw_thread_loop_destroy(p->loop);
}

// Calls `read` under the loop's lock, so the frame can be neither requeued nor unmapped while it
// is copied. Returns false, without calling, once the stream has ended or while there is no frame.
bool PipeWireStream::ReadNewest(const std::function<void(const FrameView&)>& read) {
    pw_thread_loop_lock(impl_->loop);
    const FrameView frame = impl_->ended ? FrameView{} : impl_->Newest();
    if (frame.data) read(frame);
    pw_thread_loop_unlock(impl_->loop);
    return frame.data != nullptr;
}

// Waits until a frame is held, the stream ends or `ms` passes. The deadline is absolute, so a
// spurious wakeup does not extend the wait.
bool PipeWireStream::WaitForFrame(int ms) {
    pw_thread_loop_lock(impl_->loop);
    timespec until{};
    pw_thread_loop_get_time(impl_->loop, &until, static_cast<std::int64_t>(ms) * SPA_NSEC_PER_MSEC);
    while (!impl_->held && !impl_->ended)
        if (pw_thread_loop_timed_wait_full(impl_->loop, &until) != 0) break;
    const bool ok = impl_->held && !impl_->ended;
    pw_thread_loop_unlock(impl_->loop);
    return ok;
}

CastPointer PipeWireStream::Pointer() const {
    pw_thread_loop_lock(impl_->loop);
    CastPointer pointer = impl_->pointer;
    pw_thread_loop_unlock(impl_->loop);
    return pointer;
}

// Reads the atomic without taking the lock.
bool PipeWireStream::Ended() const { return impl_->ended; }

void PipeWireStream::End(const std::string& reason) { impl_->End(reason); }

// The frame count and negotiated size, read together under the lock.
StreamCounters PipeWireStream::Counters() const {
    pw_thread_loop_lock(impl_->loop);
    StreamCounters counters{impl_->frames, impl_->width, impl_->height};
    pw_thread_loop_unlock(impl_->loop);
    return counters;
}

}  // namespace platform::wayland
