// Cost of the recording pass for a full-screen recording of busy content (busy_window.h, drawn by
// a process of its own so that its painting is not counted as ours), beside ffmpeg's x11grab with
// libx264 ultrafast recording the same screen in the same run.
//
// Without $DISPLAY and RZ_BENCH_SIZE it measures each of 1280x720, 1920x1080, 2560x1440 and
// 3840x2160 on an Xvfb of that size (one child run of itself each) and ends with a table. With
// RZ_BENCH_SIZE=WxH (and no $DISPLAY) it measures that size alone on an Xvfb it starts; with
// $DISPLAY it measures 1920x1080 (or RZ_BENCH_SIZE) of that display.
//
// For each size: the milliseconds of each stage of one pass, passes run back to back (the grab
// with its 32-to-24-bit bottom-up row conversion, that conversion alone, cursor and halo, encoding,
// writing); the frames a second the recording thread sustains at 30 requested (counted in the
// saved AVI: its non-empty frames), its CPU seconds per recorded second and the process's peak
// memory while it records; the same with the writing on the recording thread (no pipeline); then
// ffmpeg's frames, CPU and peak memory, the ratios, and ours at 60 fps. Its line reads
//   WxH busy: grab_ms=N conv_ms=N cursor_ms=N encode_ms=N write_ms=N pass_ms=N ours_fps=N
//     ours_cpu=N ours_mb=N one_thread_fps=N ffmpeg_fps=N ffmpeg_cpu=N ffmpeg_mb=N fps_ratio=N
//     cpu_ratio=N mb_ratio=N ours60_fps=N ours_cpu_ms_frame=N ffmpeg_cpu_ms_frame=N
// On a Wayland session (scripts/session --wayland) the pass and the rate are also measured
// through the ScreenCast portal and PipeWire:
//   fullhd busy portal: pass_ms=N grab_ms=N ours_fps=N delivered_fps=N pass_ratio_to_x11=N
//                       grab_ratio_to_x11=N   (or "skipped: ...")
#include "platform/core/pack_rows.h"
#include "platform/media/msvideo1_encoder.h"
#include "platform/screen/display_backend.h"
#include "platform/wayland/screen_cast.h"
#include "platform/x11/screen_source.h"
#include "recording/avi_api.h"
#include "recording/frame_capture.h"
#include "recording/record_thread.h"
#include "recording/temp_files.h"
#include "bench_process.h"
#include "busy_window.h"

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int kWidth = 1920, kHeight = 1080;

