// The other source runs through a resampler whose rate equals the track's: only its compensation
// moves. What it steers is how far the other's newest sound, as the resampler gives it out, lies
// from the main's newest frame. Both begin at the start's instant, but their deliveries' latencies
// differ: a line through the first two seconds of measurements gives that distance, which stands
// for "aligned", and the drift, which the compensation takes at once. From then on the distance
// from that line, smoothed over a second (both sources deliver in fragments), goes through a
// proportional-integral control; the integral follows the drift.
#include "platform/sound/source_mixer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr double kSmoothSeconds = 1.0;
constexpr double kSettleSeconds = 2.0;
constexpr double kControlSeconds = 0.1;
constexpr double kKp = 1.5e-5;        // per frame of error
constexpr double kKi = 2.5e-6;        // per frame-second of error
constexpr double kMaxCorrection = 0.002;  // clocks of sound devices differ far less
constexpr std::int64_t kCompensationSeconds = 10;  // the distance each correction is spread over

// Interleaved float frames, read from the front.
class Fifo {
public:
    explicit Fifo(int channels) : channels_(channels) {}
    std::size_t Frames() const { return (data_.size() - read_) / channels_; }
    const float* Front() const { return data_.data() + read_; }
    void Append(const float* samples, std::size_t frames) {
        data_.insert(data_.end(), samples, samples + frames * channels_);
    }
    void Drop(std::size_t frames) {
        read_ += std::min(frames, Frames()) * channels_;
        if (read_ > 65536 && read_ * 2 > data_.size()) {
            data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(read_));
            read_ = 0;
        }
    }

private:
    int channels_;
    std::vector<float> data_;
    std::size_t read_ = 0;
};

}  // namespace

float SoftLimit(float sample) {
    const float k = SourceMixer::kKneeLevel;
    const float magnitude = std::fabs(sample);
    if (magnitude <= k) return sample;
    const float limited = k + (1.0f - k) * std::tanh((magnitude - k) / (1.0f - k));
    return std::copysign(limited, sample);
}

struct SourceMixer::State {
    int channels = 1;
    int bits = 16;
    int rate = 22050;
    int blockAlign = 2;
    float mainGain = 1.0f;
    float otherGain = 1.0f;
    bool two = false;
    bool mainLost = false;
    bool otherLost = false;
    SwrContext* swr = nullptr;
    Fifo main{1};
    Fifo other{1};
    std::vector<float> scratch;
    std::vector<float> resampled;
    std::int64_t mainIn = 0;     // main frames delivered
    std::int64_t otherOut = 0;   // frames the resampler produced for the other
    std::uint64_t debt = 0;      // other frames already given as silence, left out when they come
    std::uint64_t late = 0;
    double error = 0;            // smoothed, frames
    double integral = 0;         // frame-seconds
    double correction = 0;       // fraction of a frame per frame taken off the other
    std::int64_t controlledAt = 0;
    bool measured = false;
    bool fresh = false;  // deliveries since the last measurement
    bool settled = false;
    double settleTime = 0;
    double fit[5] = {};   // time-weighted sums of 1, t, t², e, t·e over the first seconds
    double baseline = 0;  // where the two lie apart when aligned
    double last = 0;     // the last measurement, and when it was taken (microseconds)
    std::int64_t measuredAt = 0;
    SourceMixer::Clock clock;

