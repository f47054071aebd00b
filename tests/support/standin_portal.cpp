// rz_standin_portal: a desktop portal for the tests, on the session bus as
// org.freedesktop.portal.Desktop. It answers the ScreenCast interface (version 4: monitor and
// window sources; hidden, embedded and metadata cursors; restore tokens) and the GlobalShortcuts
// interface (version 1) with requests, responses, sessions and signals as a desktop's portal
// does, and produces the casts itself as PipeWire streams on the session's daemon:
//   - the monitor, 1920x1080: white with a black 100x100 square at (1700, 900);
//   - where the session has two monitors (RZ_TWO_MONITORS) and several are asked for, a second
//     one at 1920,0, 1920x1080: blue-grey (64, 128, 192) with a black 100x100 square at (60, 900)
//     of its own;
//   - the window, 400x300 at first: four quadrants, red, green, blue and yellow (top-left,
//     top-right, bottom-left, bottom-right) at whatever size it has.
// With cursor mode metadata each buffer carries the pointer (moved and reshaped by the test);
// between full pictures the streams send buffers that carry only the pointer. With cursor mode
// embedded the pointer is drawn into the picture; hidden, it is nowhere.
// The tests steer it through /rz/standin, interface rz.test.StandIn:
//   MoveCursor(i x, i y, u shape)  shape 0 hides the pointer, 1 an 8x8 black square (hotspot
//                                  0,0), 2 a 12x20 blue bar (hotspot 6,10)
//   ResizeWindow(i width, i height)
//   UseBuffers(s kind)             the streams of the next cast only: "dmabuf" as DMA-BUF with
//                                  the LINEAR modifier alone, "dmabuf-tiled" offering a tiled
//                                  modifier (not as a must) with DMA-BUF or shared memory; both
//                                  with rows padded to width x 4 + 64 bytes (magenta) from byte
//                                  256 of a memfd. Otherwise shared memory, rows unpadded.
//   CloseWindow()                  the window goes away: its stream ends
//   RefuseShortcut(s id)           that shortcut is not given at the next binding (only)
//   AssignShortcut(s id, s keys)   that shortcut is given with `keys` in place of its preferred
//                                  trigger at the next binding (only)
//   Activate(s id)                 a bound shortcut is pressed and released
//   OfferCursorModes(u modes)      AvailableCursorModes from now on (at first 7: hidden,
//                                  embedded and metadata)
//   Calls() -> s                   the portal calls so far, one a line ("Method key=value ...")
// The chooser refuses (response 1) while the file $RZ_CHOOSER_REFUSE exists, unless a restore
// token it gave is offered. With two monitors it shares both, unless the user's answers wait in
// $RZ_CHOOSER_ANSWERS (an output's name a line, HEADLESS-1 or HEADLESS-2): each cast asked for
// without a token then shares the one named on the first line, which it takes off.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTimer>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#pragma GCC diagnostic pop

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

// Fakes the desktop portal for tests. A QDBusVirtualObject receives every call on the portal path
// and the control path, answers each portal method with a reply carrying a request handle followed
// by a Response signal, and keeps session, restore-token, shortcut and pointer state between
// calls. Starting a cast opens one Producer per shared source through the PipeWire wrapper, which
// runs every stream on one thread loop; each Producer's timer fills buffers from its own picture
// and the shared Pointer. The D-Bus thread and the loop thread share the Pointer and the
// Producers, so control calls that change them take the loop's lock. PipeWire is started before
// the objects and the bus name are registered, and Start waits for a stream's node id before it
// responds.
struct StreamEntry {
    // The stream's PipeWire node id; together with props it is marshalled as one (ua{sv}) struct
    // in the Start response's "streams" list.
    uint node = 0;
    QVariantMap props;
};
Q_DECLARE_METATYPE(StreamEntry)
QDBusArgument& operator<<(QDBusArgument& arg, const StreamEntry& e) {
    arg.beginStructure();
    arg << e.node << e.props;
    arg.endStructure();
    return arg;
}
// Needed alongside operator<< because qDBusRegisterMetaType requires both directions.
const QDBusArgument& operator>>(const QDBusArgument& arg, StreamEntry& e) {
    arg.beginStructure();
    arg >> e.node >> e.props;
    arg.endStructure();
    return arg;
}

// A shortcut id with its properties as (sa{sv}); used both to read the list BindShortcuts receives
// and to send back the shortcuts that were given.
struct ShortcutEntry {
    QString id;
    QVariantMap props;
};
Q_DECLARE_METATYPE(ShortcutEntry)
QDBusArgument& operator<<(QDBusArgument& arg, const ShortcutEntry& e) {
    arg.beginStructure();
    arg << e.id << e.props;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, ShortcutEntry& e) {
    arg.beginStructure();
    arg >> e.id >> e.props;
    arg.endStructure();
    return arg;
}