bool ReadBenchSize() {
    const char* size = std::getenv("RZ_BENCH_SIZE");
    int w = 0, h = 0;
    if (size && std::sscanf(size, "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64) {
        kWidth = w;
        kHeight = h;
        return true;
    }
    return false;
}
constexpr int kRate = 30;
constexpr int kPasses = 60;
constexpr int kRunSeconds = 6;

using Clock = std::chrono::steady_clock;
using ScreenOpener = std::function<std::unique_ptr<platform::ScreenSource>()>;

std::unique_ptr<platform::ScreenSource> OpenX11() { return platform::OpenScreenSource(); }
std::unique_ptr<platform::ScreenSource> OpenCast() { return platform::OpenCastScreenSource(nullptr); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Ms(Clock::time_point from, Clock::time_point to) { return Seconds(to - from) * 1000.0; }

// Counts the frames written through the platform's AVI calls.
class CountingAvi : public recording::AviApi {
public:
    std::atomic<int> writes{0};
    recording::AviApi& real = recording::RealAviApi();
    recording::AVIERR FileOpen(recording::AviFile** f, const std::string& p) override { return real.FileOpen(f, p); }
    recording::AVIERR FileCreateStream(recording::AviFile* f, recording::AviStream** s,
                                       const platform::media::AVISTREAMINFO& i) override {
        return real.FileCreateStream(f, s, i);
    }
    recording::AVIERR MakeCompressedStream(recording::AviStream** c, recording::AviStream* s,
                                           const platform::media::AVICOMPRESSOPTIONS& o) override {
        return real.MakeCompressedStream(c, s, o);
    }
    recording::AVIERR StreamSetFormat(recording::AviStream* s, long p, const void* f, std::size_t n) override {
        return real.StreamSetFormat(s, p, f, n);
    }
    recording::AVIERR StreamWrite(recording::AviStream* s, long p, long n, const void* d, std::size_t size,
                                  std::uint32_t flags) override {
        ++writes;
        return real.StreamWrite(s, p, n, d, size, flags);
    }
    void StreamRelease(recording::AviStream* s) override { real.StreamRelease(s); }
    recording::AVIERR FileRelease(recording::AviFile* f, int* error) override {
        return real.FileRelease(f, error);
    }
};

// Keeps the event loop going (the portal's calls need it) until `done`.
void Pump(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

// On the portal the desktop draws the cursor into the picture, and the recording draws none.
bool g_drawPointer = true;

void FullScreenJob(recording::RecordJob& job, int rate = kRate) {
    job.RecordMode = 1;
    job.RecordMouse = g_drawPointer;
    job.HighLightMouse = g_drawPointer;
    job.HighLightSize = 64;
    job.FrameRate = rate;
    job.MsPerFrame = 1000 / rate;
    job.Quality = 6500;
    job.Left = 0;
    job.Top = 0;
    job.Width = kWidth;
    job.Height = kHeight;
}

// One AVI stream of the recorder's format, opened from a frame's header.
struct AviOut {
    recording::AviApi& avi = recording::RealAviApi();
    recording::AviFile* file = nullptr;
    recording::AviStream *stream = nullptr, *compressed = nullptr;

    bool Open(const std::string& path, const std::uint8_t* dib) {
        namespace media = platform::media;
        const auto* header = reinterpret_cast<const media::BITMAPINFOHEADER*>(dib);
        media::AVISTREAMINFO info;
        info.fccType = media::streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = kRate;
        info.dwSuggestedBufferSize = header->biSizeImage;
        info.rcFrame = {0, 0, kWidth, kHeight};
        media::AVICOMPRESSOPTIONS options;
        options.fccType = media::streamtypeVIDEO;
        options.fccHandler = media::MakeFourCC('M', 'S', 'V', 'C');
        options.dwKeyFrameEvery = 20;
        options.dwQuality = 6500;
        options.dwFlags = media::AVICOMPRESSF_KEYFRAMES | media::AVICOMPRESSF_VALID;
        return avi.FileOpen(&file, path) == 0 && avi.FileCreateStream(file, &stream, info) == 0 &&
               avi.MakeCompressedStream(&compressed, stream, options) == 0 &&
               avi.StreamSetFormat(compressed, 0, dib, 40) == 0;
    }
    ~AviOut() {
        if (compressed) avi.StreamRelease(compressed);
        if (stream) avi.StreamRelease(stream);
        int error = 0;
        if (file) avi.FileRelease(file, &error);
    }
};

// Mean milliseconds of each stage of a pass. `capture` is the recorder's own frame capture
// (grab, cursor and halo); `pass` that and the AVI write (encoding and writing), one after the other.
struct Stages {
    double grab = 0, conversion = 0, cursor = 0, capture = 0, encode = 0, write = 0, pass = 0;
    Stages& operator+=(const Stages& o) {
        grab += o.grab, conversion += o.conversion, cursor += o.cursor, capture += o.capture;
        encode += o.encode, write += o.write, pass += o.pass;
        return *this;
    }
};

// The passes, on the calling thread (which owns the screen source).
Stages RunStages(const std::string& path, const ScreenOpener& open) {
    auto screen = open();
    if (!screen) return {};
    recording::RecordJob job;
    FullScreenJob(job);
    recording::FrameCapturer capturer(*screen, platform::ArrowCursor(), nullptr);
    const int stride = recording::DibStride(kWidth, 24);
    std::uint8_t* first = capturer.CaptureFrame(job, 0, 0, kWidth, kHeight);
    AviOut out;
    bool ok = first && out.Open(path, first);
    capturer.FreeFrame(first);
    platform::media::MsVideo1Encoder encoder(kWidth, kHeight, job.Quality, job.KeyFrameEvery);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * kHeight), converted(rows.size());
    std::vector<std::uint8_t> screen32(static_cast<std::size_t>(kWidth) * 4 * kHeight);
    for (std::size_t i = 0; i < screen32.size(); ++i) screen32[i] = static_cast<std::uint8_t>(i * 131 >> 3);
    Stages sum;
    int counted = 0;
    for (int i = 0; ok && i < kPasses; ++i) {
        const auto t0 = Clock::now();
        screen->Grab(0, 0, kWidth, kHeight, rows.data(), stride);
        const auto t1 = Clock::now();
        for (int y = 0; y < kHeight; ++y)
            platform::PackRow32To24(screen32.data() + static_cast<std::size_t>(y) * kWidth * 4,
                                    converted.data() + static_cast<std::size_t>(kHeight - 1 - y) * stride, kWidth,
                                    {0, 1, 2});
        const auto t2 = Clock::now();
        const recording::PixelRows pixels{kWidth, kHeight, stride, rows.data()};
        const platform::Point at = screen->PointerPosition();
        recording::DrawCursorHalo(job, 0, pixels, at.x - recording::kHaloTile / 2, at.y - recording::kHaloTile / 2);
        const platform::CursorImage& arrow = platform::ArrowCursor();
        recording::DrawCursor(pixels, arrow, at.x - arrow.xHotspot, at.y - arrow.yHotspot);
        const auto t3 = Clock::now();
        std::uint8_t* dib = capturer.CaptureFrame(job, 0, 0, kWidth, kHeight);
        const auto t4 = Clock::now();
        bool key = false;
        encoder.Encode(dib + 40, &key, false, stride);
        const auto t5 = Clock::now();
        ok = out.avi.StreamWrite(out.compressed, i, 1, dib + 40, static_cast<std::size_t>(stride) * kHeight, 0) == 0;
        const auto t6 = Clock::now();
        capturer.FreeFrame(dib);
        // The first passes warm caches and the key-frame path.
        if (i >= 5) {
            sum += Stages{Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), Ms(t3, t4), Ms(t4, t5), Ms(t5, t6) - Ms(t4, t5),
                          Ms(t3, t4) + Ms(t5, t6)};
            ++counted;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the picture move
    }
    if (!ok || counted == 0) return {};
    const double n = counted;
    // Writing is the AVI write less a second encoding of the same frame: on a busy machine the
    // difference of the two may come out below zero.
    return {sum.grab / n,   sum.conversion / n,           sum.cursor / n, sum.capture / n,
            sum.encode / n, std::max(0.0, sum.write / n), sum.pass / n};
}

Stages MeasureStages(const std::string& folder, const ScreenOpener& open) {
    Stages stages;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        stages = RunStages(folder + "bench-pass.avi", open);
        done = true;
    });
    Pump([&] { return done.load(); });
    worker.join();
    std::remove((folder + "bench-pass.avi").c_str());
    std::printf("  one pass, mean of %d: grab %.2f ms (its row conversion timed alone: %.2f ms), cursor and halo "
                "%.2f ms, encoding %.2f ms, writing %.2f ms; the recorder's pass %.2f ms\n",
                kPasses - 5, stages.grab, stages.conversion, stages.cursor, stages.encode, stages.write, stages.pass);
    return stages;
}