    void ToFloat(const char* data, std::size_t frames, std::vector<float>& out) const {
        out.resize(frames * channels);
        if (bits == 8) {
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = (static_cast<std::uint8_t>(data[i]) - 128) / 128.0f;
        } else {
            const auto* p = reinterpret_cast<const unsigned char*>(data);
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8)) / 32768.0f;
        }
    }

    void Store(float value, char* to) const {
        const float v = std::clamp(SoftLimit(value), -1.0f, 1.0f);
        if (bits == 8) {
            *to = static_cast<char>(std::clamp<long>(std::lround(v * 128.0f) + 128, 0, 255));
        } else {
            const auto s = static_cast<std::int16_t>(std::clamp<long>(std::lround(v * 32768.0f), -32768, 32767));
            to[0] = static_cast<char>(s & 0xFF);
            to[1] = static_cast<char>((s >> 8) & 0xFF);
        }
    }

    bool MakeResampler() {
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        int rc = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, rate, &layout, AV_SAMPLE_FMT_FLT, rate, 0,
                                     nullptr);
        if (rc < 0 || !swr) return false;
        av_opt_set_int(swr, "flags", SWR_FLAG_RESAMPLE, 0);
        if (swr_init(swr) < 0) {
            swr_free(&swr);
            return false;
        }
        return true;
    }

    // Where the other's newest sound lies against the main's, and the compensation that follows.
    // Measured once after each round of deliveries: right after one source's delivery it looks
    // ahead by about a fragment, and rounds after either source's deliveries balance that out.
    void Control() {
        if (!fresh) return;
        fresh = false;
        if (!swr || mainLost || otherLost || otherOut == 0 || mainIn == 0) return;
        const double now = static_cast<double>(otherOut - mainIn);
        const std::int64_t at = clock();
        // A source that comes late is waited for or given silence, not corrected for.
        if (std::fabs(now - baseline) > static_cast<double>(rate) * kLateBoundMs / 1000) {
            measured = false;
            return;
        }
        // Each measurement holds until the next: weighted by its time, the fragments of both
        // sources average out whatever their phase against each other.
        const double held = measured ? static_cast<double>(at - measuredAt) / 1e6 : 0;
        if (!settled) {
            Settle(held);
        } else if (measured) {
            error += (last - baseline - error) * (1 - std::exp(-held / kSmoothSeconds));
        }
        measured = true;
        last = now;
        measuredAt = at;
        if (settled) Steer();
    }

    // The first seconds: a line through the measurements gives where the sources lie apart at the
    // start (their deliveries' latencies differ; both begin at the start's instant) and the drift.
    void Settle(double held) {
        if (held > 0) {
            const double t = settleTime;
            fit[0] += held;
            fit[1] += held * t;
            fit[2] += held * t * t;
            fit[3] += held * last;
            fit[4] += held * t * last;
            settleTime += held;
        }
        if (settleTime < kSettleSeconds) return;
        const double det = fit[0] * fit[2] - fit[1] * fit[1];
        const double slope = det > 0 ? (fit[0] * fit[4] - fit[1] * fit[3]) / det : 0;
        baseline = det > 0 ? (fit[2] * fit[3] - fit[1] * fit[4]) / det : last;
        error = slope * settleTime;
        integral = std::clamp(slope / rate, -kMaxCorrection, kMaxCorrection) / kKi;
        settled = true;
        controlledAt = mainIn;
    }

    void Steer() {
        const auto step = static_cast<std::int64_t>(kControlSeconds * rate);
        if (mainIn - controlledAt < step) return;
        const double dt = static_cast<double>(mainIn - controlledAt) / rate;
        controlledAt = mainIn;
        integral = std::clamp(integral + error * dt, -kMaxCorrection / kKi, kMaxCorrection / kKi);
        correction = std::clamp(kKp * error + kKi * integral, -kMaxCorrection, kMaxCorrection);
        const std::int64_t distance = kCompensationSeconds * rate;
        swr_set_compensation(swr, static_cast<int>(std::llround(-correction * static_cast<double>(distance))),
                             static_cast<int>(distance));
    }

    void Resample(const float* in, std::size_t frames) {
        const int room = swr_get_out_samples(swr, static_cast<int>(frames));
        if (room <= 0) return;
        resampled.resize(static_cast<std::size_t>(room) * channels);
        auto* out = reinterpret_cast<std::uint8_t*>(resampled.data());
        const auto* src = reinterpret_cast<const std::uint8_t*>(in);
        const int made = swr_convert(swr, &out, room, in ? &src : nullptr, static_cast<int>(frames));
        if (made <= 0) return;
        otherOut += made;
        std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(debt, static_cast<std::uint64_t>(made)));
        debt -= skip;
        other.Append(resampled.data() + skip * channels, static_cast<std::size_t>(made) - skip);
    }

    // Mixes `frames` frames: main (when `withMain`) and the other's first `fromOther`, silence
    // after; each source's own part into `sources` when given.
    void Mix(char* to, std::size_t frames, bool withMain, std::size_t fromOther, char* const* sources) {
        const float* m = main.Front();
        const float* o = other.Front();
        for (std::size_t f = 0; f < frames; ++f) {
            for (int c = 0; c < channels; ++c) {
                const float mv = withMain ? m[f * channels + c] * mainGain : 0.0f;
                const float ov = f < fromOther ? o[f * channels + c] * otherGain : 0.0f;
                const std::size_t at = (f * channels + c) * (bits / 8);
                Store(mv + ov, to + at);
                if (!sources) continue;
                Store(mv, sources[0] + at);
                Store(ov, sources[1] + at);
            }
        }
        if (withMain) main.Drop(frames);
        other.Drop(fromOther);
    }

    // Main frames with the other's, waiting for a late other up to the bound.
    std::size_t PullWithMain(char* to, std::size_t room, char* const* sources) {
        std::size_t frames = std::min(room, main.Frames());
        if (frames == 0) return 0;
        if (!two || otherLost || !swr) {
            Mix(to, frames, true, 0, sources);
            return frames;
        }
        const std::size_t ready = other.Frames();
        if (ready >= frames) {
            Mix(to, frames, true, frames, sources);
            return frames;
        }
        const auto bound = static_cast<std::size_t>(std::int64_t{rate} * kLateBoundMs / 1000);
        if (main.Frames() - ready <= bound) {
            if (ready == 0) return 0;
            Mix(to, ready, true, ready, sources);
            return ready;
        }
        // Too late: its part of these frames is silence, and that much of it is left out later.
        debt += frames - ready;
        late += frames - ready;
        Mix(to, frames, true, ready, sources);
        return frames;
    }
};

