// rz_portal_cast SECONDS [PPM [TOKEN]]: opens a monitor cast through the ScreenCast portal
// (offering the restore token TOKEN, asking for one until revoked), takes its PipeWire stream over
// shared memory for SECONDS and prints what arrived:
//   frames=N distinct=D width=W height=H format=F mean=M token=T
// (distinct: frames whose picture differs from the one before; mean: the last frame's mean
// byte value). PPM, when given, receives the last frame. Exit status 0 when at least one frame
// arrived, 2 when the portal refused, 1 on any other failure. Checks the test session itself.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/buffers.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

const char* kService = "org.freedesktop.portal.Desktop";
const char* kPath = "/org/freedesktop/portal/desktop";

class Waiter : public QObject {
    Q_OBJECT
public:
    uint response = 99;
    QVariantMap results;
    QEventLoop loop;
public slots:
    void onResponse(uint code, const QVariantMap& map) {
        response = code;
        results = map;
        loop.quit();
    }
};

// Calls a ScreenCast method whose answer comes as a Request's Response; false on refusal.
bool Request(QDBusInterface& cast, const QString& method, QVariantList args, QVariantMap options,
             const QString& token, QVariantMap* results, uint* code) {
    QString sender = QDBusConnection::sessionBus().baseService().mid(1).replace('.', '_');
    QString path = QString("%1/request/%2/%3").arg(kPath, sender, token);
    Waiter waiter;
    QDBusConnection::sessionBus().connect(kService, path, "org.freedesktop.portal.Request",
                                          "Response", &waiter,
                                          SLOT(onResponse(uint, QVariantMap)));
    options["handle_token"] = token;
    args << options;
    QDBusMessage reply = cast.callWithArgumentList(QDBus::Block, method, args);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(method), qPrintable(reply.errorMessage()));
        return false;
    }
    QTimer::singleShot(10000, &waiter.loop, &QEventLoop::quit);
    waiter.loop.exec();
    *results = waiter.results;
    *code = waiter.response;
    return waiter.response == 0;
}

struct Capture {
    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_video_info_raw format{};
    std::mutex mutex;
    std::vector<uint8_t> last;
    int stride = 0;
    std::atomic<int> frames{0}, distinct{0};
};

void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* c = static_cast<Capture*>(data);
    if (!param || id != SPA_PARAM_Format) return;
    spa_format_video_raw_parse(param, &c->format);
    uint8_t buffer[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))))};
    pw_stream_update_params(c->stream, params, 1);
}

void OnProcess(void* data) {
    auto* c = static_cast<Capture*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(c->stream);
    if (!b) return;
    spa_data& d = b->buffer->datas[0];
    if (d.data && d.chunk->size > 0) {
        std::lock_guard<std::mutex> lock(c->mutex);
        auto* p = static_cast<uint8_t*>(d.data) + d.chunk->offset;
        std::vector<uint8_t> frame(p, p + d.chunk->size);
        if (frame != c->last) ++c->distinct;
        c->last.swap(frame);
        c->stride = d.chunk->stride;
        ++c->frames;
    }
    pw_stream_queue_buffer(c->stream, b);
}

const pw_stream_events kEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.param_changed = OnParamChanged;
    e.process = OnProcess;
    return e;
}();