// Video frames with data (not the empty entries of skipped positions) in a file.
int NonEmptyFrames(const std::string& path) {
    std::string probe = "ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 '" +
                        path + "'";
    FILE* pipe = popen(probe.c_str(), "r");
    if (!pipe) return -1;
    int frames = 0, size = 0;
    while (std::fscanf(pipe, "%d", &size) == 1)
        if (size > 0) ++frames;
    pclose(pipe);
    return frames;
}

// A recording's frames a second, CPU seconds per recorded second and peak memory in MB.
struct RunFigures {
    double fps = -1, cpu = 0, mb = 0;
};

// The recording thread at `rate` requested, for kRunSeconds from its first written frame.
// `writerQueue` 0 writes each frame on the recording thread itself, as before the writer thread.
RunFigures MeasureOurs(const std::string& folder, const ScreenOpener& open, int rate = kRate,
                       std::size_t writerQueue = 2) {
    recording::RecordJob job;
    FullScreenJob(job, rate);
    job.Running = 1;
    CountingAvi avi;
    std::atomic<bool> done{false};
    bench::ResetPeak();
    std::thread worker([&] {
        auto screen = open();
        if (!screen) {
            done = true;
            return;
        }
        recording::FrameCapturer capturer(*screen, platform::ArrowCursor(), nullptr);
        recording::RecordEnvironment env;
        env.job = &job;
        env.avi = &avi;
        env.writerQueue = writerQueue;
        recording::RecordVideo(env, capturer, folder + "bench-ours.avi", 0, 0, kWidth, kHeight, rate);
        done = true;
    });
    Pump([&] { return avi.writes.load() > 0 || done.load(); });
    const auto loopStart = Clock::now();
    const double cpuStart = bench::CpuSeconds();
    const int atStart = avi.writes.load();
    Pump([&] { return Seconds(Clock::now() - loopStart) >= kRunSeconds; });
    const auto stopAt = Clock::now();
    job.Running = 0;
    Pump([&] { return done.load(); });
    worker.join();
    RunFigures figures;
    // The drain after the stop is counted in the CPU, as its frames are in the file.
    figures.cpu = (bench::CpuSeconds() - cpuStart) / Seconds(Clock::now() - loopStart);
    figures.mb = bench::PeakMb();
    // The frames written before the clock started are in the file too.
    const int frames = NonEmptyFrames(folder + "bench-ours.avi") - atStart;
    std::remove((folder + "bench-ours.avi").c_str());
    if (frames > 0) figures.fps = frames / Seconds(stopAt - loopStart);
    return figures;
}

