// The real recorder, as a user runs it, recording a full-screen AVI of a moving picture (the busy
// screen of busy_window.h, moving at the rate recorded), beside ffmpeg's x11grab + libx264
// ultrafast on the same screen in the same run. For each screen it starts an Xvfb of that size,
// the recorder from a copy of its program folder (Full Screen, AVI, no sound, saved automatically),
// records for the given seconds with its hot keys (F8, F10) and reads from the saved file the
// frames delivered a second (its non-empty frames, and of those the ones that differ from the
// frame before, over the file's length); the recorder's CPU seconds per recorded second (from the
// start key until the saved file is in place, so its last frames' writing is counted) and its peak
// memory. It ends with a table and says which of these fall short: at 3840x2160 and 30 fps at
// least 29 frames a second, at 1920x1080 and 60 fps at least 55, the recorder's CPU below
// ffmpeg's at every size, its peak memory at 3840x2160 under 300 MB.
//   build/bench/recorder_rate [SECONDS [WxH@RATE ...]]
// (default 10 s; 1280x720@30 1920x1080@30 2560x1440@30 3840x2160@30 1920x1080@60). Run it
// without $DISPLAY: it starts its own X servers.
#include "bench_process.h"
#include "busy_window.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Case {
    int width = 0, height = 0, rate = 30;
    std::string Name() const { return std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(rate); }
};