bool Stream(Capture& c, int fd, uint32_t node, int seconds) {
    c.loop = pw_thread_loop_new("cast", nullptr);
    pw_thread_loop_lock(c.loop);
    pw_context* context = pw_context_new(pw_thread_loop_get_loop(c.loop), nullptr, 0);
    pw_core* core = pw_context_connect_fd(context, fd, nullptr, 0);
    if (!core) return false;
    c.stream = pw_stream_new(core, "rz_portal_cast", pw_properties_new(PW_KEY_MEDIA_TYPE, "Video",
                                                                        nullptr));
    spa_hook listener;
    pw_stream_add_listener(c.stream, &listener, &kEvents, &c);
    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_rectangle def{1920, 1080}, min{1, 1}, max{8192, 8192};
    spa_fraction rate{0, 1}, rmin{0, 1}, rmax{240, 1};
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&def, &min, &max),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &rmin, &rmax)))};
    pw_stream_connect(c.stream, PW_DIRECTION_INPUT, node,
                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                   PW_STREAM_FLAG_MAP_BUFFERS),
                      params, 1);
    pw_thread_loop_unlock(c.loop);
    pw_thread_loop_start(c.loop);
    QThread::sleep(seconds);
    pw_thread_loop_lock(c.loop);
    pw_stream_disconnect(c.stream);
    pw_stream_destroy(c.stream);
    pw_core_disconnect(core);
    pw_context_destroy(context);
    pw_thread_loop_unlock(c.loop);
    pw_thread_loop_stop(c.loop);
    pw_thread_loop_destroy(c.loop);
    return true;
}

void WritePpm(const char* path, Capture& c) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    int w = c.format.size.width, h = c.format.size.height;
    bool bgr = c.format.format == SPA_VIDEO_FORMAT_BGRx || c.format.format == SPA_VIDEO_FORMAT_BGRA;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h && (y + 1) * c.stride <= int(c.last.size()); ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &c.last[y * c.stride + x * 4];
            uint8_t rgb[3] = {bgr ? p[2] : p[0], p[1], bgr ? p[0] : p[2]};
            std::fwrite(rgb, 1, 3, f);
        }
    if (std::fclose(f) != 0) std::fprintf(stderr, "cannot write %s\n", path);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    pw_init(&argc, &argv);
    int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    QDBusInterface cast(kService, kPath, "org.freedesktop.portal.ScreenCast");
    QVariantMap results;
    uint code = 0;
    if (!Request(cast, "CreateSession", {}, {{"session_handle_token", "rzcast"}}, "rzc1",
                 &results, &code))
        return code == 1 || code == 2 ? 2 : 1;
    QDBusObjectPath session(results["session_handle"].toString());
    QVariantMap select{{"types", 1u}, {"cursor_mode", 2u}, {"multiple", false}, {"persist_mode", 2u}};
    if (argc > 3 && argv[3][0]) select["restore_token"] = QString(argv[3]);
    if (!Request(cast, "SelectSources", {QVariant::fromValue(session)}, select, "rzc2", &results,
                 &code) ||
        !Request(cast, "Start", {QVariant::fromValue(session), QString()}, {}, "rzc3", &results,
                 &code)) {
        std::fprintf(stderr, "portal refused (response %u)\n", code);
        return code == 1 || code == 2 ? 2 : 1;
    }
    const QString token = results.value("restore_token").toString();
    uint32_t node = 0;
    const QDBusArgument streams = results["streams"].value<QDBusArgument>();
    streams.beginArray();
    while (!streams.atEnd()) {
        QVariantMap props;
        streams.beginStructure();
        streams >> node >> props;
        streams.endStructure();
    }
    streams.endArray();
    QDBusReply<QDBusUnixFileDescriptor> fd =
        cast.call("OpenPipeWireRemote", QVariant::fromValue(session), QVariantMap());
    if (!fd.isValid()) return 1;
    Capture capture;
    if (!Stream(capture, dup(fd.value().fileDescriptor()), node, seconds)) return 1;
    uint64_t sum = 0;
    for (uint8_t v : capture.last) sum += v;
    std::printf("frames=%d distinct=%d width=%u height=%u format=%u mean=%.1f token=%s\n",
                capture.frames.load(), capture.distinct.load(), capture.format.size.width,
                capture.format.size.height, capture.format.format,
                capture.last.empty() ? 0.0 : double(sum) / capture.last.size(),
                qPrintable(token));
    if (argc > 2 && argv[2][0]) WritePpm(argv[2], capture);
    return capture.frames > 0 ? 0 : 1;
}

#include "portal_cast.moc"