namespace {

// Requests and sessions get handles beneath this path, and main registers it with SubPath, so
// messages to those handles reach the same Portal object.
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// The largest cursor bitmap side that the cursor meta is sized for; the shapes drawn are at most
// 12x20.
constexpr int kCursorMax = 64;
// A cursor struct, a bitmap header and a 64x64 bitmap at 4 bytes a pixel (16384 bytes); a 12x20
// bar needs only 960 of them.
constexpr std::size_t kCursorMetaSize =
    sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + kCursorMax * kCursorMax * 4;

// How a cast's buffers are made.
enum class Buffers { Shm, Dmabuf, DmabufTiled };
constexpr std::uint64_t kTiledModifier = 0x0100000000000001ULL;  // a vendor's X-tiled layout
// For the DMA-BUF kinds a 1920-wide picture gets a stride of 1920*4+64 = 7744 bytes and starts at
// byte 256, so a 1080-row buffer is 256+7744*1080 = 8363776 bytes.
constexpr int kRowPadding = 64, kDataOffset = 256;  // with DMA-BUF offered

// One instance lives in Portal and every Producer points at it; MoveCursor writes it under the
// loop lock and Tick reads it on the loop thread.
struct Pointer {
    // Starts at the centre of the 1920x1080 monitor with shape 1, the square.
    int x = 960, y = 540;
    unsigned shape = 1;
    // Starts at 1 while a new Producer's sentSerial is 0, so the first buffer with cursor meta
    // always carries the bitmap.
    unsigned serial = 1;  // raised when the shape changes
};

// One cast: a PipeWire output stream driven by a timer on the portal's thread loop.
struct Producer {
    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    // Created disarmed in Open, armed and disarmed in StateChanged, destroyed in Close before the
    // stream.
    spa_source* timer = nullptr;
    bool window = false;
    bool second = false;        // the second monitor's picture
    Buffers buffers = Buffers::Shm;
    // Open sets the requested size; ParamChanged replaces both with the negotiated size.
    int width = 0, height = 0;  // the picture's size (the negotiated one follows it)
    // Bytes per row, set only in ParamChanged; zero until a format is known.
    int stride = 0;
    // Tick does nothing until a format arrived, since stride and buffer sizes are unknown before.
    bool formatKnown = false;
    bool dirty = true;          // the picture changed since the last full buffer
    // Counts only ticks on which the picture was clean; every 10th such tick sends a full picture
    // anyway.
    int ticks = 0;
    unsigned sentSerial = 0;    // the pointer shape last sent
    // Owned by Portal, which outlives every Producer it opens.
    const Pointer* pointer = nullptr;
    // Set from cursor mode 4; cursorEmbedded from mode 2; mode 1 (hidden) sets neither.
    bool cursorMeta = false;
    bool cursorEmbedded = false;  // the pointer is drawn into the picture

    // Builds an EnumFormat for BGRx at w x h with a fixed 30/1 rate; for the DMA-BUF kinds it adds
    // one modifier, 0 for LINEAR (mandatory) or the tiled one (not mandatory). The caller provides
    // the builder and its 1024-byte storage, which must outlive the returned pod's use.
    static const spa_pod* Format(spa_pod_builder* b, int w, int h, Buffers buffers) {
        spa_rectangle size{static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
        spa_fraction rate{30, 1};
        spa_pod_frame frame;
        spa_pod_builder_push_object(b, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
        spa_pod_builder_add(b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
                            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
                            SPA_FORMAT_VIDEO_format, SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx),
                            SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
                            SPA_POD_Fraction(&rate), SPA_FORMAT_VIDEO_maxFramerate,
                            SPA_POD_Fraction(&rate), 0);
        if (buffers != Buffers::Shm) {
            const bool linear = buffers == Buffers::Dmabuf;
            spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_modifier, linear ? SPA_POD_PROP_FLAG_MANDATORY : 0);
            spa_pod_builder_long(b, static_cast<int64_t>(linear ? 0 : kTiledModifier));
        }
        return static_cast<const spa_pod*>(spa_pod_builder_pop(b, &frame));
    }

    // The BGRx word for a pixel. An embedded pointer is checked first so it covers any picture;
    // with the bar at (100, 100) the box is left 94, top 90 and spans x 94..105, y 90..109.
    // Otherwise the second monitor, the first monitor or the window quadrants decide.
    uint32_t Pixel(int x, int y) const {
        if (cursorEmbedded && pointer->shape != 0) {
            const bool square = pointer->shape == 1;
            const int left = pointer->x - (square ? 0 : 6), top = pointer->y - (square ? 0 : 10);
            if (x >= left && x < left + (square ? 8 : 12) && y >= top && y < top + (square ? 8 : 20))
                return square ? 0xff000000 : 0xff0000ff;
        }
        if (second) return x >= 60 && x < 160 && y >= 900 && y < 1000 ? 0xff000000 : 0xff4080c0;
        if (!window) return x >= 1700 && x < 1800 && y >= 900 && y < 1000 ? 0xff000000 : 0xffffffff;
        // Quadrant index is 2*bottom + right: in a 400x300 window, (250, 200) has right and bottom
        // set and takes index 3, the fourth colour.
        const bool right = x >= width / 2, bottom = y >= height / 2;
        static const uint32_t quadrant[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};
        return quadrant[(bottom ? 2 : 0) + (right ? 1 : 0)];
    }

