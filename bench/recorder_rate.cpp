// The real recorder, as a user runs it, recording the whole screen (AVI, or the MP4 encoded while
// recording) beside ffmpeg's x11grab + libx264 on the same screen in the same run (ultrafast
// beside the AVI, veryfast, the live MP4's first preset, beside the MP4). The screen shows the busy
// picture of busy_window.h with a counter: the whole picture moves and the counter steps twice per
// frame period (60 times a second at 30 fps), and the counter is also drawn as a row of blocks that
// both files are read back by. For each screen it starts an Xvfb of that size, the recorder from a
// copy of its program folder (Full Screen, no sound, saved automatically), records for the given
// seconds with its hot keys (F8, F10), and reads from each saved file:
//   - distinct frames a second: frames whose counter differs from the frame's before, over the
//     file's length (a frame repeated in the file, or grabbed twice on one tick, counts once);
//   - where each position without a distinct frame was lost, from the recorder's log: passed over
//     by a late grab, dropped by the writer queue's newest-wins, left out by an encoder behind,
//     or a frame that repeats the picture before (grabbed on the tick of the last one);
//   - CPU seconds per recorded second (from the start key until the saved file is in place) and
//     per distinct frame, and the peak memory; the same for ffmpeg, and the ratio of distinct fps.
// It ends with a table (one line a run, with the load average when the run began) and says which
// figures fall short: distinct fps at least 29.5 at 30 fps up to 2560x1440 and 29 at 3840x2160;
// at 1920x1080 and 60 fps at least 58 (AVI) and 55 (MP4); CPU per distinct frame and peak memory
// below ffmpeg's.
//   build/bench/recorder_rate [--runs N] [--program DIR] [--keep DIR] [SECONDS] [avi] [mp4] [WxH@RATE ...]
// (default 1 run, the program folder of this build, 10 s, both formats, 1280x720@30 1920x1080@30
// 2560x1440@30 3840x2160@30 1920x1080@60). --program records with another build's program folder
// (a copy kept for a comparison); --keep copies each recording into DIR (named by its row), to
// look at. Run it without $DISPLAY: it starts its own X servers.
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

enum class Format { kAvi, kMp4 };

struct Case {
    int width = 0, height = 0, rate = 30;
    Format format = Format::kAvi;
    std::string Name() const {
        return std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(rate) +
               (format == Format::kAvi ? " avi" : " mp4");
    }
    const char* FfmpegPreset() const { return format == Format::kAvi ? "ultrafast" : "veryfast"; }
};

// Where the recorder says it lost positions (its log).
struct Losses {
    int late = -1;      // passed over by late grabs (-1: the log did not say)
    int dropped = 0;    // the writer queue's newest-wins
    int encoder = 0;    // the encoder's queue was full
    int onWritten = 0;  // grabs that came on a position already filled
};

struct Figures {
    int positions = 0, frames = 0, distinct = 0;
    double seconds = 0;  // the file's length
    double cpu = 0, mb = 0;
    Losses losses;
    double DistinctFps() const { return seconds > 0 ? distinct / seconds : 0; }
    double FramesFps() const { return seconds > 0 ? frames / seconds : 0; }
    double CpuMsPerDistinct() const { return distinct > 0 ? 1000 * cpu * seconds / distinct : 0; }
};

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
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

// The counter of each decoded frame of `path`, read from its row of blocks (-1: unreadable).
std::vector<int> ReadCounters(const std::string& path, int height) {
    const int band = BusyWindow::CodeBand(height);
    const std::string filter = "crop=iw:" + std::to_string(band / 2) + ":0:" + std::to_string(band / 4) +
                               ",scale=" + std::to_string(BusyWindow::kCodeBits) + ":1:flags=area";
    const std::string gray = Output("ffmpeg -v error -nostdin -i '" + path +
                                    "' -map 0:v -fps_mode passthrough -vf " + filter + " -f rawvideo -pix_fmt gray -");
    std::vector<int> counters;
    for (std::size_t at = 0; at + BusyWindow::kCodeBits <= gray.size(); at += BusyWindow::kCodeBits) {
        int value = 0;
        bool clear = true;
        for (int bit = 0; bit < BusyWindow::kCodeBits; ++bit) {
            const int level = static_cast<unsigned char>(gray[at + bit]);
            clear = clear && (level < 64 || level > 192);
            value = value * 2 + (level > 127);
        }
        counters.push_back(clear ? value : -1);
    }
    return counters;
}

