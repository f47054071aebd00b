// The MP4 encoded while recording against ffmpeg's x11grab + libx264 on the same 1920 × 1080 busy
// screen in the same run, both at 30 fps requested, the same preset and constant quality: CPU time
// per frame written and frames written per second; then the wait after Stop (the live file
// closed and copied into place) for recordings of the given lengths, beside the time ffmpeg takes
// to turn the same length of AVI into MP4, as the converter path does after Stop.
// Needs a display ($DISPLAY). Usage: live_mp4_bench [seconds...] (default 60 300). Last line:
//   live mp4: cpu_ms_per_frame=N ffmpeg_cpu_ms_per_frame=N fps=N ffmpeg_fps=N
#include "platform/media/live_mp4_writer.h"
#include "platform/x11/screen_source.h"
#include "busy_window.h"
#include "recording/frame_capture.h"
#include "recording/record_thread.h"
#include "recording/temp_files.h"
#include "settings/record_settings.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kRate = 30, kQuality = 65;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds(int who) {
    rusage u {};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Pump(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

int Packets(const std::string& path) {
    FILE* pipe = popen(("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets "
                        "-of csv=p=0 '" + path + "'").c_str(), "r");
    int packets = 0;
    if (pipe) {
        if (std::fscanf(pipe, "%d", &packets) != 1) packets = 0;
        pclose(pipe);
    }
    return packets;
}

struct Run {
    double cpuMsPerFrame = 0, fps = 0, stopWait = 0;
    std::string file;
};

// The recording thread with the live MP4 sink for `seconds`; CPU of this process beyond what the
// busy window costs alone (`idleCpuPerSecond`).
Run RecordLive(const std::string& folder, int seconds, double idleCpuPerSecond) {
    recording::RecordJob job;
    job.RecordMode = 1;
    job.RecordMouse = 0;
    job.FrameRate = kRate;
    job.MsPerFrame = 1000 / kRate;
    job.Quality = kQuality * 100;
    job.VideoType = settings::kVideoMp4;
    job.EncodeWhileRecording = 1;
    job.Width = kWidth;
    job.Height = kHeight;
    job.Running = 1;
    Run run;
    run.file = folder + "bench-live.mp4";
    std::atomic<bool> done{false};
    Clock::time_point stopped, ended;
    std::thread worker([&] {
        auto screen = platform::OpenScreenSource();
        recording::FrameCapturer capturer(*screen, platform::ArrowCursor(), nullptr);
        recording::RecordEnvironment env;
        env.job = &job;
        env.avi = &recording::RealAviApi();
        recording::RecordVideo(env, capturer, run.file, 0, 0, kWidth, kHeight, kRate);
        ended = Clock::now();
        done = true;
    });
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    const auto t0 = Clock::now();
    Pump([&] { return Seconds(Clock::now() - t0) >= seconds; });
    stopped = Clock::now();
    job.Running = 0;
    Pump([&] { return done.load(); });
    worker.join();
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0 - idleCpuPerSecond * Seconds(Clock::now() - t0);
    // Into place as the finishing stage does it: a copy beside the target, renamed.
    const auto copyStart = Clock::now();
    std::filesystem::copy_file(run.file, folder + "bench-live-saved.mp4",
                               std::filesystem::copy_options::overwrite_existing);
    run.stopWait = Seconds(ended - stopped) + Seconds(Clock::now() - copyStart);
    const int frames = Packets(run.file);
    run.fps = frames / static_cast<double>(seconds);
    run.cpuMsPerFrame = frames > 0 ? cpu * 1000 / frames : -1;
    std::remove((folder + "bench-live-saved.mp4").c_str());
    return run;
}

Run RecordFfmpeg(const std::string& folder, int seconds, const std::string& preset) {
    Run run;
    run.file = folder + "bench-ffmpeg.mp4";
    const std::string command = "ffmpeg -y -v error -f x11grab -framerate " + std::to_string(kRate) +
                                " -video_size 1920x1080 -i '" + std::getenv("DISPLAY") + "' -t " +
                                std::to_string(seconds) + " -fps_mode passthrough -c:v libx264 -preset " + preset +
                                " -crf " + std::to_string(platform::media::CrfForQuality(kQuality)) + " -bf 0 -g " +
                                std::to_string(2 * kRate) + " '" + run.file + "' </dev/null";
    std::atomic<bool> done{false};
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    std::thread worker([&] {
        std::system(command.c_str());
        done = true;
    });
    Pump([&] { return done.load(); });
    worker.join();
    const int frames = Packets(run.file);
    run.fps = frames / static_cast<double>(seconds);
    run.cpuMsPerFrame = frames > 0 ? (CpuSeconds(RUSAGE_CHILDREN) - cpu0) * 1000 / frames : -1;
    std::remove(run.file.c_str());
    return run;
}

// What the converter path costs after Stop for `seconds`: an AVI of that length made by ffmpeg,
// then timed while ffmpeg turns it into MP4 with sound-less libx264 at the converter's defaults.
double ConverterWait(const std::string& folder, int seconds) {
    const std::string avi = folder + "bench-conv.avi", mp4 = folder + "bench-conv.mp4";
    std::system(("ffmpeg -y -v error -f x11grab -framerate " + std::to_string(kRate) + " -video_size 1920x1080 -i '" +
                 std::getenv("DISPLAY") + "' -t " + std::to_string(seconds) + " -c:v msvideo1 '" + avi + "' </dev/null")
                    .c_str());
    const auto t0 = Clock::now();
    std::system(("ffmpeg -y -v error -i '" + avi + "' -c:v libx264 '" + mp4 + "' </dev/null").c_str());
    const double wait = Seconds(Clock::now() - t0);
    std::remove(avi.c_str());
    std::remove(mp4.c_str());
    return wait;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "live_mp4_bench: needs a display (run it under scripts/session)\n");
        return 1;
    }
    std::vector<int> lengths;
    for (int i = 1; i < argc; ++i) lengths.push_back(std::atoi(argv[i]));
    if (lengths.empty()) lengths = {60, 300};
    QApplication app(argc, argv);
    const std::string folder = recording::GetTempFolder();
    BusyWindow busy(kWidth, kHeight, kRate);  // the busy screen of capture_bench
    const auto warm = Clock::now();
    Pump([&] { return Seconds(Clock::now() - warm) > 1.0; });
    // What painting the busy screen costs this process alone.
    const double idle0 = CpuSeconds(RUSAGE_SELF);
    const auto idleStart = Clock::now();
    Pump([&] { return Seconds(Clock::now() - idleStart) >= 5; });
    const double idlePerSecond = (CpuSeconds(RUSAGE_SELF) - idle0) / Seconds(Clock::now() - idleStart);
    std::printf("busy screen alone: %.3f CPU s per second\n", idlePerSecond);

    int status = 0;
    Run first;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const Run live = RecordLive(folder, lengths[i], idlePerSecond);
        std::printf("%d s live MP4: %.2f frames/s written, %.2f CPU ms per frame, %.2f s from Stop to the file in place\n",
                    lengths[i], live.fps, live.cpuMsPerFrame, live.stopWait);
        const double converter = ConverterWait(folder, lengths[i]);
        std::printf("%d s converter path: %.2f s after Stop (ratio live/converter %.3f)\n", lengths[i], converter,
                    converter > 0 ? live.stopWait / converter : 0);
        if (i == 0) first = live;
        std::remove(live.file.c_str());
        if (live.fps <= 0) status = 1;
    }
    const int seconds = std::min(lengths.front(), 30);
    const Run ffmpeg = RecordFfmpeg(folder, seconds, platform::media::LivePresets().front());
    std::printf("ffmpeg x11grab + libx264 -preset %s: %.2f frames/s written, %.2f CPU ms per frame\n",
                platform::media::LivePresets().front().c_str(), ffmpeg.fps, ffmpeg.cpuMsPerFrame);
    std::printf("live mp4: cpu_ms_per_frame=%.2f ffmpeg_cpu_ms_per_frame=%.2f ratio=%.3f fps=%.2f ffmpeg_fps=%.2f\n",
                first.cpuMsPerFrame, ffmpeg.cpuMsPerFrame,
                ffmpeg.cpuMsPerFrame > 0 ? first.cpuMsPerFrame / ffmpeg.cpuMsPerFrame : 0, first.fps, ffmpeg.fps);
    return status;
}