    // Fills the cursor meta only where the reader asked for it. id 0 means no pointer; otherwise
    // position and hotspot are written on every buffer, while the bitmap is attached only when the
    // shape changed since the last one sent, and bitmap_offset 0 tells the reader none is
    // attached.
    void WriteCursor(spa_buffer* buf) {
        auto* mcs = static_cast<spa_meta_cursor*>(
            spa_buffer_find_meta_data(buf, SPA_META_Cursor, sizeof(spa_meta_cursor)));
        if (!mcs) return;
        if (pointer->shape == 0) {
            mcs->id = 0;
            return;
        }
        mcs->id = 1;
        mcs->flags = 0;
        mcs->position.x = pointer->x;
        mcs->position.y = pointer->y;
        mcs->bitmap_offset = 0;
        const bool square = pointer->shape == 1;
        mcs->hotspot.x = square ? 0 : 6;
        mcs->hotspot.y = square ? 0 : 10;
        if (sentSerial == pointer->serial) return;  // the shape is known to the reader
        sentSerial = pointer->serial;
        // The bitmap header sits right after the cursor struct and its pixels right after the
        // header, within the kCursorMetaSize layout.
        mcs->bitmap_offset = sizeof(spa_meta_cursor);
        auto* mb = SPA_PTROFF(mcs, mcs->bitmap_offset, spa_meta_bitmap);
        const int w = square ? 8 : 12, h = square ? 8 : 20;
        mb->format = SPA_VIDEO_FORMAT_BGRA;
        mb->size.width = w;
        mb->size.height = h;
        mb->stride = w * 4;
        mb->offset = sizeof(spa_meta_bitmap);
        auto* pixels = SPA_PTROFF(mb, mb->offset, uint8_t);
        // Every pixel is opaque BGRA: the square is black, the bar has only its blue byte at 255.
        for (int i = 0; i < w * h; ++i) {
            uint8_t* p = pixels + i * 4;
            p[0] = square ? 0 : 255;  // B
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        }
    }

    // Runs on the loop thread from the timer. A buffer always goes back to the stream; chunk->size
    // stays 0 when no picture is written, so such a buffer carries only the cursor meta.
    void Tick() {
        if (!formatKnown) return;
        pw_buffer* b = pw_stream_dequeue_buffer(stream);
        if (!b) return;
        spa_buffer* buf = b->buffer;
        auto* p = static_cast<uint8_t*>(buf->datas[0].data);
        // A buffer without mapped memory, such as one whose memfd could not be made, is returned
        // empty.
        if (!p) {
            pw_stream_queue_buffer(stream, b);
            return;
        }
        if (cursorMeta) WriteCursor(buf);
        // ticks is only advanced while clean because of the short-circuit; after a dirty full
        // buffer, the next nine ticks send pointer-only buffers and the tenth a full one, about
        // every 330 ms.
        const bool full = dirty || ++ticks % 10 == 0;
        spa_chunk* chunk = buf->datas[0].chunk;
        // Every non-Shm kind goes through AddBuffer, so its pixels start at byte 256 whether the
        // buffer is DMA-BUF or memfd.
        const int offset = buffers == Buffers::Shm ? 0 : kDataOffset;
        chunk->offset = offset;
        chunk->stride = stride;
        chunk->size = 0;
        // A buffer smaller than offset plus stride*height, as it can be while a new size is
        // negotiated, stays empty instead of being overrun.
        if (full && static_cast<uint32_t>(offset + stride * height) <= buf->datas[0].maxsize) {
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(p + offset + static_cast<std::size_t>(y) * stride);
                for (int x = 0; x < width; ++x) row[x] = Pixel(x, y);
                // Fills the row padding: with 64 padding bytes that is 16 extra words a row; with
                // Shm stride/4 equals width and nothing is written.
                for (int x = width; x < stride / 4; ++x) row[x] = 0xffff00ff;
            }
            chunk->size = static_cast<uint32_t>(stride * height);
            // Cleared only once a full picture was written, so a too-small buffer leaves the next
            // tick to retry.
            dirty = false;
        }
        pw_stream_queue_buffer(stream, b);
    }