// The frames of a saved file at `rate`: its length in positions (to its last frame), the frames it
// holds (non-empty packets) and the distinct ones among them.
Figures CountFrames(const std::string& path, const Case& c) {
    Figures f;
    int frames = 0;
    const std::string packets =
        Output("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,size -of csv=p=0 '" + path + "'");
    std::size_t from = 0;
    for (std::size_t to; (to = packets.find('\n', from)) != std::string::npos; from = to + 1) {
        double time = 0;
        long size = 0;
        if (std::sscanf(packets.c_str() + from, "%lf,%ld", &time, &size) != 2) continue;
        f.positions = std::max(f.positions, static_cast<int>(std::lround(time * c.rate)) + 1);
        if (size > 0) ++frames;
    }
    int distinct = 0, last = -2;
    for (int counter : ReadCounters(path, c.height)) {
        if (counter >= 0 && counter != last) ++distinct;
        if (counter >= 0) last = counter;
    }
    f.frames = frames;
    f.distinct = std::min(distinct, frames);
    f.seconds = f.positions / static_cast<double>(c.rate);
    return f;
}

// The number after `prefix` in the first line of `log` that has it (`otherwise` when none).
int LoggedNumber(const std::string& log, const std::string& prefix, int otherwise) {
    const std::size_t at = log.find(prefix);
    return at == std::string::npos ? otherwise : std::atoi(log.c_str() + at + prefix.size());
}

Losses ReadLosses(const std::string& log) {
    Losses l;
    const std::size_t loop = log.find("Frame loop: ");
    if (loop != std::string::npos) {
        const std::string line = log.substr(loop, log.find('\n', loop) - loop);
        int positions = 0, handed = 0;
        if (std::sscanf(line.c_str(),
                        "Frame loop: %d positions, %d frames handed to the writer, %d positions passed over by "
                        "late grabs, %d grabs",
                        &positions, &handed, &l.late, &l.onWritten) != 4)
            l.late = -1;
    }
    l.dropped = LoggedNumber(log, "The writer fell behind: ", 0);
    l.encoder = LoggedNumber(log, "Frames left out while the encoder was behind: ", 0);
    return l;
}

std::string g_program = RZ_BENCH_BIN_DIR;
std::string g_keep;  // a folder the recordings are copied into, for looking at (empty: none)

// A copy of the program folder set up to record the whole screen at `rate` into `saved`.
std::string PrepareProgram(const fs::path& folder, const Case& c) {
    const fs::path program = folder / "program", saved = folder / "saved";
    fs::copy(g_program, program, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::remove(program / "Config.ini", ec);
    fs::remove_all(program / "Diary", ec);
    fs::create_directories(saved);
    std::ofstream(program / "Config.ini")
        << "[Area Settings]\nRecordMode=1\nFlashingRect=0\n"
        << "[Video Settings]\nFrameRate=" << c.rate << "\nRecordMouse=1\nHighLightMouse=1\nVideoType="
        << (c.format == Format::kAvi ? 100 : 102) << "\nEncodeWhileRecording=1\n"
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
    const pid_t recorder = bench::Spawn({PrepareProgram(folder, c)});
    const std::string pid = std::to_string(recorder);
    const std::string extension = c.format == Format::kAvi ? ".avi" : ".mp4";
    const bool shown = WaitFor([] { return !Output("xdotool search --onlyvisible --name '^Velmora Zudodo Raridevi$'").empty(); }, 30);
    std::string saved;
    double cpu = 0, mb = 0;
    if (shown) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double cpuStart = bench::CpuSeconds(pid);
        Output("xdotool key F8");
        std::this_thread::sleep_for(std::chrono::milliseconds(500 + 1000 * seconds));  // the start waits 0.5 s
        Output("xdotool key F10");
        WaitFor([&] {
            // A name starting with a dot is a file still being written.
            for (const auto& entry : fs::directory_iterator(folder / "saved"))
                if (entry.path().extension() == extension && entry.path().filename().string()[0] != '.')
                    saved = entry.path().string();
            return !saved.empty();
        }, 120);
        cpu = bench::CpuSeconds(pid) - cpuStart;
        mb = bench::PeakMb(pid);
    }
    bench::End(recorder);
    std::ifstream in(folder / "program" / "Diary" / "RiviveZuzuve.log");
    log->assign(std::istreambuf_iterator<char>(in), {});
    Figures f;
    if (!saved.empty()) {
        if (!g_keep.empty()) {
            std::string name = c.Name();
            std::replace(name.begin(), name.end(), ' ', '-');
            fs::copy_file(saved, fs::path(g_keep) / (name + extension), fs::copy_options::overwrite_existing);
        }
        f = CountFrames(saved, c);
        f.cpu = f.seconds > 0 ? cpu / f.seconds : 0;
        f.mb = mb;
        f.losses = ReadLosses(*log);
    }
    fs::remove_all(folder);
    return f;
}

