/*
 * Reads a WAVE file whose data chunk sits right after an 18-byte fmt chunk into a WaveFile, then
 * measures sines in its samples by correlating them with a cosine and sine at one frequency.
 * ToneLevel, DominantFrequency and TrackPhase share that correlation; WindowedToneLevel repeats it
 * with a Hann window.
 */
#include "wave_analysis.h"

#include "support/test_support.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace audiotest {

namespace {

// The top byte is widened before the 24-bit shift, so a byte of 0x80 or more does not land in an
// int's sign bit.
std::uint32_t Le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::uint16_t Le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// Real and imaginary parts of `hz` over samples [first, first + count).
void Correlate(const WaveFile& w, double hz, std::size_t first, std::size_t count, double* re,
               double* im) {
    // The angle uses the absolute sample index, so windows at different offsets share one phase
    // reference.
    double step = 2 * std::numbers::pi * hz / w.rate;
    *re = *im = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double a = step * static_cast<double>(first + i);
        *re += w.samples[first + i] * std::cos(a);
        *im += w.samples[first + i] * std::sin(a);
    }
}

}  // namespace

WaveFile ReadWave(const std::string& path) {
    WaveFile w;
    std::string b = testsupport::ReadFile(path);
    w.fileSize = b.size();
    // Shorter files come back invalid, with only fileSize set.
    if (b.size() < 46) return w;
    w.riff = b.substr(0, 4);
    w.riffLength = Le32(b, 4);
    w.wave = b.substr(8, 4);
    w.fmt = b.substr(12, 4);
    w.fmtLength = Le32(b, 16);
    w.tag = Le16(b, 20);
    w.channels = Le16(b, 22);
    w.rate = Le32(b, 24);
    w.bytesPerSecond = Le32(b, 28);
    w.blockAlign = Le16(b, 32);
    w.bits = Le16(b, 34);
    w.extraSize = Le16(b, 36);
    w.data = b.substr(38, 4);
    w.dataLength = Le32(b, 42);
    // A zero blockAlign would never advance the loop below, and data running past the file's end
    // is not read.
    if (w.blockAlign == 0 || b.size() < 46 + std::size_t{w.dataLength}) return w;
    // Only each frame's first bytes are read, which keeps the first channel; 8-bit is offset by
    // 128 (192 gives 0.5), other depths are read as signed 16-bit (16384 gives 0.5).
    for (std::size_t at = 46; at + w.blockAlign <= 46 + std::size_t{w.dataLength}; at += w.blockAlign) {
        if (w.bits == 8)
            w.samples.push_back((static_cast<std::uint8_t>(b[at]) - 128) / 128.0);
        else
            w.samples.push_back(static_cast<std::int16_t>(Le16(b, at)) / 32768.0);
    }
    w.valid = true;
    return w;
}

double Seconds(const WaveFile& wave) {
    // For example, 176400 data bytes at 88200 bytes per second give 2 s.
    return wave.bytesPerSecond ? static_cast<double>(wave.dataLength) / wave.bytesPerSecond : 0;
}

double DominantFrequency(const WaveFile& wave, std::size_t first, std::size_t count, double from,
                         double to) {
    double best = 0, bestPower = -1;
    count = std::min(count, wave.samples.size() > first ? wave.samples.size() - first : 0);
    for (double hz = from; hz <= to; hz += 1) {
        double re, im;
        Correlate(wave, hz, first, count, &re, &im);
        // Strictly greater keeps the lowest frequency on a tie, so an empty range of samples
        // returns `from`.
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best = hz;
        }
    }
    return best;
}

double ToneLevel(const WaveFile& wave, double hz, std::size_t first, std::size_t count) {
    count = std::min(count, wave.samples.size() > first ? wave.samples.size() - first : 0);
    if (count == 0) return 0;
    double re, im;
    Correlate(wave, hz, first, count, &re, &im);
    // A sine of amplitude A over whole periods correlates to A·count/2, so this returns A.
    return 2 * std::sqrt(re * re + im * im) / static_cast<double>(count);
}

double WindowedToneLevel(const WaveFile& wave, double hz, std::size_t first, std::size_t count) {
    count = std::min(count, wave.samples.size() > first ? wave.samples.size() - first : 0);
    if (count < 2) return 0;
    double re = 0, im = 0, gain = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Hann weight, 0 at both ends and 1 midway; the count - 1 divisor is why count must be at
        // least 2.
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count - 1));
        const double t = static_cast<double>(first + i) / wave.rate;
        const double v = wave.samples[first + i] * w;
        re += v * std::cos(2 * std::numbers::pi * hz * t);
        im += v * std::sin(2 * std::numbers::pi * hz * t);
        gain += w;
    }
    // Dividing by the weights' sum, about count/2, keeps the result on ToneLevel's amplitude
    // scale.
    return 2 * std::sqrt(re * re + im * im) / gain;
}

PhaseTrack TrackPhase(const WaveFile& wave, double hz, std::size_t first) {
    PhaseTrack t;
    // Forty whole periods, e.g. 1764 samples for 1000 Hz at 44100 Hz.
    std::size_t window = static_cast<std::size_t>(std::lround(40.0 * wave.rate / hz));
    double previous = 0;
    for (std::size_t at = first; at + window <= wave.samples.size(); at += window) {
        double re, im;
        Correlate(wave, hz, at, window, &re, &im);
        double phase = std::atan2(im, re);
        double level = 2 * std::sqrt(re * re + im * im) / static_cast<double>(window);
        t.smallestLevel = std::min(t.smallestLevel, level);
        if (t.windows > 0) {
            // Wraps the change into [-π, π], so crossing ±π is not a jump; a steady tone keeps one
            // phase, so a step marks a break.
            double step = std::remainder(phase - previous, 2 * std::numbers::pi);
            t.largestStep = std::max(t.largestStep, std::fabs(step));
        }
        previous = phase;
        ++t.windows;
    }
    return t;
}

}  // namespace audiotest