    // Reacts to a negotiated Format: adopts its size, derives stride, marks the picture dirty and
    // answers with Buffers and Meta params, asking for 2 to 8 buffers (4 preferred) of one block
    // each.
    void ParamChanged(const spa_pod* param) {
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) return;
        width = static_cast<int>(info.size.width);
        height = static_cast<int>(info.size.height);
        // E.g. 400x300: Shm gives stride 1600 and buffers of 480000 bytes; DMA-BUF kinds give 1664
        // and 256+499200 = 499456 bytes.
        stride = width * 4 + (buffers == Buffers::Shm ? 0 : kRowPadding);
        formatKnown = true;
        dirty = true;
        const int offset = buffers == Buffers::Shm ? 0 : kDataOffset;
        // Allowed data types: Shm takes memfd or plain memory, Dmabuf only DMA-BUF, the tiled kind
        // DMA-BUF or memfd.
        const int types = buffers == Buffers::Shm      ? (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)
                          : buffers == Buffers::Dmabuf ? 1 << SPA_DATA_DmaBuf
                                                       : (1 << SPA_DATA_DmaBuf) | (1 << SPA_DATA_MemFd);
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[2];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
            SPA_PARAM_BUFFERS_size, SPA_POD_Int(offset + stride * height), SPA_PARAM_BUFFERS_stride,
            SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(types)));
        // The reader may take anything from a bare cursor struct up to the full size with bitmap
        // room.
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(kCursorMetaSize, sizeof(spa_meta_cursor), kCursorMetaSize)));
        pw_stream_update_params(stream, params, 2);
    }

    // Buffers of its own (with DMA-BUF offered): a memfd each, as DMA-BUF where the reader takes
    // that, else as shared memory; mapped here to be drawn into.
    void AddBuffer(pw_buffer* buffer) {
        spa_data& d = buffer->buffer->datas[0];
        // On entry d.type holds the bitmask of data types the negotiation left; DMA-BUF wins when
        // it is present, otherwise memfd.
        const bool dmabuf = (d.type & (1u << SPA_DATA_DmaBuf)) != 0;
        d.type = dmabuf ? SPA_DATA_DmaBuf : SPA_DATA_MemFd;
        d.flags = SPA_DATA_FLAG_READWRITE;
        d.fd = memfd_create(dmabuf ? "standin-dmabuf" : "standin-memfd", MFD_CLOEXEC);
        d.mapoffset = 0;
        d.maxsize = static_cast<uint32_t>(kDataOffset + stride * height);
        d.data = nullptr;
        // On failure data stays null, which Tick treats as an empty buffer; the fd, if made, is
        // kept for RemoveBuffer to close.
        if (d.fd < 0 || ftruncate(d.fd, d.maxsize) != 0) return;
        // The whole file is mapped from byte 0, so Tick's 256-byte offset falls inside the
        // mapping.
        void* p = mmap(nullptr, d.maxsize, PROT_READ | PROT_WRITE, MAP_SHARED, d.fd, 0);
        if (p != MAP_FAILED) d.data = p;
        std::fprintf(stderr, "standin portal: a %s buffer, %d bytes a row\n", dmabuf ? "DMA-BUF" : "memfd", stride);
    }
    // Undoes AddBuffer; fd -1 and data null make a second call do nothing.
    void RemoveBuffer(pw_buffer* buffer) {
        spa_data& d = buffer->buffer->datas[0];
        if (d.data) munmap(d.data, d.maxsize);
        if (d.fd >= 0) close(static_cast<int>(d.fd));
        d.data = nullptr;
        d.fd = -1;
    }

    // Ticks 30 times a second once the stream is streaming.
    void StateChanged(pw_stream_state state) {
        // The first expiry comes 1 ns after arming and then every 33 ms; outside streaming the
        // timer is disarmed.
        timespec value{0, 1}, interval{0, 33 * SPA_NSEC_PER_MSEC};
        if (state == PW_STREAM_STATE_STREAMING) {
            // The first buffer after streaming starts is a full picture.
            dirty = true;
            pw_loop_update_timer(pw_thread_loop_get_loop(loop), timer, &value, &interval, false);
        } else {
            pw_loop_update_timer(pw_thread_loop_get_loop(loop), timer, nullptr, nullptr, false);
        }
        // Wakes Open's timed wait, which then rechecks the node id.
        pw_thread_loop_signal(loop, false);
    }
};

// One event table shared by every stream; the user data is the Producer. A null param, or any
// param but Format, is ignored. Buffer add and remove go to the Producer only for non-Shm streams,
// which are connected with ALLOC_BUFFERS; Shm streams take PipeWire's mapped buffers.
const pw_stream_events kProducerEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = [](void* d, pw_stream_state, pw_stream_state state, const char*) {
        static_cast<Producer*>(d)->StateChanged(state);
    };
    e.param_changed = [](void* d, uint32_t id, const spa_pod* param) {
        if (param && id == SPA_PARAM_Format) static_cast<Producer*>(d)->ParamChanged(param);
    };
    e.add_buffer = [](void* d, pw_buffer* b) {
        if (static_cast<Producer*>(d)->buffers != Buffers::Shm) static_cast<Producer*>(d)->AddBuffer(b);
    };
    e.remove_buffer = [](void* d, pw_buffer* b) {
        if (static_cast<Producer*>(d)->buffers != Buffers::Shm) static_cast<Producer*>(d)->RemoveBuffer(b);
    };
    return e;
}();

// Owns the thread loop, context and core; every stream call is made under the loop lock because
// the loop runs on its own thread.
class PipeWire {
public:
    // Initialises PipeWire, creates the loop and context, starts the loop thread and connects the
    // core under the lock; false if the thread fails to start or no core connects.
    bool Start() {
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("standin-portal", nullptr);
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
        if (pw_thread_loop_start(loop_) < 0) return false;
        pw_thread_loop_lock(loop_);
        core_ = pw_context_connect(context_, nullptr, 0);
        pw_thread_loop_unlock(loop_);
        return core_ != nullptr;
    }

