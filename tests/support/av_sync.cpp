/*
 * Records the flash-and-beep stimulus through the recorder and measures the saved file.
 * RecordFlashBeep copies the program folder and writes its Config.ini. It spawns the stimulus and
 * the recorder, waits for the stimulus's "base" line and a visible window with the expected title,
 * then drives the recording by keys or by replay commands. While it records, a monitor reference
 * captures what was played, and BadBeeps later judges that reference. MeasureFlashesAndBeeps
 * decodes the saved file with ffmpeg, and PairFlashesWithBeeps matches flashes to beeps.
 * WithoutLateFlashes drops the pairs the stimulus spoiled, Fit summarises the offsets, and
 * FlashBeepStimulus decides whether the stimulus is to blame.
 */
#include "support/av_sync.h"

#include "finishing/output_names.h"

#include <ctime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <sstream>

namespace testsupport {

namespace {

// ReadBeeps resamples to this rate, so a sample index divided by it gives seconds.
constexpr int kRate = 44100;
constexpr double kOnsetLevel = 0.25;   // a beep is 0.5 of full scale, the tone under it 0.03
// ReadBeeps and BadBeeps both use this: a loud sample starts a new beep only after this much
// quiet. A 1 kHz beep dips under kOnsetLevel every half cycle, for well under a millisecond, so
// those dips never split one beep.
constexpr double kQuietBefore = 0.5;   // seconds of quiet that come before an onset

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Runs the command through the shell and returns all of its standard output; the string is empty
// when popen fails. pclose, as the deleter, waits for the command to end.
std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, got);
    return out;
}

// Uses the same clock the stimulus prints its "base" in, so the two can be compared directly.
std::int64_t MonotonicUs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

// A time already past gives a non-positive duration, and the call returns at once.
void SleepUntilUs(std::int64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us - MonotonicUs())); }