Figures RecordWithFfmpeg(const Case& c, int seconds) {
    const std::string out = (fs::temp_directory_path() / ("rz-recorder-rate-" + std::to_string(getpid()) + ".mkv")).string();
    const pid_t pid = bench::Spawn({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "x11grab", "-framerate",
                                    std::to_string(c.rate), "-video_size",
                                    std::to_string(c.width) + "x" + std::to_string(c.height), "-i",
                                    std::getenv("DISPLAY"), "-t", std::to_string(seconds), "-c:v", "libx264",
                                    "-preset", c.FfmpegPreset(), out});
    const bench::ChildUsage usage = bench::WaitChild(pid);
    Figures f = CountFrames(out, c);
    std::remove(out.c_str());
    f.cpu = usage.exitedOk && f.seconds > 0 ? usage.cpuSeconds / f.seconds : 0;
    f.mb = usage.peakMb;
    return f;
}

struct Result {
    Case c;
    std::string load;  // the load average when the run began
    Figures ours, ffmpeg;
};

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

// "late L, newest-wins D, encoder E, repeated R, other O" for the positions of `f` without a
// distinct frame.
std::string LossText(const Figures& f) {
    const Losses& l = f.losses;
    const int lost = f.positions - f.distinct;
    const int repeated = f.frames - f.distinct;
    const int late = std::max(0, l.late);
    const int other = lost - late - l.dropped - l.encoder - repeated;
    char text[160];
    std::snprintf(text, sizeof text, "lost %d: late %s, newest-wins %d, encoder %d, repeated %d, other %d", lost,
                  l.late < 0 ? "?" : std::to_string(l.late).c_str(), l.dropped, l.encoder, repeated, other);
    return text;
}

bool RunCase(const Case& c, int seconds, Result* result) {
    result->c = c;
    result->load = LoadAverage();
    const pid_t xvfb = bench::StartXvfb(c.width, c.height);
    if (!xvfb) {
        std::printf("%s: Xvfb did not start\n", c.Name().c_str());
        return false;
    }
    // The counter steps twice a frame period, so that two frames in a row can show one picture
    // only when they were grabbed less than a period apart.
    const pid_t busy = bench::Spawn({"/proc/self/exe", "--busy", std::to_string(c.width), std::to_string(c.height),
                                     std::to_string(2 * c.rate)});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::string log;
    result->ours = RecordWithRecorder(c, seconds, &log);
    result->ffmpeg = RecordWithFfmpeg(c, seconds);
    bench::End(busy);
    bench::End(xvfb);
    const Figures& o = result->ours;
    const Figures& f = result->ffmpeg;
    std::printf("%s (load %s) recorder: distinct_fps=%.2f frames_fps=%.2f length=%.1f %s; cpu=%.3f "
                "cpu_ms_per_distinct=%.1f mb=%.0f | ffmpeg %s: distinct_fps=%.2f frames_fps=%.2f %s; cpu=%.3f "
                "cpu_ms_per_distinct=%.1f mb=%.0f | distinct_ratio=%.2f\n",
                c.Name().c_str(), result->load.c_str(), o.DistinctFps(), o.FramesFps(), o.seconds,
                LossText(o).c_str(), o.cpu, o.CpuMsPerDistinct(), o.mb, c.FfmpegPreset(), f.DistinctFps(),
                f.FramesFps(), LossText(f).c_str(), f.cpu, f.CpuMsPerDistinct(), f.mb,
                f.DistinctFps() > 0 ? o.DistinctFps() / f.DistinctFps() : 0.0);
    std::fflush(stdout);
    if (o.seconds < seconds * 0.9)
        std::printf("%s; the recorder's log:\n%s\n", o.seconds <= 0 ? "no saved recording" : "a short recording",
                    log.c_str());
    return o.seconds > 0;
}