    // A new cast stream; its node id once PipeWire gave one (0 on failure).
    uint Open(std::unique_ptr<Producer>& slot, bool window, bool second, int w, int h, uint cursorMode,
              const Pointer* pointer, Buffers buffers) {
        // Any stream already in this slot is closed first, so a slot holds at most one.
        Close(slot);
        pw_thread_loop_lock(loop_);
        slot = std::make_unique<Producer>();
        Producer* p = slot.get();
        p->loop = loop_;
        p->window = window;
        p->second = second;
        p->buffers = buffers;
        p->width = w;
        p->height = h;
        p->pointer = pointer;
        p->cursorMeta = cursorMode == 4;
        p->cursorEmbedded = cursorMode == 2;
        // The timer is added disarmed; StateChanged arms it once the stream streams.
        p->timer = pw_loop_add_timer(pw_thread_loop_get_loop(loop_),
                                     [](void* d, uint64_t) { static_cast<Producer*>(d)->Tick(); }, p);
        p->stream = pw_stream_new(core_, window ? "standin-window" : second ? "standin-monitor-2" : "standin-monitor",
                                  pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
        pw_stream_add_listener(p->stream, &p->listener, &kProducerEvents, p);
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[1] = {Producer::Format(&b, w, h, buffers)};
        // Shm streams use buffers PipeWire maps; the others allocate their own through add_buffer.
        // DRIVER makes the stream drive its own timing.
        const int alloc = buffers == Buffers::Shm ? PW_STREAM_FLAG_MAP_BUFFERS : PW_STREAM_FLAG_ALLOC_BUFFERS;
        pw_stream_connect(p->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | alloc), params, 1);
        // Waits up to 3 seconds for the node id; the timed wait releases the lock so the loop
        // thread can process events, and a timeout leaves the id invalid, which is returned as 0.
        timespec until{};
        pw_thread_loop_get_time(loop_, &until, 3 * SPA_NSEC_PER_SEC);
        uint node = SPA_ID_INVALID;
        while ((node = pw_stream_get_node_id(p->stream)) == SPA_ID_INVALID)
            if (pw_thread_loop_timed_wait_full(loop_, &until) != 0) break;
        pw_thread_loop_unlock(loop_);
        return node == SPA_ID_INVALID ? 0 : node;
    }

    // Only offers a new EnumFormat; width, height and stride change when the renegotiated Format
    // reaches ParamChanged. A null producer, as after the window closed, is ignored.
    void Resize(Producer* p, int w, int h) {
        if (!p) return;
        pw_thread_loop_lock(loop_);
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[1] = {Producer::Format(&b, w, h, p->buffers)};
        pw_stream_update_params(p->stream, params, 1);
        pw_thread_loop_unlock(loop_);
    }

    // The timer is removed before the stream so no Tick runs on a destroyed stream; the Producer
    // is freed after unlocking, once the loop holds neither of its sources.
    void Close(std::unique_ptr<Producer>& slot) {
        if (!slot) return;
        pw_thread_loop_lock(loop_);
        pw_loop_destroy_source(pw_thread_loop_get_loop(loop_), slot->timer);
        pw_stream_destroy(slot->stream);
        pw_thread_loop_unlock(loop_);
        slot.reset();
    }

    // Lets Portal change state the loop thread reads, such as the Pointer.
    void Lock() { pw_thread_loop_lock(loop_); }
    void Unlock() { pw_thread_loop_unlock(loop_); }

private:
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
};

// A connection to the PipeWire daemon for the recorder (OpenPipeWireRemote).
int PipeWireSocket() {
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The socket path is built from XDG_RUNTIME_DIR; snprintf cuts it to fit sun_path.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s/pipewire-0", dir.constData());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    // The caller owns the returned fd; -1 on any failure.
    return fd;
}

// Registered on both the portal path and the control path; handleMessage dispatches by path, then
// interface.
class Portal : public QDBusVirtualObject {
public:
    explicit Portal(QDBusConnection bus) : bus_(std::move(bus)) {}
    bool Start() { return pipewire_.Start(); }

    // Returns no introspection data.
    QString introspect(const QString&) const override { return {}; }

    // The control path is checked first, whatever the interface; a message that matches nothing
    // returns false and is left unhandled.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        const QString iface = m.interface(), member = m.member();
        if (m.path() == QLatin1String("/rz/standin")) return Control(m);
        if (iface == QLatin1String("org.freedesktop.DBus.Properties")) return Properties(m);
        if (iface == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
            Log("Session.Close", m.path());
            // Only closing the cast session stops casts; closing the shortcuts session just
            // forgets its handle.
            if (m.path() == castSession_) StopCasts();
            if (m.path() == keysSession_) keysSession_.clear();
            bus_.send(m.createReply());
            return true;
        }
        if (iface == QLatin1String("org.freedesktop.portal.Request")) {
            // Request calls, such as Close, get a bare reply and change nothing.
            bus_.send(m.createReply());
            return true;
        }
        if (iface == kScreenCast) return ScreenCast(m);
        if (iface == kShortcuts) return Shortcuts(m);
        return false;
    }