SourceMixer::SourceMixer(const WAVEFORMATEX& format, int mainLevelPercent, int otherLevelPercent, bool twoSources)
    : s_(std::make_unique<State>()) {
    s_->channels = std::max<int>(1, format.nChannels);
    s_->bits = format.wBitsPerSample == 8 ? 8 : 16;
    s_->rate = std::max<int>(1, static_cast<int>(format.nSamplesPerSec));
    s_->blockAlign = s_->channels * s_->bits / 8;
    s_->mainGain = std::clamp(mainLevelPercent, 0, kMaxLevelPercent) / 100.0f;
    s_->otherGain = std::clamp(otherLevelPercent, 0, kMaxLevelPercent) / 100.0f;
    s_->two = twoSources;
    s_->main = Fifo(s_->channels);
    s_->other = Fifo(s_->channels);
    if (twoSources && !s_->MakeResampler()) s_->otherLost = true;
    SetClock(nullptr);
}

void SourceMixer::SetClock(Clock microseconds) {
    if (!microseconds) {
        microseconds = [] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    s_->clock = std::move(microseconds);
}

SourceMixer::~SourceMixer() {
    if (s_->swr) swr_free(&s_->swr);
}

bool SourceMixer::Ready() const { return !s_->two || s_->swr != nullptr; }

void SourceMixer::PushMain(const char* data, std::size_t bytes) {
    const std::size_t frames = bytes / s_->blockAlign;
    if (frames == 0 || s_->mainLost) return;
    s_->ToFloat(data, frames, s_->scratch);
    s_->main.Append(s_->scratch.data(), frames);
    s_->mainIn += static_cast<std::int64_t>(frames);
    s_->fresh = true;
}

void SourceMixer::PushOther(const char* data, std::size_t bytes) {
    const std::size_t frames = bytes / s_->blockAlign;
    if (frames == 0 || !s_->two || s_->otherLost || !s_->swr) return;
    s_->ToFloat(data, frames, s_->scratch);
    s_->Resample(s_->scratch.data(), frames);
    s_->fresh = true;
}

void SourceMixer::LoseMain() {
    s_->mainLost = true;
    // The other keeps the pace the drift has set, without the last moment's correction.
    if (s_->swr && s_->settled) {
        s_->correction = std::clamp(kKi * s_->integral, -kMaxCorrection, kMaxCorrection);
        const std::int64_t distance = kCompensationSeconds * s_->rate;
        swr_set_compensation(s_->swr, static_cast<int>(std::llround(-s_->correction * static_cast<double>(distance))),
                             static_cast<int>(distance));
    }
}

void SourceMixer::LoseOther() {
    s_->otherLost = true;
    s_->debt = 0;
}

bool SourceMixer::MainLost() const { return s_->mainLost; }
bool SourceMixer::OtherLost() const { return s_->otherLost; }

std::size_t SourceMixer::Pull(char* to, std::size_t room, char* const* sources) {
    const std::size_t frames = room / s_->blockAlign;
    s_->Control();
    std::size_t done = s_->PullWithMain(to, frames, sources);
    // A lost main leaves the track to the other once its last frames are out.
    if (done < frames && s_->mainLost && s_->main.Frames() == 0 && s_->two && !s_->otherLost) {
        const std::size_t n = std::min(frames - done, s_->other.Frames());
        const std::size_t at = done * s_->blockAlign;
        char* const rest[2] = {sources ? sources[0] + at : nullptr, sources ? sources[1] + at : nullptr};
        s_->Mix(to + at, n, false, n, sources ? rest : nullptr);
        done += n;
    }
    return done * s_->blockAlign;
}

std::uint64_t SourceMixer::TakeLateFrames() {
    const std::uint64_t n = s_->late;
    s_->late = 0;
    return n;
}

double SourceMixer::DriftPpm() const { return kKi * s_->integral * 1e6; }

}  // namespace platform