// posix_spawn does not search PATH, so argv[0] must be a path. When `out` is 0 or more, it becomes
// the child's standard output. Returns -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv, int out = -1) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Asks the process to end, polls 50 times at 100 ms (about 5 s), then kills it and waits. A pid of
// -1 from a failed Spawn is ignored.
void End(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// The key goes to whatever window has focus; xdotool's answer is discarded.
void Key(const char* key) { Output(std::string("xdotool key ") + key + " 2>&1"); }

// Waits up to `seconds` for `done`.
template <typename Done>
bool WaitFor(Done done, double seconds) {
    // `done` is checked before any sleep, so a condition already true returns at once. Example: 20
    // s gives an end 20,000,000 µs ahead.
    const std::int64_t end = MonotonicUs() + static_cast<std::int64_t>(seconds * 1e6);
    while (!done()) {
        if (MonotonicUs() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Per decoded frame: its time and mean brightness, from ffmpeg's showinfo filter.
void ReadFlashes(const std::string& path, const std::string& crop, AvEvents* events) {
    // Example: crop "160:120:200:200" gives "crop=160:120:200:200,format=gray,showinfo". Gray
    // leaves one mean per frame.
    const std::string filter = (crop.empty() ? std::string() : "crop=" + crop + ",") + "format=gray,showinfo";
    std::istringstream lines(Output("ffmpeg -nostdin -hide_banner -i " + Quoted(path) +
                                   " -map 0:v -fps_mode passthrough -vf " + filter + " -f null - 2>&1"));
    bool bright = false;
    double previous = 0;
    for (std::string line; std::getline(lines, line);) {
        // 9 and 6 are the lengths of "pts_time:" and "mean:["; atof stops at the first non-number,
        // so it reads the first mean.
        std::size_t time = line.find("pts_time:"), mean = line.find("mean:[");
        if (time == std::string::npos || mean == std::string::npos) continue;
        double seconds = std::atof(line.c_str() + time + 9);
        double level = std::atof(line.c_str() + mean + 6);
        // A flash is a rising edge past 128, half the 8-bit range, so a frame that stays white
        // adds nothing. Both lists grow together, because PairFlashesWithBeeps indexes `before` by
        // flash. The first frame's `before` is 0.
        if (level > 128 && !bright) {
            events->flashes.push_back(seconds);
            events->before.push_back(previous);
        }
        bright = level > 128;
        previous = seconds;
    }
}

void ReadBeeps(const std::string& path, AvEvents* events) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        // Placed by its time stamps, as a player places it: a stream that starts after the
        // picture begins with silence, one that starts before it is cut.
        popen(("ffmpeg -nostdin -v error -i " + Quoted(path) + " -map 0:a -af aresample=async=1:first_pts=0 -ac 1 -ar " +
               std::to_string(kRate) + " -f s16le - 2>/dev/null").c_str(), "r"),
        pclose);
    if (!pipe) return;
    std::int16_t buffer[4096];
    std::uint64_t n = 0, lastLoud = 0;
    bool anyLoud = false;
    double headSum = 0;
    for (std::size_t got; (got = std::fread(buffer, sizeof buffer[0], 4096, pipe.get())) > 0;) {
        for (std::size_t i = 0; i < got; ++i, ++n) {
            // Scales the samples to [-1, 1).
            double v = buffer[i] / 32768.0;
            // The head is the first kRate/5 = 8820 samples (200 ms); a shorter sound is still
            // divided by 8820.
            if (n < kRate / 5) headSum += v * v;
            if (std::fabs(v) <= kOnsetLevel) continue;
            // Example: a beep at 2.0 s stays loud until about 2.1 s. The next loud sample, at 4.0
            // s, follows 1.9 s of quiet (more than 22050 samples), so it starts a new onset.
            if (!anyLoud || n - lastLoud > kQuietBefore * kRate) events->beeps.push_back(double(n) / kRate);
            anyLoud = true;
            lastLoud = n;
        }
    }
    events->headLevel = std::sqrt(headSum / (kRate / 5));
    events->soundSeconds = double(n) / kRate;
}

}  // namespace

AvEvents MeasureFlashesAndBeeps(const std::string& path, const std::string& crop) {
    AvEvents events;
    ReadFlashes(path, crop, &events);
    ReadBeeps(path, &events);
    return events;
}

// Nearest beep within `window` for each flash; on a tie the earlier beep stays. One beep may pair
// with two flashes.
std::vector<AvPair> PairFlashesWithBeeps(const AvEvents& events, double window) {
    std::vector<AvPair> pairs;
    for (std::size_t i = 0; i < events.flashes.size(); ++i) {
        const double flash = events.flashes[i];
        const double* best = nullptr;
        for (const double& beep : events.beeps)
            if (std::fabs(beep - flash) <= window && (!best || std::fabs(beep - flash) < std::fabs(*best - flash)))
                best = &beep;
        if (best) pairs.push_back({flash, *best, events.before[i]});
    }
    return pairs;
}

// Least squares of offset against beep time: the slope per second times 60 gives the drift per
// minute. Example: offset 0.01 at 10 s and 0.02 at 70 s gives a spread of 1800, a numerator of
// 0.3, and a drift of 0.01 s per minute. With one pair, or all beeps at one time, the spread is 0
// and the drift stays 0.
AvFit Fit(const std::vector<AvPair>& pairs) {
    AvFit fit;
    if (pairs.empty()) return fit;
    double st = 0, so = 0, stt = 0, sto = 0;
    for (const AvPair& p : pairs) {
        st += p.beep;
        so += p.Offset();
        stt += p.beep * p.beep;
        sto += p.beep * p.Offset();
        if (std::fabs(p.Offset()) > std::fabs(fit.largest)) fit.largest = p.Offset();
    }
    const double n = static_cast<double>(pairs.size());
    fit.mean = so / n;
    const double spread = stt - st * st / n;
    if (spread > 0) fit.driftPerMinute = (sto - st * so / n) / spread * 60;
    return fit;
}

FlashBeepRun RecordFlashBeep(const std::string& folder, int seconds, double pauseAfter, double pauseSeconds,
                             std::int32_t videoType, const FlashBeepSetup& setup) {
    namespace fs = std::filesystem;
    FlashBeepRun run;
    const fs::path program = fs::path(folder) / "program", saved = fs::path(folder) / "saved";
    // The copy throws on failure; the removals report errors only into `ec`, so a fresh copy
    // starts without an old Config.ini or Diary.
    fs::copy(RZ_BIN_DIR, program, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::remove(program / "Config.ini", ec);
    fs::remove_all(program / "Diary", ec);
    fs::create_directories(saved);  // an automatic folder that does not exist is replaced
    // The stimulus window is opened at these same values, matching kFlashCrop.
    const int x = 200, y = 200, width = 160, height = 120;
    std::ofstream(program / "Config.ini")
        << "[Area Settings]\nRecordMode=" << (setup.fullScreen ? 1 : 0) << "\nRecordLeft=" << x << "\nRecordTop=" << y << "\nRecordRight=" << width
        << "\nRecordBottom=" << height << "\nFlashingRect=0\n"
        << "[Video Settings]\nFrameRate=30\nRecordMouse=0\nHighLightMouse=0\nVideoType=" << videoType << "\n"
        << setup.videoSettings
        << "[Audio Settings]\nRecordAudio=1\nAudio_bits_per_sample=16\nAudio_num_channels=1\n"
           "Audio_samples_per_seconds=22050\nSoundFrom="
        << setup.soundFrom << "\nSoundProgram=" << kFlashBeepProgram << "\nSoundProgramBinary=" << kFlashBeepBinary
        << "\n"
        << "[Output Settings]\nAutoSave=1\nAutoSaveDir=" << saved.string() << "\nReplaySeconds=" << setup.replaySeconds
        << "\n"
        << "[Global Options]\nStartMinimize=0\nPlayVideo=0\nTrayIcon=0\n";

    // The stimulus runs from before the start until after the stop.
    const fs::path stimulusOut = fs::path(folder) / "flash_beep.txt";
    FILE* out = std::fopen(stimulusOut.c_str(), "w");
    // A margin, so the stimulus outlasts the wait before the start and the save after the stop.
    // Example: 60 s with no pause gives 72.
    const int total = seconds + static_cast<int>(pauseSeconds) + 12;
    pid_t stimulus = Spawn({RZ_FLASH_BEEP, std::to_string(x), std::to_string(y), std::to_string(width),
                            std::to_string(height), std::to_string(total)},
                           out ? fileno(out) : -1);
    if (out) std::fclose(out);
    pid_t recorder = Spawn({(program / "RiviveZuzuve").string()});
    // Rereads the whole file each time, because the stimulus keeps appending to it.
    auto stimulusText = [&] {
        std::ifstream in(stimulusOut);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::int64_t base = 0;
    std::unique_ptr<MonitorReference> reference;
    // The window wait runs only after "base" appears. When either wait fails, nothing is recorded,
    // and the run keeps its defaults apart from the late flashes and the log.
    const bool ready =
        WaitFor([&] { return stimulusText().find("base ") != std::string::npos; }, 20) &&
        WaitFor([] { return !Output("xdotool search --onlyvisible --name '^Velmora Zudodo Raridevi$'").empty(); }, 30);
    if (ready) {
        // The "base" line is printed first, and the file only grows, so both reads find it at the
        // same place.
        base = std::atoll(stimulusText().c_str() + stimulusText().find("base ") + 5);
        // What the stimulus played, from the output it plays into, beside the recorder.
        reference = std::make_unique<MonitorReference>(folder);
        // Two seconds for the sink to leave any idle latency, then start half way between flashes.
        std::int64_t start = base + 3000000;
        while (start < MonotonicUs() + 2000000) start += 2000000;
        SleepUntilUs(start);
        const std::string command = Quoted((program / "RiviveZuzuve").string());
        if (setup.replaySeconds > 0) {
            run.replayAnswers += Output(command + " --replay-start 2>&1");
            const std::int64_t recording = MonotonicUs();
            // Measured after the start command returns, so the command's own delay counts as
            // before the recording.
            run.startAfterFirstFlash = (recording - base) / 1e6;
            SleepUntilUs(recording + static_cast<std::int64_t>(seconds * 1e6));
            for (int last : setup.replaySaves) {
                const std::string answer =
                    Output(command + " --save-replay" + (last ? " " + std::to_string(last) : "") + " 2>&1");
                run.replayAnswers += answer;
                // An answer counts only when it begins with "replay saved: "; the path runs from
                // character 14 to the last " (". A failed save still adds an empty entry, keeping
                // the outputs in step with replaySaves.
                const std::size_t at = answer.find("replay saved: "), end = answer.rfind(" (");
                run.replayOutputs.push_back(at == 0 && end != std::string::npos ? answer.substr(14, end - 14)
                                                                                 : std::string());
            }
            run.replayAnswers += Output(command + " --replay-stop 2>&1");
            if (!run.replayOutputs.empty()) run.output = run.replayOutputs.front();
        } else {
            Key("F8");
            const std::int64_t recording = MonotonicUs() + 500000;  // the start's own wait
            run.startAfterFirstFlash = (recording - base) / 1e6;
            run.pauseAfter = pauseAfter;
            run.pauseSeconds = pauseSeconds;
            // Example: pauseAfter 10, pauseSeconds 5, seconds 30 gives F9 at +10, F8 at +15 and
            // F10 at +35, which is 30 s recorded.
            if (pauseSeconds > 0) {
                SleepUntilUs(recording + static_cast<std::int64_t>(pauseAfter * 1e6));
                Key("F9");
                SleepUntilUs(recording + static_cast<std::int64_t>((pauseAfter + pauseSeconds) * 1e6));
                Key("F8");  // Start while paused resumes
            }
            SleepUntilUs(recording + static_cast<std::int64_t>((seconds + pauseSeconds) * 1e6));
            Key("F10");
            const std::int64_t stopped = MonotonicUs();
            // The join, the converter and the copy write under hidden temporary names and rename
            // the finished file.
            const std::string extension = finishing::FormatExtension(videoType);
            // Any visible file with the format's extension and a nonzero size ends the wait. A
            // directory that cannot be read yields no entries, and the wait goes on.
            WaitFor(
                [&] {
                    std::error_code error;
                    for (const auto& entry : fs::directory_iterator(saved, error)) {
                        std::error_code sizeError;
                        const std::uintmax_t size = entry.file_size(sizeError);
                        // A file being written is hidden (its name begins with a dot) until renamed.
                        if (entry.path().extension() == extension && entry.path().filename().string()[0] != '.' &&
                            !sizeError && size > 0)
                            run.output = entry.path().string();
                    }
                    return !run.output.empty();
                },
                120 + seconds);
            // Stays -1 when no file appeared.
            if (!run.output.empty()) run.savedAfterStop = (MonotonicUs() - stopped) / 1e6;
        }
        const std::vector<double> played = reference->Stop();
        run.referenceRecorded =
            std::any_of(played.begin(), played.end(), [](double v) { return std::fabs(v) > kOnsetLevel; });
        // firstAt is how far after the first flash the reference was asked to start.
        run.badBeeps =
            BadBeeps(played, MonitorReference::kRate, (reference->StartedUs() - base) / 1e6, &run.beepFaults);
    }
    // Both run on every path; End ignores a failed spawn's -1.
    End(recorder);
    End(stimulus);
    std::istringstream lines(stimulusText());
    for (std::string line; std::getline(lines, line);) {
        long long n = 0, late = 0;
        // late is in microseconds, so 10000 is 10 ms.
        if (std::sscanf(line.c_str(), "flash %lld late %lld", &n, &late) == 2 && late > 10000)
            run.lateFlashes.push_back(static_cast<int>(n));
    }
    std::printf("stimulus: %zu flashes drawn late; the output's monitor %s\n", run.lateFlashes.size(),
                !run.referenceRecorded  ? "recorded no beep"
                : run.beepFaults.empty() ? "has every beep in its place"
                                         : run.beepFaults.c_str());
    std::fflush(stdout);
    // Read after the recorder has ended; a missing log leaves it empty.
    std::ifstream log(program / "Diary" / "RiviveZuzuve.log");
    run.log.assign(std::istreambuf_iterator<char>(log), {});
    return run;
}

std::vector<AvPair> WithoutLateFlashes(const std::vector<AvPair>& pairs, const FlashBeepRun& run) {
    std::vector<AvPair> kept;
    for (const AvPair& p : pairs) {
        // The start and the pause lie half way between flashes, so rounding finds the flash.
        double sinceFirst = run.startAfterFirstFlash + p.flash +
                            (run.pauseSeconds > 0 && p.flash > run.pauseAfter ? run.pauseSeconds : 0);
        // Example: a start 3.0 s after the first flash and a flash at 1.0 s into the recording
        // give 4.0 s, so flash 2. A flash after the pause also adds the paused seconds.
        int n = static_cast<int>(std::lround(sinceFirst / 2));
        if (std::find(run.lateFlashes.begin(), run.lateFlashes.end(), n) == run.lateFlashes.end() &&
            std::find(run.badBeeps.begin(), run.badBeeps.end(), n) == run.badBeeps.end())
            kept.push_back(p);
    }
    return kept;
}

StimulusVerdict FlashBeepStimulus(const FlashBeepRun& run, const std::vector<AvPair>& kept, std::size_t needed,
                                  const std::string& part) {
    // With no reference sound, the stimulus is judged failed whatever the pairs.
    if (!run.referenceRecorded) return {true, "the output's monitor recorded no beep beside the recorder"};
    // An empty verdict means not failed: either enough pairs, or nothing the stimulus did wrong.
    if (kept.size() >= needed || (run.lateFlashes.empty() && run.badBeeps.empty())) return {};
    std::ostringstream why;
    why << part << ": " << kept.size() << " pairs of the " << needed << " needed, with " << run.lateFlashes.size()
        << " flashes drawn late and " << run.badBeeps.size() << " beeps played wrong by the stimulus ("
        << run.beepFaults << ")";
    return {true, why.str()};
}

std::vector<int> BadBeeps(const std::vector<double>& samples, int rate, double firstAt, std::string* faults) {
    struct Beep {
        double onset, length;
        long n;
    };
    std::vector<Beep> beeps;
    const auto quiet = static_cast<std::size_t>(kQuietBefore * rate);
    std::size_t lastLoud = 0;
    bool anyLoud = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) <= kOnsetLevel) continue;
        // Same onset rule as ReadBeeps. Each beep's length runs to its last loud sample, so it
        // reads a little under the true length.
        if (!anyLoud || i - lastLoud > quiet) beeps.push_back({double(i) / rate, 0, 0});
        beeps.back().length = double(i) / rate - beeps.back().onset;
        anyLoud = true;
        lastLoud = i;
    }
    // A beep the reference's end cuts short is not judged.
    if (!beeps.empty() && beeps.back().onset + 0.2 > double(samples.size()) / rate) beeps.pop_back();
    std::vector<int> bad;
    if (beeps.empty()) return bad;
    // The grid the beeps keep: their offsets from whole periods may drift slowly (the output's
    // clock against the system's), so a line through them, fitted by the median of the slopes
    // between every two, which a few beeps far off do not move.
    // The reader starts some time after it is asked to (under load, up to a second or more), so
    // the beeps' place in the 2 s period is taken from the beeps themselves: their circular mean
    // gives that delay, within the period.
    double sine = 0, cosine = 0;
    for (const Beep& b : beeps) {
        // The 2 s period becomes one turn (π per second), so onsets that all lie near one phase
        // average to that phase.
        sine += std::sin(std::numbers::pi * (firstAt + b.onset));
        cosine += std::cos(std::numbers::pi * (firstAt + b.onset));
    }
    // Example: a reader 0.3 s late puts firstAt + onset at 2k - 0.3, an angle of -0.3π; 2 - (-0.3)
    // = 2.3, which modulo 2 gives a delay of 0.3.
    double delay = std::fmod(2.0 - std::atan2(sine, cosine) / std::numbers::pi, 2.0);
    if (delay > 1.9) delay -= 2.0;  // the reader's first sample may be heard a little before it was asked for
    std::vector<double> residuals;
    for (Beep& b : beeps) {
        // n is the nearest flash number; the residual is the onset's distance from that grid
        // point.
        b.n = std::lround((firstAt + delay + b.onset) / 2);
        residuals.push_back(firstAt + delay + b.onset - 2.0 * b.n);
    }
    // Onsets ascend, so each pair of beeps with different numbers gives a slope; their median
    // resists outliers, and the work grows with the square of the beep count.
    std::vector<double> slopes;
    for (std::size_t i = 0; i < beeps.size(); ++i)
        for (std::size_t j = i + 1; j < beeps.size(); ++j)
            if (beeps[j].n != beeps[i].n)
                slopes.push_back((residuals[j] - residuals[i]) / static_cast<double>(beeps[j].n - beeps[i].n));
    double slope = 0;
    if (!slopes.empty()) {
        std::nth_element(slopes.begin(), slopes.begin() + static_cast<long>(slopes.size() / 2), slopes.end());
        slope = slopes[slopes.size() / 2];
    }
    std::vector<double> intercepts;
    for (std::size_t k = 0; k < beeps.size(); ++k) intercepts.push_back(residuals[k] - slope * static_cast<double>(beeps[k].n));
    std::nth_element(intercepts.begin(), intercepts.begin() + static_cast<long>(intercepts.size() / 2), intercepts.end());
    const double intercept = intercepts[intercepts.size() / 2];
    for (std::size_t k = 0; k < beeps.size(); ++k) {
        const Beep& b = beeps[k];
        // Onsets ascend, so beeps rounded to the same number sit next to each other.
        const bool shared = (k > 0 && beeps[k - 1].n == b.n) || (k + 1 < beeps.size() && beeps[k + 1].n == b.n);
        const double off = firstAt + delay + b.onset - 2.0 * b.n - (intercept + slope * static_cast<double>(b.n));
        // The length must lie between 90 and 110 ms.
        const bool cut = b.length < 0.09 || b.length > 0.11;
        if (shared || std::fabs(off) > 0.010 || cut) {
            bad.push_back(static_cast<int>(b.n));
            if (faults) {
                char text[120];
                // snprintf cuts a longer text at 119 characters.
                std::snprintf(text, sizeof text, "%sbeep %ld at %.3f s: %+.1f ms off, %.0f ms long%s",
                              faults->empty() ? "" : "; ", b.n, b.onset, off * 1000, b.length * 1000,
                              shared ? ", one of two" : "");
                *faults += text;
            }
        }
    }
    // Only numbers between the first and last beep can be missing.
    for (long n = beeps.front().n + 1; n < beeps.back().n; ++n)
        if (std::none_of(beeps.begin(), beeps.end(), [n](const Beep& b) { return b.n == n; })) {
            bad.push_back(static_cast<int>(n));
            if (faults) *faults += (faults->empty() ? "beep " : "; beep ") + std::to_string(n) + " missing";
        }
    // Two shared beeps add the same number twice, so duplicates are removed.
    std::sort(bad.begin(), bad.end());
    bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
    return bad;
}

}  // namespace testsupport