// ffmpeg's x11grab + libx264 ultrafast at 30 fps requested for kRunSeconds, as the kernel
// counts its CPU and memory.
RunFigures MeasureFfmpeg(const std::string& folder) {
    const std::string out = folder + "bench-ffmpeg.mkv";
    const pid_t pid = bench::Spawn({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "x11grab", "-framerate",
                                    std::to_string(kRate), "-video_size",
                                    std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i",
                                    std::getenv("DISPLAY"), "-t", std::to_string(kRunSeconds), "-c:v", "libx264",
                                    "-preset", "ultrafast", "-fps_mode", "passthrough", out});
    const bench::ChildUsage usage = bench::WaitChild(pid);
    RunFigures figures;
    const int frames = NonEmptyFrames(out);
    std::remove(out.c_str());
    if (!usage.exitedOk || frames <= 0) return figures;
    // Its packets span the capture's own clock: kRunSeconds of input.
    figures.fps = frames / static_cast<double>(kRunSeconds);
    figures.cpu = usage.cpuSeconds / kRunSeconds;
    figures.mb = usage.peakMb;
    return figures;
}

// The same through the ScreenCast portal and PipeWire, on a Wayland session only. Prints its
// line and returns false when it could not be measured.
bool MeasurePortal(const std::string& folder, double x11PassMs, double x11GrabMs) {
    if (!platform::Display().ReadsACast()) {
        std::printf("fullhd busy portal: skipped: not a Wayland session (run it under "
                    "scripts/session --wayland)\n");
        return true;
    }
    if (const char* skip = std::getenv("RZ_PORTAL_CAST_SKIP")) {
        std::printf("fullhd busy portal: skipped: %s\n", skip);
        return true;
    }
    const auto fault = platform::EnsureScreenCast(kRate);
    if (fault != platform::wayland::CastFault::None) {
        std::printf("fullhd busy portal: the cast could not be opened (fault %d)\n",
                    static_cast<int>(fault));
        return false;
    }
    const platform::CastCounters size = platform::ScreenCastCounters();
    std::printf("portal stream: %dx%d\n", size.width, size.height);
    g_drawPointer = false;
    const Stages stages = MeasureStages(folder, OpenCast);
    const double passMs = stages.pass, grabMs = stages.capture;
    const long before = platform::ScreenCastCounters().framesDelivered;
    const auto t0 = Clock::now();
    const double ours = MeasureOurs(folder, OpenCast).fps;
    const double delivered =
        (platform::ScreenCastCounters().framesDelivered - before) / Seconds(Clock::now() - t0);
    std::printf("portal: recording thread at %d fps requested: %.2f frames/s written, "
                "%.2f frames/s delivered by the portal\n", kRate, ours, delivered);
    // The encoder's share depends on the picture: on a Wayland session the X11 half reads
    // XWayland's root window, not the desktop the cast shows, so the grab ratio is the fair one.
    std::printf("fullhd busy portal: pass_ms=%.2f grab_ms=%.2f ours_fps=%.2f delivered_fps=%.2f "
                "pass_ratio_to_x11=%.2f grab_ratio_to_x11=%.2f\n",
                passMs, grabMs, ours, delivered, x11PassMs > 0 ? passMs / x11PassMs : 0,
                x11GrabMs > 0 ? grabMs / x11GrabMs : 0);
    std::fflush(stdout);
    platform::CloseScreenCast();
    return passMs > 0 && ours > 0;
}