struct Figures {
    double nonEmptyFps = -1, distinctFps = -1, cpu = 0, mb = 0;
    double seconds = 0;  // the file's length
};

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The frames of a saved file at `rate`: its positions, the non-empty ones and, of those (when
// `distinctToo`), the ones whose picture differs from the frame decoded before.
Figures CountFrames(const std::string& path, int rate, bool distinctToo = true) {
    Figures f;
    // Positions left empty may not be listed: the length runs to the last frame's position.
    int positions = 0, nonEmpty = 0;
    const std::string packets =
        Output("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,size -of csv=p=0 '" + path + "'");
    std::size_t from = 0;
    for (std::size_t to; (to = packets.find('\n', from)) != std::string::npos; from = to + 1) {
        double time = 0;
        long size = 0;
        if (std::sscanf(packets.c_str() + from, "%lf,%ld", &time, &size) != 2) continue;
        positions = std::max(positions, static_cast<int>(std::lround(time * rate)) + 1);
        if (size > 0) ++nonEmpty;
    }
    int distinct = 0;
    std::string last;
    const std::string hashes =
        !distinctToo ? std::string()
                     : Output("ffmpeg -v error -nostdin -i '" + path + "' -map 0:v -fps_mode passthrough -f framemd5 -");
    from = 0;
    for (std::size_t to; (to = hashes.find('\n', from)) != std::string::npos; from = to + 1) {
        const std::string line = hashes.substr(from, to - from);
        if (line.empty() || line[0] == '#') continue;
        const std::string md5 = line.substr(line.rfind(',') + 1);
        if (md5 != last) ++distinct;
        last = md5;
    }
    if (positions == 0) return f;
    f.seconds = positions / static_cast<double>(rate);
    f.nonEmptyFps = nonEmpty / f.seconds;
    f.distinctFps = std::min(distinct, nonEmpty) / f.seconds;
    return f;
}

// A copy of the program folder set up to record the whole screen at `rate` into `saved`.
std::string PrepareProgram(const fs::path& folder, int rate) {
    const fs::path program = folder / "program", saved = folder / "saved";
    fs::copy(RZ_BENCH_BIN_DIR, program, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::remove(program / "Config.ini", ec);
    fs::remove_all(program / "Diary", ec);
    fs::create_directories(saved);
    std::ofstream(program / "Config.ini")
        << "[Area Settings]\nRecordMode=1\nFlashingRect=0\n"
        << "[Video Settings]\nFrameRate=" << rate << "\nRecordMouse=1\nHighLightMouse=1\nVideoType=100\n"
        << "[Audio Settings]\nRecordAudio=0\n"
        << "[Output Settings]\nAutoSave=1\nAutoSaveDir=" << saved.string() << "\n"
        << "[Global Options]\nStartMinimize=0\nPlayVideo=0\nTrayIcon=0\n";
    return (program / "RiviveZuzuve").string();
}

// The recorder's run on the current display; `log` receives its log.
Figures RecordWithRecorder(const Case& c, int seconds, std::string* log) {
    const fs::path folder = fs::temp_directory_path() / ("rz-recorder-rate-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const pid_t recorder = bench::Spawn({PrepareProgram(folder, c.rate)});
    const std::string pid = std::to_string(recorder);
    Figures f;
    const bool shown = WaitFor([] { return !Output("xdotool search --onlyvisible --name '^Velmora Zudodo Raridevi$'").empty(); }, 30);
    std::string saved;
    if (shown) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double cpuStart = bench::CpuSeconds(pid);
        Output("xdotool key F8");
        std::this_thread::sleep_for(std::chrono::milliseconds(500 + 1000 * seconds));  // the start waits 0.5 s
        Output("xdotool key F10");
        WaitFor([&] {
            for (const auto& entry : fs::directory_iterator(folder / "saved"))
                if (entry.path().extension() == ".avi") saved = entry.path().string();
            return !saved.empty();
        }, 120);
        f.cpu = bench::CpuSeconds(pid) - cpuStart;
        f.mb = bench::PeakMb(pid);
    }
    bench::End(recorder);
    if (!saved.empty()) {
        const double cpu = f.cpu, mb = f.mb;
        f = CountFrames(saved, c.rate);
        f.cpu = f.seconds > 0 ? cpu / f.seconds : 0;
        f.mb = mb;
    }
    std::ifstream in(folder / "program" / "Diary" / "RiviveZuzuve.log");
    log->assign(std::istreambuf_iterator<char>(in), {});
    fs::remove_all(folder);
    return f;
}

Figures RecordWithFfmpeg(const Case& c, int seconds) {
    const std::string out = (fs::temp_directory_path() / ("rz-recorder-rate-" + std::to_string(getpid()) + ".mkv")).string();
    const pid_t pid = bench::Spawn({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "x11grab", "-framerate",
                                    std::to_string(c.rate), "-video_size",
                                    std::to_string(c.width) + "x" + std::to_string(c.height), "-i",
                                    std::getenv("DISPLAY"), "-t", std::to_string(seconds), "-c:v", "libx264",
                                    "-preset", "ultrafast", out});
    const bench::ChildUsage usage = bench::WaitChild(pid);
    Figures f = CountFrames(out, c.rate, false);
    std::remove(out.c_str());
    // Its packets are the frames it captured in the seconds asked for.
    f.nonEmptyFps = f.nonEmptyFps * f.seconds / seconds;
    f.cpu = usage.exitedOk ? usage.cpuSeconds / seconds : 0;
    f.mb = usage.peakMb;
    return f;
}

struct Result {
    Case c;
    Figures ours, ffmpeg;
};

bool RunCase(const Case& c, int seconds, Result* result) {
    result->c = c;
    const pid_t xvfb = bench::StartXvfb(c.width, c.height);
    if (!xvfb) {
        std::printf("%s: Xvfb did not start\n", c.Name().c_str());
        return false;
    }
    const pid_t busy = bench::Spawn({"/proc/self/exe", "--busy", std::to_string(c.width), std::to_string(c.height),
                                     std::to_string(c.rate)});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::string log;
    result->ours = RecordWithRecorder(c, seconds, &log);
    result->ffmpeg = RecordWithFfmpeg(c, seconds);
    bench::End(busy);
    bench::End(xvfb);
    const Figures& o = result->ours;
    const Figures& f = result->ffmpeg;
    std::printf("%s recorder: fps=%.2f distinct_fps=%.2f cpu=%.3f mb=%.0f length=%.1f ffmpeg_fps=%.2f "
                "ffmpeg_cpu=%.3f ffmpeg_mb=%.0f cpu_ratio=%.2f\n",
                c.Name().c_str(), o.nonEmptyFps, o.distinctFps, o.cpu, o.mb, o.seconds, f.nonEmptyFps, f.cpu, f.mb,
                f.cpu > 0 ? o.cpu / f.cpu : 0.0);
    std::fflush(stdout);
    if (o.seconds < seconds * 0.9)
        std::printf("%s; the recorder's log:\n%s\n", o.seconds <= 0 ? "no saved recording" : "a short recording",
                    log.c_str());
    return o.seconds > 0;
}

// The figures the recorder must reach; prints the ones it misses.
bool MeetsTargets(const Result& r) {
    bool ok = true;
    const auto miss = [&](const char* what) {
        std::printf("  %s: %s\n", r.c.Name().c_str(), what);
        ok = false;
    };
    if (r.c.width == 3840 && r.c.rate == 30 && r.ours.distinctFps < 29) miss("fewer than 29 frames a second");
    if (r.c.width == 1920 && r.c.rate == 60 && r.ours.distinctFps < 55) miss("fewer than 55 frames a second");
    if (r.ffmpeg.cpu > 0 && r.ours.cpu >= r.ffmpeg.cpu) miss("more CPU than ffmpeg");
    if (r.c.width == 3840 && r.ours.mb >= 300) miss("300 MB or more at its peak");
    return ok;
}

int BusyMain(int argc, char** argv) {
    QApplication app(argc, argv);
    BusyWindow busy(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--busy") == 0) return BusyMain(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    std::vector<Case> cases;
    for (int i = 2; i < argc; ++i) {
        Case c;
        if (std::sscanf(argv[i], "%dx%d@%d", &c.width, &c.height, &c.rate) == 3) cases.push_back(c);
    }
    if (cases.empty()) cases = {{1280, 720, 30}, {1920, 1080, 30}, {2560, 1440, 30}, {3840, 2160, 30}, {1920, 1080, 60}};
    unsetenv("DISPLAY");
    std::vector<Result> results;
    bool ok = true;
    for (const Case& c : cases) {
        Result r;
        ok = RunCase(c, seconds, &r) && ok;
        results.push_back(r);
    }
    // CPU ms per frame: what a loaded machine changes least.
    const auto perFrame = [](const Figures& f) { return f.nonEmptyFps > 0 ? 1000 * f.cpu / f.nonEmptyFps : 0.0; };
    std::printf("\n%-14s | %8s %8s %7s %5s %5s | %8s %7s %5s %5s\n", "screen@fps", "frames/s", "distinct",
                "CPU s/s", "ms/f", "MB", "ffmpeg", "CPU s/s", "ms/f", "MB");
    for (const Result& r : results)
        std::printf("%-14s | %8.2f %8.2f %7.3f %5.1f %5.0f | %8.2f %7.3f %5.1f %5.0f\n", r.c.Name().c_str(),
                    r.ours.nonEmptyFps, r.ours.distinctFps, r.ours.cpu, perFrame(r.ours), r.ours.mb,
                    r.ffmpeg.nonEmptyFps, r.ffmpeg.cpu, perFrame(r.ffmpeg), r.ffmpeg.mb);
    std::printf("short of the targets:\n");
    bool met = true;
    for (const Result& r : results) met = MeetsTargets(r) && met;
    if (met) std::printf("  none\n");
    return ok && met ? 0 : 1;
}
