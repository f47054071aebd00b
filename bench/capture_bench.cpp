// Cost of one recording pass (grab, cursor and halo, DIB, encode, write) for a 1920 × 1080 (or
// RZ_BENCH_SIZE) full-screen recording of busy content, beside ffmpeg's x11grab with its msvideo1 encoder on
// the same screen in the same run, as the frames per second each sustains at 30 fps requested;
// then the recording thread alone at 60 fps. Its frames are counted in the saved AVI (its
// non-empty frames). On a Wayland session (scripts/session --wayland) the same is measured through the ScreenCast
// portal and PipeWire, with the frames the portal delivered; elsewhere that half is skipped with
// a line saying why. Starts its own Xvfb when $DISPLAY is unset. The last lines read
//   WxH busy: pass_ms=N ours_fps=N one_thread_fps=N ffmpeg_fps=N ratio=N ours60_fps=N
//   fullhd busy portal: pass_ms=N grab_ms=N ours_fps=N delivered_fps=N pass_ratio_to_x11=N
//                       grab_ratio_to_x11=N   (or "skipped: ...")
#include "platform/wayland/screen_backend.h"
#include "platform/wayland/screen_cast.h"
#include "platform/x11/screen_source.h"
#include "recording/avi_api.h"
#include "recording/frame_capture.h"
#include "recording/record_thread.h"
#include "recording/temp_files.h"
#include "busy_window.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The screen's size: 1920 x 1080, or RZ_BENCH_SIZE (for example 3840x2160) on the Xvfb the bench
// starts itself (run it without $DISPLAY).
int kWidth = 1920, kHeight = 1080;