// The busy picture, in a process of its own: `capture_bench --busy`.
int BusyMain(int argc, char** argv) {
    QApplication app(argc, argv);
    BusyWindow busy(kWidth, kHeight, kRate);
    return app.exec();
}

// Every figure of the current size; its line is the one the table is read from.
bool MeasureSize(const std::string& folder) {
    std::string note;
    platform::OpenScreenSource(&note);
    std::printf("%dx%d: %s\n", kWidth, kHeight, note.c_str());
    const Stages stages = MeasureStages(folder, OpenX11);
    const RunFigures ours = MeasureOurs(folder, OpenX11);
    std::printf("  recording thread at %d fps requested: %.2f frames/s in the saved file, %.3f CPU s per s, "
                "peak %.0f MB\n", kRate, ours.fps, ours.cpu, ours.mb);
    const RunFigures oneThread = MeasureOurs(folder, OpenX11, kRate, 0);
    std::printf("  the same with the writing on the recording thread: %.2f frames/s, %.3f CPU s per s\n",
                oneThread.fps, oneThread.cpu);
    const RunFigures ffmpeg = MeasureFfmpeg(folder);
    std::printf("  ffmpeg x11grab + libx264 ultrafast at %d fps requested: %.2f frames/s, %.3f CPU s per s, "
                "peak %.0f MB\n", kRate, ffmpeg.fps, ffmpeg.cpu, ffmpeg.mb);
    const RunFigures ours60 = MeasureOurs(folder, OpenX11, 60);
    std::printf("  recording thread at 60 fps requested: %.2f frames/s\n", ours60.fps);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("%dx%d busy: grab_ms=%.2f conv_ms=%.2f cursor_ms=%.2f encode_ms=%.2f write_ms=%.2f pass_ms=%.2f "
                "ours_fps=%.2f ours_cpu=%.3f ours_mb=%.0f one_thread_fps=%.2f ffmpeg_fps=%.2f ffmpeg_cpu=%.3f "
                "ffmpeg_mb=%.0f fps_ratio=%.2f cpu_ratio=%.2f mb_ratio=%.2f ours60_fps=%.2f ours_cpu_ms_frame=%.1f "
                "ffmpeg_cpu_ms_frame=%.1f\n",
                kWidth, kHeight, stages.grab, stages.conversion, stages.cursor, stages.encode, stages.write,
                stages.pass, ours.fps, ours.cpu, ours.mb, oneThread.fps, ffmpeg.fps, ffmpeg.cpu, ffmpeg.mb,
                ratio(ours.fps, ffmpeg.fps), ratio(ours.cpu, ffmpeg.cpu), ratio(ours.mb, ffmpeg.mb), ours60.fps,
                1000 * ratio(ours.cpu, ours.fps), 1000 * ratio(ffmpeg.cpu, ffmpeg.fps));
    std::fflush(stdout);
    return stages.pass > 0 && ours.fps > 0 && oneThread.fps > 0 && ffmpeg.fps > 0 && ours60.fps > 0 &&
           MeasurePortal(folder, stages.pass, stages.capture);
}