private:
    // Appends one line to calls_, which Calls returns whole; nothing clears it.
    void Log(const QString& method, const QString& detail) {
        calls_ += method + QLatin1Char(' ') + detail + QLatin1Char('\n');
    }

    // Strips the leading colon from the sender's unique name and turns dots into underscores:
    // sender ":1.42" with token "t" gives kPath + "/request/1_42/t".
    QString HandlePath(const QDBusMessage& m, const QString& kind, const QString& token) const {
        QString sender = m.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return kPath + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') + token;
    }

    // Replies with the request's handle, then sends its Response.
    void Answer(const QDBusMessage& m, const QVariantMap& options, uint code, const QVariantMap& results) {
        const QString request = HandlePath(m, QStringLiteral("request"),
                                           options.value(QStringLiteral("handle_token")).toString());
        bus_.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // Codes used here: 0 success, 1 refused by the chooser, 2 failure to open a stream. The
        // Response follows the reply at once, on the handle derived from handle_token.
        response << code << results;
        bus_.send(response);
    }

    // Serves Get and GetAll: ScreenCast reports version 4, source types 3 (monitor and window) and
    // the current cursor modes; GlobalShortcuts reports version 1; any other interface has no
    // properties. Other members return false.
    bool Properties(const QDBusMessage& m) {
        const QString iface = m.arguments().value(0).toString();
        QVariantMap props;
        if (iface == kScreenCast)
            props = {{QStringLiteral("version"), 4u},
                     {QStringLiteral("AvailableSourceTypes"), 3u},
                     {QStringLiteral("AvailableCursorModes"), cursorModes_}};
        else if (iface == kShortcuts)
            props = {{QStringLiteral("version"), 1u}};
        if (m.member() == QLatin1String("GetAll")) {
            bus_.send(m.createReply(QVariant::fromValue(props)));
        } else if (m.member() == QLatin1String("Get")) {
            const QString name = m.arguments().value(1).toString();
            // A Get for a name not in props gets an UnknownProperty error.
            if (!props.contains(name)) {
                bus_.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name));
            } else {
                bus_.send(m.createReply(QVariant::fromValue(QDBusVariant(props.value(name)))));
            }
        } else {
            return false;
        }
        return true;
    }

    // Handles the four ScreenCast methods; any other member returns false.
    bool ScreenCast(const QDBusMessage& m) {
        const QString member = m.member();
        const QVariantList args = m.arguments();
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(0));
            // Only one cast session exists at a time: a new CreateSession stops the previous one's
            // casts.
            StopCasts();
            castSession_ = HandlePath(m, QStringLiteral("session"),
                                      options.value(QStringLiteral("session_handle_token")).toString());
            Log(member, castSession_);
            Answer(m, options, 0, {{QStringLiteral("session_handle"), castSession_}});
            return true;
        }
        if (member == QLatin1String("SelectSources")) {
            // Argument 0 is the session handle; options come second. Defaults are a monitor,
            // hidden cursor, no persistence, single source.
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(1));
            types_ = options.value(QStringLiteral("types"), 1u).toUInt();
            cursorMode_ = options.value(QStringLiteral("cursor_mode"), 1u).toUInt();
            persist_ = options.value(QStringLiteral("persist_mode"), 0u).toUInt();
            multiple_ = options.value(QStringLiteral("multiple"), false).toBool();
            offeredToken_ = options.value(QStringLiteral("restore_token")).toString();
            Log(member, QStringLiteral("types=%1 cursor_mode=%2 persist_mode=%3 restore_token=%4 multiple=%5")
                            .arg(types_).arg(cursorMode_).arg(persist_).arg(offeredToken_).arg(multiple_));
            Answer(m, options, 0, {});
            return true;
        }
        if (member == QLatin1String("Start")) {
            // Start's options are the third argument, after the session handle and parent window.
            StartCast(m, qdbus_cast<QVariantMap>(args.value(2)));
            return true;
        }
        if (member == QLatin1String("OpenPipeWireRemote")) {
            const int fd = PipeWireSocket();
            Log(member, QString::number(fd >= 0));
            if (fd < 0) {
                bus_.send(m.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                             QStringLiteral("no PipeWire")));
                return true;
            }
            // QDBusUnixFileDescriptor duplicates the descriptor, so the local one is closed right
            // after sending.
            bus_.send(m.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
            close(fd);
            return true;
        }
        return false;
    }

    // Starts the sources chosen by SelectSources and answers with their streams. A restore token
    // counts only if this portal gave it and it is still unused.
    void StartCast(const QDBusMessage& m, const QVariantMap& options) {
        const bool restored = !offeredToken_.isEmpty() && tokens_.contains(offeredToken_);
        // The offered token is dropped whether or not it matched, so each token restores once.
        tokens_.remove(offeredToken_);  // single-use
        const QByteArray refuse = qgetenv("RZ_CHOOSER_REFUSE");
        if (!restored && !refuse.isEmpty() && QFile::exists(QString::fromLocal8Bit(refuse))) {
            Log(QStringLiteral("Start"), QStringLiteral("refused"));
            Answer(m, options, 1, {});
            return;
        }
        // A window is cast only when window is asked for without monitor; types 3 gives a monitor.
        const bool window = types_ & 2 && !(types_ & 1);
        // Takes the buffer kind set by UseBuffers and resets it, so it applies to this cast only.
        const Buffers buffers = std::exchange(nextBuffers_, Buffers::Shm);
        const bool twoMonitors = !window && !qgetenv("RZ_TWO_MONITORS").isEmpty();
        // A restored cast does not consume a chooser answer.
        const QString answer = twoMonitors && !restored ? TakeAnswer() : QString();
        // Without two monitors: only the first. With two: answer HEADLESS-2 gives only the second,
        // HEADLESS-1 only the first, no answer gives both when multiple was asked and otherwise
        // only the first.
        const bool left = !twoMonitors || answer != QLatin1String("HEADLESS-2");
        const bool right = twoMonitors && (answer == QLatin1String("HEADLESS-2") || (answer.isEmpty() && multiple_));
        const uint node = window ? pipewire_.Open(window_, true, false, 400, 300, cursorMode_, &pointer_, buffers)
                          : left ? pipewire_.Open(monitor_, false, false, 1920, 1080, cursorMode_, &pointer_, buffers)
                                 : 0;
        const uint second =
            right ? pipewire_.Open(second_, false, true, 1920, 1080, cursorMode_, &pointer_, buffers) : 0;
        // If either requested stream fails to get a node, Start answers with code 2.
        if ((left && node == 0) || (right && second == 0)) {
            Answer(m, options, 2, {});
            return;
        }
        QList<StreamEntry> streams;
        if (window) {
            streams.append({node, {{QStringLiteral("source_type"), 2u},
                                   {QStringLiteral("size"), QVariant::fromValue(Pair(400, 300))}}});
        } else {
            // Monitor i sits at x = 1920*i, so the second one is reported at (1920, 0).
            for (int i = 0; i < 2; ++i)
                if (i == 0 ? left : right)
                    streams.append({i == 0 ? node : second,
                                    {{QStringLiteral("source_type"), 1u},
                                     {QStringLiteral("position"), QVariant::fromValue(Pair(1920 * i, 0))},
                                     {QStringLiteral("size"), QVariant::fromValue(Pair(1920, 1080))}}});
        }
        QVariantMap results{{QStringLiteral("streams"), QVariant::fromValue(streams)}};
        if (persist_ > 0) {
            // Tokens are made unique by a running count, e.g. "standin-monitor-3"; they are kept
            // in tokens_ until offered back.
            const QString token = QStringLiteral("standin-%1-%2").arg(window ? "window" : "monitor").arg(++tokenCount_);
            tokens_.insert(token);
            results.insert(QStringLiteral("restore_token"), token);
        }
        results.insert(QStringLiteral("persist_mode"), persist_);
        Log(QStringLiteral("Start"), QStringLiteral("node=%1 window=%2 restored=%3 streams=%4 buffers=%5")
                                         .arg(node).arg(window).arg(restored).arg(streams.size())
                                         .arg(int(buffers)));
        Answer(m, options, 0, results);
    }

    // The first of the user's answers waiting in $RZ_CHOOSER_ANSWERS, taken off (empty: none).
    static QString TakeAnswer() {
        QFile file(QString::fromLocal8Bit(qgetenv("RZ_CHOOSER_ANSWERS")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        // The remaining lines are written back, so the next Start takes the next answer; an
        // unreadable file gives an empty answer.
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        const QString answer = QString::fromLatin1(lines.value(0)).trimmed();
        if (!lines.isEmpty()) lines.removeFirst();
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(lines.join('\n'));
        return answer;
    }

    // A (ii) struct as used for a stream's position and size.
    static QDBusArgument Pair(int a, int b) {
        QDBusArgument arg;
        arg.beginStructure();
        arg << a << b;
        arg.endStructure();
        return arg;
    }

    // Closes every cast slot and forgets the cast session.
    void StopCasts() {
        pipewire_.Close(monitor_);
        pipewire_.Close(second_);
        pipewire_.Close(window_);
        castSession_.clear();
    }

    // Handles CreateSession, BindShortcuts and ListShortcuts; any other member returns false.
    bool Shortcuts(const QDBusMessage& m) {
        const QString member = m.member();
        const QVariantList args = m.arguments();
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(0));
            // A new session replaces the previous handle without closing anything.
            keysSession_ = HandlePath(m, QStringLiteral("session"),
                                      options.value(QStringLiteral("session_handle_token")).toString());
            Log(QStringLiteral("GlobalShortcuts.CreateSession"), keysSession_);
            Answer(m, options, 0, {{QStringLiteral("session_handle"), keysSession_}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            // BindShortcuts arguments are session handle, shortcuts, parent window and options.
            const auto wanted = qdbus_cast<QList<ShortcutEntry>>(args.value(1));
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(3));
            QList<ShortcutEntry> given;
            // Each binding replaces the bound set, so Activate and ListShortcuts see only the
            // latest binding.
            bound_.clear();
            for (const ShortcutEntry& s : wanted) {
                const QString trigger = s.props.value(QStringLiteral("preferred_trigger")).toString();
                Log(member, QStringLiteral("%1 description=%2 preferred_trigger=%3")
                                .arg(s.id, s.props.value(QStringLiteral("description")).toString(), trigger));
                // remove returns true when the id was refused, which both skips it and uses the
                // refusal up.
                if (refused_.remove(s.id)) continue;
                bound_.insert(s.id);
                // An assigned key string is taken out, so it applies to this binding only; no keys
                // at all give "Unassigned".
                const QString keys = assigned_.contains(s.id) ? assigned_.take(s.id) : trigger;
                given.append({s.id,
                              {{QStringLiteral("description"), s.props.value(QStringLiteral("description"))},
                               {QStringLiteral("trigger_description"), keys.isEmpty() ? QStringLiteral("Unassigned")
                                                                                      : QStringLiteral("Press ") + keys}}});
            }
            Answer(m, options, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(given)}});
            return true;
        }
        if (member == QLatin1String("ListShortcuts")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(1));
            QList<ShortcutEntry> given;
            // Only ids are listed, with empty properties, in the set's own order.
            for (const QString& id : bound_) given.append({id, {}});
            Answer(m, options, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(given)}});
            return true;
        }
        return false;
    }

    // Handles the test's steering calls; each one except Calls and the NotBound error gets an
    // empty reply at the end.
    bool Control(const QDBusMessage& m) {
        const QVariantList a = m.arguments();
        const QString member = m.member();
        if (member == QLatin1String("MoveCursor")) {
            // The loop thread reads the pointer in Tick, so it is changed under the loop lock.
            pipewire_.Lock();
            pointer_.x = a.value(0).toInt();
            pointer_.y = a.value(1).toInt();
            // The serial rises only when the shape changes, so a pure move sends no new bitmap. A
            // move does not mark pictures dirty, so an embedded pointer shows at the next full
            // buffer.
            if (pointer_.shape != a.value(2).toUInt()) ++pointer_.serial;
            pointer_.shape = a.value(2).toUInt();
            pipewire_.Unlock();
        } else if (member == QLatin1String("ResizeWindow")) {
            // A null window is ignored by Resize.
            pipewire_.Resize(window_.get(), a.value(0).toInt(), a.value(1).toInt());
        } else if (member == QLatin1String("UseBuffers")) {
            const QString kind = a.value(0).toString();
            // Any other kind selects shared memory.
            nextBuffers_ = kind == QLatin1String("dmabuf")         ? Buffers::Dmabuf
                           : kind == QLatin1String("dmabuf-tiled") ? Buffers::DmabufTiled
                                                                   : Buffers::Shm;
        } else if (member == QLatin1String("CloseWindow")) {
            // Ends the window's stream only; the cast session stays.
            pipewire_.Close(window_);
        } else if (member == QLatin1String("RefuseShortcut")) {
            refused_.insert(a.value(0).toString());
        } else if (member == QLatin1String("OfferCursorModes")) {
            // Affects the AvailableCursorModes property from now on, not casts already started.
            cursorModes_ = a.value(0).toUInt();
        } else if (member == QLatin1String("AssignShortcut")) {
            assigned_.insert(a.value(0).toString(), a.value(1).toString());
        } else if (member == QLatin1String("Activate")) {
            const QString id = a.value(0).toString();
            // Activate needs a shortcuts session and an id from the latest binding; otherwise it
            // errors with NotBound.
            if (keysSession_.isEmpty() || !bound_.contains(id)) {
                bus_.send(m.createErrorReply(QStringLiteral("rz.test.StandIn.NotBound"), id));
                return true;
            }
            // A press and release: Activated then Deactivated, each with session handle, id,
            // timestamp 0 and empty options.
            for (const char* signal : {"Activated", "Deactivated"}) {
                QDBusMessage s = QDBusMessage::createSignal(kPath, kShortcuts, QString::fromLatin1(signal));
                s << QVariant::fromValue(QDBusObjectPath(keysSession_)) << id << qulonglong(0) << QVariantMap();
                bus_.send(s);
            }
        } else if (member == QLatin1String("Calls")) {
            // Returns early because this reply carries the call log instead of being empty.
            bus_.send(m.createReply(calls_));
            return true;
        } else {
            return false;
        }
        bus_.send(m.createReply());
        return true;
    }

    QDBusConnection bus_;
    PipeWire pipewire_;
    // One slot per source kind; each holds at most one open stream.
    std::unique_ptr<Producer> monitor_, second_, window_;
    Buffers nextBuffers_ = Buffers::Shm;
    bool multiple_ = false;
    Pointer pointer_;
    QString castSession_, keysSession_;
    // Set by SelectSources and read by the next Start.
    uint types_ = 1, cursorMode_ = 1, persist_ = 0;
    uint cursorModes_ = 7;  // AvailableCursorModes
    QString offeredToken_;
    // Restore tokens given and not yet offered back.
    QSet<QString> tokens_;
    // Makes every restore token unique across casts.
    int tokenCount_ = 0;
    // refused_ holds one-shot refusals; bound_ the ids given at the latest binding.
    QSet<QString> refused_, bound_;
    QHash<QString, QString> assigned_;  // shortcut: the keys given in place of its preferred ones
    QString calls_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The struct types and their lists must be registered before any message carrying them is
    // marshalled or read.
    qDBusRegisterMetaType<StreamEntry>();
    qDBusRegisterMetaType<QList<StreamEntry>>();
    qDBusRegisterMetaType<ShortcutEntry>();
    qDBusRegisterMetaType<QList<ShortcutEntry>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    Portal portal(bus);
    // PipeWire is started before any registration, so no portal call arrives without a core.
    if (!portal.Start()) {
        std::fprintf(stderr, "standin portal: no PipeWire\n");
        return 1;
    }
    // The portal path is registered with SubPath so request and session handles beneath it reach
    // the Portal; the name is taken last, after both objects exist.
    if (!bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) ||
        !bus.registerVirtualObject(QStringLiteral("/rz/standin"), &portal) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "standin portal: cannot take the portal's name\n");
        return 1;
    }
    return app.exec();
}