void ReadBenchSize() {
    const char* size = std::getenv("RZ_BENCH_SIZE");
    int w = 0, h = 0;
    if (size && std::sscanf(size, "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64) {
        kWidth = w;
        kHeight = h;
    }
}
constexpr int kRate = 30;
constexpr int kPasses = 90;
constexpr int kRunSeconds = 6;

using Clock = std::chrono::steady_clock;
using ScreenOpener = std::function<std::unique_ptr<platform::ScreenSource>()>;

std::unique_ptr<platform::ScreenSource> OpenX11() { return platform::OpenScreenSource(); }
std::unique_ptr<platform::ScreenSource> OpenCast() { return platform::OpenCastScreenSource(nullptr); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Starts Xvfb on a free display and points $DISPLAY at it; returns its pid.
pid_t StartXvfb() {
    for (int n = 90; n < 190; ++n) {
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        struct stat st {};
        if (stat(lock.c_str(), &st) == 0 || stat(socket.c_str(), &st) == 0) continue;
        std::string display = ":" + std::to_string(n);
        pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stderr);
            freopen("/dev/null", "w", stdout);
            const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        setenv("DISPLAY", display.c_str(), 1);
        for (int i = 0; i < 100; ++i) {
            if (platform::OpenScreenSource()) return pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 0;
    }
    return 0;
}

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

void Pump(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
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

// Mean time of one pass, passes run back to back; `grabMs` receives the mean of its grab, cursor,
// halo and DIB part (what the screen back end changes).
double MeasurePass(const std::string& folder, const ScreenOpener& open, double* grabMs) {
    namespace media = platform::media;
    std::vector<double> ms, captureMs;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        auto screen = open();
        recording::RecordJob job;
        FullScreenJob(job);
        recording::FrameCapturer capturer(*screen, platform::ArrowCursor(), nullptr);
        recording::AviApi& avi = recording::RealAviApi();
        std::uint8_t* first = capturer.CaptureFrame(job, 0, 0, kWidth, kHeight);
        const auto* header = reinterpret_cast<const media::BITMAPINFOHEADER*>(first);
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
        recording::AviFile* file = nullptr;
        recording::AviStream *stream = nullptr, *compressed = nullptr;
        bool ok = avi.FileOpen(&file, folder + "bench-pass.avi") == 0 &&
                  avi.FileCreateStream(file, &stream, info) == 0 &&
                  avi.MakeCompressedStream(&compressed, stream, options) == 0 &&
                  avi.StreamSetFormat(compressed, 0, first, 40) == 0;
        capturer.FreeFrame(first);
        {
            std::vector<std::uint8_t> rows(static_cast<std::size_t>(kWidth) * 3 * kHeight);
            auto t0 = Clock::now();
            for (int i = 0; i < 20; ++i) screen->Grab(0, 0, kWidth, kHeight, rows.data(), kWidth * 3);
            std::printf("  screen copy alone: %.2f ms\n", Seconds(Clock::now() - t0) * 1000.0 / 20);
        }
        for (int i = 0; ok && i < kPasses; ++i) {
            auto t0 = Clock::now();
            std::uint8_t* dib = capturer.CaptureFrame(job, 0, 0, kWidth, kHeight);
            captureMs.push_back(Seconds(Clock::now() - t0) * 1000.0);
            const auto* h = reinterpret_cast<const media::BITMAPINFOHEADER*>(dib);
            ok = avi.StreamWrite(compressed, i, 1, dib + 40, h->biSizeImage, 0) == 0;
            capturer.FreeFrame(dib);
            ms.push_back(Seconds(Clock::now() - t0) * 1000.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the picture move
        }
        if (compressed) avi.StreamRelease(compressed);
        if (stream) avi.StreamRelease(stream);
        int error = 0;
        if (file) avi.FileRelease(file, &error);
        done = true;
    });
    Pump([&] { return done.load(); });
    worker.join();
    std::remove((folder + "bench-pass.avi").c_str());
    if (ms.size() < 10) return -1;
    // The first passes warm caches and the key-frame path; the mean covers the rest.
    double sum = 0, capture = 0;
    for (std::size_t i = 5; i < ms.size(); ++i) {
        sum += ms[i];
        capture += captureMs[i];
    }
    std::printf("  of which grab, cursor, halo and DIB: %.2f ms; encode and write: %.2f ms\n",
                capture / (ms.size() - 5), (sum - capture) / (ms.size() - 5));
    *grabMs = capture / (ms.size() - 5);
    return sum / (ms.size() - 5);
}

// Video frames with data (not the empty entries of skipped positions) in an AVI file.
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

// Frames per second the recording thread writes at `rate` requested, counted in the saved file
// over the time from its first frame to the stop.
// `writerQueue` 0 writes each frame on the recording thread itself, as before the writer thread.
double MeasureOurs(const std::string& folder, const ScreenOpener& open, int rate = kRate,
                   std::size_t writerQueue = 2) {
    recording::RecordJob job;
    FullScreenJob(job, rate);
    job.Running = 1;
    CountingAvi avi;
    std::atomic<bool> done{false};
    std::atomic<int> atStart{0};
    Clock::time_point loopStart, loopEnd;
    std::thread worker([&] {
        auto screen = open();
        recording::FrameCapturer capturer(*screen, platform::ArrowCursor(), nullptr);
        recording::RecordEnvironment env;
        env.job = &job;
        env.avi = &avi;
        env.writerQueue = writerQueue;
        recording::RecordVideo(env, capturer, folder + "bench-ours.avi", 0, 0, kWidth, kHeight, rate);
        loopEnd = Clock::now();
        done = true;
    });
    Pump([&] { return avi.writes.load() > 0; });
    loopStart = Clock::now();
    atStart = avi.writes.load();
    Pump([&] { return Seconds(Clock::now() - loopStart) >= kRunSeconds; });
    auto stopAt = Clock::now();
    job.Running = 0;
    Pump([&] { return done.load(); });
    worker.join();
    // The frames written before the clock started are in the file too.
    const int frames = NonEmptyFrames(folder + "bench-ours.avi") - atStart;
    std::remove((folder + "bench-ours.avi").c_str());
    return frames > 0 ? frames / Seconds(stopAt - loopStart) : -1;
}

// Frames ffmpeg's x11grab + msvideo1 writes per second at 30 fps requested.
double MeasureFfmpeg(const std::string& folder) {
    std::string out = folder + "bench-ffmpeg.avi";
    std::string display = std::getenv("DISPLAY");
    std::atomic<bool> done{false};
    double seconds = 0;
    std::thread worker([&] {
        std::string command = "ffmpeg -y -v error -f x11grab -framerate " + std::to_string(kRate) +
                              " -video_size 1920x1080 -i '" + display + "' -t " +
                              std::to_string(kRunSeconds) +
                              " -fps_mode passthrough -c:v msvideo1 '" + out + "' </dev/null";
        auto t0 = Clock::now();
        int rc = std::system(command.c_str());
        seconds = rc == 0 ? Seconds(Clock::now() - t0) : 0;
        done = true;
    });
    Pump([&] { return done.load(); });
    worker.join();
    if (seconds <= 0) return -1;
    std::string probe = "ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                        "stream=nb_read_packets -of csv=p=0 '" + out + "'";
    FILE* pipe = popen(probe.c_str(), "r");
    int packets = 0;
    if (pipe) {
        if (std::fscanf(pipe, "%d", &packets) != 1) packets = 0;
        pclose(pipe);
    }
    std::remove(out.c_str());
    // Packets span the capture's own clock: kRunSeconds of input.
    return packets / static_cast<double>(kRunSeconds);
}

// The same through the ScreenCast portal and PipeWire, on a Wayland session only. Prints its
// line and returns false when it could not be measured.
bool MeasurePortal(const std::string& folder, double x11PassMs, double x11GrabMs) {
    if (!platform::UsesScreenCastPortal()) {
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
    double grabMs = 0;
    double passMs = MeasurePass(folder, OpenCast, &grabMs);
    std::printf("portal: one pass, mean of %d: %.2f ms\n", kPasses - 5, passMs);
    const long before = platform::ScreenCastCounters().framesDelivered;
    const auto t0 = Clock::now();
    double ours = MeasureOurs(folder, OpenCast);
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

}  // namespace

int main(int argc, char** argv) {
    ReadBenchSize();
    pid_t xvfb = 0;
    if (!std::getenv("DISPLAY")) {
        xvfb = StartXvfb();
        if (!xvfb) {
            std::fprintf(stderr, "capture_bench: could not start Xvfb\n");
            return 1;
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        std::string folder = recording::GetTempFolder();
        BusyWindow busy(kWidth, kHeight, kRate);
        auto warm = Clock::now();
        Pump([&] { return Seconds(Clock::now() - warm) > 1.0; });

        std::string note;
        platform::OpenScreenSource(&note);
        std::printf("%s\n", note.c_str());
        double grabMs = 0;
        double passMs = MeasurePass(folder, OpenX11, &grabMs);
        std::printf("one pass (grab, cursor and halo, DIB, encode, write), mean of %d: %.2f ms\n",
                    kPasses - 5, passMs);
        double ours = MeasureOurs(folder, OpenX11);
        std::printf("recording thread at %d fps requested: %.2f frames/s in the saved file\n", kRate, ours);
        const double oneThread = MeasureOurs(folder, OpenX11, kRate, 0);
        std::printf("the same with the writing on the recording thread: %.2f frames/s\n", oneThread);
        double ffmpeg = MeasureFfmpeg(folder);
        std::printf("ffmpeg x11grab + msvideo1 at %d fps requested: %.2f frames/s written\n", kRate,
                    ffmpeg);
        double ours60 = MeasureOurs(folder, OpenX11, 60);
        std::printf("recording thread at 60 fps requested: %.2f frames/s in the saved file\n", ours60);
        std::printf("%dx%d busy: pass_ms=%.2f ours_fps=%.2f one_thread_fps=%.2f ffmpeg_fps=%.2f ratio=%.2f "
                    "ours60_fps=%.2f\n",
                    kWidth, kHeight, passMs, ours, oneThread, ffmpeg, ffmpeg > 0 ? ours / ffmpeg : 0.0, ours60);
        std::fflush(stdout);
        const bool portal = MeasurePortal(folder, passMs, grabMs);
        result = passMs > 0 && ours > 0 && ffmpeg > 0 && ours60 > 0 && portal ? 0 : 1;
    }
    if (xvfb) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    return result;
}