// One size on the display in $DISPLAY (an Xvfb of that size started first when there is none).
int MeasureOneSize(int argc, char** argv) {
    pid_t xvfb = 0;
    if (!std::getenv("DISPLAY") && !(xvfb = bench::StartXvfb(kWidth, kHeight))) {
        std::fprintf(stderr, "capture_bench: could not start Xvfb\n");
        return 1;
    }
    const pid_t busy = bench::Spawn({"/proc/self/exe", "--busy"});
    bool ok = false;
    {
        QApplication app(argc, argv);
        const auto warm = Clock::now();
        Pump([&] { return Seconds(Clock::now() - warm) > 1.5; });
        ok = MeasureSize(recording::GetTempFolder());
    }
    bench::End(busy);
    bench::End(xvfb);
    return ok ? 0 : 1;
}

using Row = std::map<std::string, double>;

// The key=value figures of a "WxH busy:" line.
Row ParseFigures(const std::string& line) {
    Row row;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string word; words >> word;) {
        const std::size_t eq = word.find('=');
        if (eq != std::string::npos) row[word.substr(0, eq)] = std::atof(word.c_str() + eq + 1);
    }
    return row;
}

void PrintTable(const std::vector<std::pair<std::string, Row>>& rows) {
    std::printf("\n%-10s | %5s %5s %6s %6s %5s %5s | %6s %5s %5s %4s | %6s | %6s %5s %5s %4s | %5s %5s | %6s\n",
                "screen", "grab", "conv", "cursor", "encode", "write", "pass", "fps", "CPU", "ms/f", "MB", "1-thr",
                "ffmpeg", "CPU", "ms/f", "MB", "CPU x", "MB x", "60fps");
    for (const auto& [size, r] : rows) {
        auto at = [&r](const char* key) { return r.count(key) ? r.at(key) : -1.0; };
        std::printf("%-10s | %5.1f %5.1f %6.2f %6.1f %5.1f %5.1f | %6.2f %5.2f %5.1f %4.0f | %6.2f | %6.2f %5.2f %5.1f "
                    "%4.0f | %5.2f %5.2f | %6.2f\n",
                    size.c_str(), at("grab_ms"), at("conv_ms"), at("cursor_ms"), at("encode_ms"), at("write_ms"),
                    at("pass_ms"), at("ours_fps"), at("ours_cpu"), at("ours_cpu_ms_frame"), at("ours_mb"),
                    at("one_thread_fps"), at("ffmpeg_fps"), at("ffmpeg_cpu"), at("ffmpeg_cpu_ms_frame"),
                    at("ffmpeg_mb"), at("cpu_ratio"), at("mb_ratio"), at("ours60_fps"));
    }
    std::printf("(stage columns in ms a pass, conv being the grab's row conversion; CPU in s per recorded s; "
                "ms/f: CPU ms per frame written, which a loaded machine changes least; x: ours over ffmpeg's)\n");
}

// Each of the four sizes in a child run of its own on its own Xvfb, then the table.
int MeasureAllSizes() {
    static const char* const kSizes[] = {"1280x720", "1920x1080", "2560x1440", "3840x2160"};
    std::vector<std::pair<std::string, Row>> rows;
    int result = 0;
    for (const char* size : kSizes) {
        const std::string command = std::string("RZ_BENCH_SIZE=") + size + " /proc/" + std::to_string(getpid()) +
                                    "/exe 2>/dev/null";
        FILE* child = popen(command.c_str(), "r");
        if (!child) return 1;
        Row row;
        char line[2048];
        while (std::fgets(line, sizeof line, child)) {
            std::fputs(line, stdout);
            std::fflush(stdout);
            if (std::strncmp(line, (std::string(size) + " busy:").c_str(), std::strlen(size) + 6) == 0)
                row = ParseFigures(line);
        }
        if (pclose(child) != 0 || row.empty()) result = 1;
        rows.emplace_back(size, row);
    }
    PrintTable(rows);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const bool sized = ReadBenchSize();
    if (argc > 1 && std::strcmp(argv[1], "--busy") == 0) return BusyMain(argc, argv);
    if (!sized && !std::getenv("DISPLAY")) return MeasureAllSizes();
    return MeasureOneSize(argc, argv);
}