// The figures the recorder must reach; prints the ones it misses.
bool MeetsTargets(const Result& r) {
    bool ok = true;
    const auto miss = [&](const std::string& what) {
        std::printf("  %s: %s\n", r.c.Name().c_str(), what.c_str());
        ok = false;
    };
    double least = 29.5;
    if (r.c.width >= 3840) least = 29;
    if (r.c.rate == 60) least = r.c.format == Format::kAvi ? 58 : 55;
    if (r.c.rate == 30 || r.c.rate == 60) {
        char text[80];
        std::snprintf(text, sizeof text, "%.2f distinct frames a second, below %.1f", r.ours.DistinctFps(), least);
        if (r.ours.DistinctFps() < least) miss(text);
    }
    if (r.ffmpeg.CpuMsPerDistinct() > 0 && r.ours.CpuMsPerDistinct() >= r.ffmpeg.CpuMsPerDistinct())
        miss("more CPU per distinct frame than ffmpeg");
    if (r.ffmpeg.mb > 0 && r.ours.mb >= r.ffmpeg.mb) miss("more peak memory than ffmpeg");
    return ok;
}

int BusyMain(int argc, char** argv) {
    QApplication app(argc, argv);
    BusyWindow busy(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), true);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--busy") == 0) return BusyMain(argc, argv);
    int seconds = 10, runs = 1;
    std::vector<Format> formats;
    std::vector<Case> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        Case c;
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--program" && i + 1 < argc) {
            g_program = argv[++i];
        } else if (arg == "--keep" && i + 1 < argc) {
            g_keep = argv[++i];
        } else if (arg == "avi" || arg == "mp4") {
            formats.push_back(arg == "avi" ? Format::kAvi : Format::kMp4);
        } else if (std::sscanf(arg.c_str(), "%dx%d@%d", &c.width, &c.height, &c.rate) == 3) {
            sizes.push_back(c);
        } else if (std::atoi(arg.c_str()) > 0) {
            seconds = std::max(2, std::atoi(arg.c_str()));
        } else {
            std::fprintf(stderr, "recorder_rate: what is '%s'?\n", arg.c_str());
            return 2;
        }
    }
    if (!fs::exists(fs::path(g_program) / "RiviveZuzuve")) {
        std::fprintf(stderr, "recorder_rate: no RiviveZuzuve in %s\n", g_program.c_str());
        return 2;
    }
    if (formats.empty()) formats = {Format::kAvi, Format::kMp4};
    if (sizes.empty()) sizes = {{1280, 720, 30}, {1920, 1080, 30}, {2560, 1440, 30}, {3840, 2160, 30}, {1920, 1080, 60}};
    unsetenv("DISPLAY");
    std::vector<Result> results;
    bool ok = true;
    for (Case c : sizes)
        for (Format format : formats)
            for (int run = 0; run < runs; ++run) {
                c.format = format;
                Result r;
                ok = RunCase(c, seconds, &r) && ok;
                results.push_back(r);
            }
    std::printf("\n%-18s %-10s | %8s %7s %5s %5s | %-9s %8s %7s %5s %5s | %5s\n", "screen@fps format", "load",
                "distinct", "CPU s/s", "ms/df", "MB", "ffmpeg", "distinct", "CPU s/s", "ms/df", "MB", "ratio");
    for (const Result& r : results)
        std::printf("%-18s %-10s | %8.2f %7.3f %5.1f %5.0f | %-9s %8.2f %7.3f %5.1f %5.0f | %5.2f\n",
                    r.c.Name().c_str(), r.load.c_str(), r.ours.DistinctFps(), r.ours.cpu, r.ours.CpuMsPerDistinct(),
                    r.ours.mb, r.c.FfmpegPreset(), r.ffmpeg.DistinctFps(), r.ffmpeg.cpu,
                    r.ffmpeg.CpuMsPerDistinct(), r.ffmpeg.mb,
                    r.ffmpeg.DistinctFps() > 0 ? r.ours.DistinctFps() / r.ffmpeg.DistinctFps() : 0.0);
    std::printf("where the recorder's frames were lost:\n");
    for (const Result& r : results) std::printf("  %-18s %s\n", r.c.Name().c_str(), LossText(r.ours).c_str());
    std::printf("short of the targets:\n");
    bool met = true;
    for (const Result& r : results) met = MeetsTargets(r) && met;
    if (met) std::printf("  none\n");
    return ok && met ? 0 : 1;
}
