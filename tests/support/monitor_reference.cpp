#include "support/monitor_reference.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iterator>
#include <numbers>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

std::int64_t MonotonicUs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

MonitorReference::MonitorReference(const std::string& folder, const std::string& device, int latencyMs)
    : path_(folder + "monitor-reference.raw"), latencyMs_(latencyMs) {
    const std::string deviceArg = "--device=" + device, fileArg = path_;
    std::vector<std::string> argv = {"parecord", deviceArg, "--format=s16le", "--rate=44100", "--channels=1",
                                     "--raw", "--latency-msec=" + std::to_string(latencyMs), fileArg};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    startedUs_ = MonotonicUs();
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
}

MonitorReference::~MonitorReference() { Stop(); }

std::vector<double> MonitorReference::Stop() {
    if (pid_ > 0) {
        // The reader gets its sound up to its latency late, and takes half a second to start.
        const std::int64_t asked = MonotonicUs();
        const auto wanted = static_cast<std::uintmax_t>(
            std::max<std::int64_t>(0, asked - startedUs_ - 500000) * kRate / 1000000 * 2);
        std::error_code error;
        while (MonotonicUs() < asked + (latencyMs_ + 1500) * std::int64_t{1000}) {
            const std::uintmax_t size = std::filesystem::file_size(path_, error);
            if (!error && size >= wanted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGINT);  // parecord writes what it holds and ends
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 50 && !ended; ++i) {
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    std::ifstream in(path_, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), {});
    std::vector<double> samples(raw.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::int16_t v;
        std::memcpy(&v, raw.data() + 2 * i, 2);
        samples[i] = v / 32768.0;
    }
    return samples;
}

std::string ToneDropout(const std::vector<double>& samples, int rate, double hz, double maxPhaseStep,
                        double* begins) {
    // Level: RMS over 10 ms, every 2.5 ms, so that 10 ms of silence anywhere shows.
    const std::size_t span = static_cast<std::size_t>(rate) / 100, hop = span / 4;
    std::vector<double> rms;
    for (std::size_t at = 0; at + span <= samples.size(); at += hop) {
        double sum = 0;
        for (std::size_t i = at; i < at + span; ++i) sum += samples[i] * samples[i];
        rms.push_back(std::sqrt(sum / static_cast<double>(span)));
    }
    if (rms.empty()) return "no tone";
    std::vector<double> sorted = rms;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::size_t first = 0;
    while (first < rms.size() && rms[first] < 0.6 * median) ++first;
    if (median < 0.005 || first == rms.size()) return "no tone";
    if (begins) *begins = static_cast<double>(first * hop) / rate;
    char text[160];
    // The last 100 ms may hold the end of the reader's recording, or a codec's.
    const std::size_t tail = static_cast<std::size_t>(rate) / 10;
    const std::size_t end = samples.size() > tail ? samples.size() - tail : 0;
    for (std::size_t k = first; k * hop + span <= end; ++k)
        if (rms[k] < 0.6 * median) {
            std::snprintf(text, sizeof text, "the tone drops to RMS %.3f (of %.3f) at %.3f s of the reference", rms[k],
                          median, static_cast<double>(k * hop) / rate);
            return text;
        }
    // Phase: windows of 40 periods from where the tone is whole.
    const auto window = static_cast<std::size_t>(std::lround(40.0 * rate / hz));
    const double step = 2 * std::numbers::pi * hz / rate;
    double previous = 0;
    bool any = false;
    for (std::size_t at = (first + 4) * hop; at + window <= end; at += window) {
        double re = 0, im = 0;
        for (std::size_t i = at; i < at + window; ++i) {
            re += samples[i] * std::cos(step * static_cast<double>(i));
            im += samples[i] * std::sin(step * static_cast<double>(i));
        }
        const double phase = std::atan2(im, re);
        const double jump = std::fabs(std::remainder(phase - previous, 2 * std::numbers::pi));
        if (any && jump > maxPhaseStep) {
            std::snprintf(text, sizeof text, "the tone's phase steps by %.2f rad at %.3f s of the reference", jump,
                          static_cast<double>(at) / rate);
            return text;
        }
        previous = phase;
        any = true;
    }
    return {};
}

}  // namespace testsupport
