#include "tone_check.h"

#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace audiotest {

ServerTone::ServerTone(double hz, const std::string& sink) {
    std::string out = testsupport::Shell("pactl load-module module-sine sink=" + sink +
                                         " frequency=" + std::to_string(static_cast<int>(hz)) + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    if (!out.empty() && std::all_of(out.begin(), out.end(), [](char c) { return c >= '0' && c <= '9'; }))
        module_ = out;
}

ServerTone::~ServerTone() {
    if (!module_.empty()) testsupport::Shell("pactl unload-module " + module_ + " 2>/dev/null");
}

MonitorRecording::MonitorRecording(const std::string& folder, const std::string& sink)
    : path_(folder + "reference-" + sink + ".raw") {
    process_.start("parecord", {QString::fromStdString("--device=" + sink + ".monitor"), "--raw",
                                "--format=s16le", "--rate=44100", "--channels=1", "--latency-msec=1000",
                                QString::fromStdString(path_)});
    process_.waitForStarted(5000);
}

MonitorRecording::~MonitorRecording() { Stop(); }

WaveFile MonitorRecording::Stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    return RawWave(testsupport::ReadFile(path_), 44100);
}

WaveFile RawWave(const std::string& bytes, std::uint32_t rate) {
    WaveFile w;
    w.channels = 1;
    w.bits = 16;
    w.blockAlign = 2;
    w.rate = rate;
    w.bytesPerSecond = rate * 2;
    w.dataLength = static_cast<std::uint32_t>(bytes.size() / 2 * 2);
    w.samples.reserve(bytes.size() / 2);
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                 static_cast<std::uint8_t>(bytes[at + 1]) << 8);
        w.samples.push_back(v / 32768.0);
    }
    w.valid = !w.samples.empty();
    return w;
}

WaveFile DecodedSound(const std::string& mediaPath, const std::string& folder) {
    const std::string raw = folder + "decoded.raw";
    testsupport::Shell("ffmpeg -nostdin -v error -y -i '" + mediaPath +
                       "' -map a:0 -ac 1 -ar 44100 -f s16le -c:a pcm_s16le '" + raw + "' 2>&1");
    WaveFile w = RawWave(testsupport::ReadFile(raw), 44100);
    std::remove(raw.c_str());
    return w;
}

std::string ToneDropout(const WaveFile& w, double hz, double* begins) {
    const auto window = static_cast<std::size_t>(std::lround(40.0 * w.rate / hz));
    const std::size_t tail = w.rate / 10;
    struct Part {
        double level, phase;
    };
    std::vector<Part> parts;
    const double step = 2 * std::numbers::pi * hz / w.rate;
    for (std::size_t at = 0; at + window + tail <= w.samples.size(); at += window) {
        double re = 0, im = 0;
        for (std::size_t i = at; i < at + window; ++i) {
            re += w.samples[i] * std::cos(step * static_cast<double>(i));
            im += w.samples[i] * std::sin(step * static_cast<double>(i));
        }
        parts.push_back({2 * std::hypot(re, im) / static_cast<double>(window), std::atan2(im, re)});
    }
    if (parts.empty()) return "no tone";
    std::vector<double> levels;
    for (const Part& p : parts) levels.push_back(p.level);
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    const double median = levels[levels.size() / 2];
    if (median < 0.01) return "no tone";
    std::size_t first = 0;
    while (first < parts.size() && parts[first].level < median / 2) ++first;
    if (begins) *begins = static_cast<double>(first * window) / w.rate;
    char text[160];
    for (std::size_t i = first + 1; i < parts.size(); ++i) {
        const double jump = std::fabs(std::remainder(parts[i].phase - parts[i - 1].phase, 2 * std::numbers::pi));
        if (parts[i].level < median / 2 || jump > 0.1) {
            std::snprintf(text, sizeof text, "drops out at %.3f s (level %.3f of median %.3f, phase step %.3f rad)",
                          static_cast<double>(i * window) / w.rate, parts[i].level, median, jump);
            return text;
        }
    }
    return {};
}

}  // namespace audiotest
