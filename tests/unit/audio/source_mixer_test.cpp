// The mixer of two sound sources, fed as a sound server would: each source in fragments of its
// own clock, each a little late by a varying amount.
#include "platform/sound/source_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using platform::SourceMixer;
using platform::WAVEFORMATEX;

constexpr int kRate = 44100;

WAVEFORMATEX Mono16(int rate = kRate) {
    return {platform::WAVE_FORMAT_PCM, 1, static_cast<std::uint32_t>(rate), static_cast<std::uint32_t>(rate * 2), 2,
            16, 0};
}

// A source whose clock runs at `ppm` against real time, sounding a short pulse at every whole
// second plus a quarter of real time, and delivering 10 ms fragments 0-4 ms late.
struct SimSource {
    double ppm;
    double amplitude;
    std::int64_t sent = 0;
    double nextAt = 0;  // real seconds of the next delivery

    double Rate() const { return kRate * (1 + ppm * 1e-6); }
    std::int16_t Sample(std::int64_t frame) const {
        const double t = frame / Rate() - 0.25;
        const double phase = t - std::floor(t);
        if (t < 0.5 || phase > 0.001) return 0;
        return static_cast<std::int16_t>(amplitude * 32767 * std::sin(M_PI * phase / 0.001));
    }
    // The frames captured by real time `now`, in fragments of 441.
    std::vector<char> Take(double now) {
        std::vector<char> bytes;
        const auto captured = static_cast<std::int64_t>(now * Rate());
        while (captured - sent >= 441) {
            for (int i = 0; i < 441; ++i) {
                const std::int16_t v = Sample(sent + i);
                bytes.push_back(static_cast<char>(v & 0xFF));
                bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
            }
            sent += 441;
        }
        return bytes;
    }
};

// Frames of `track` where a pulse peaks (first sample above half of its height).
std::vector<std::int64_t> Pulses(const std::vector<std::int16_t>& track, double amplitude) {
    std::vector<std::int64_t> at;
    const double threshold = amplitude * 32767 * 0.5;
    for (std::size_t i = 0; i < track.size(); ++i) {
        if (track[i] < threshold) continue;
        std::size_t peak = i;
        while (i < track.size() && track[i] >= threshold) {
            if (track[i] > track[peak]) peak = i;
            ++i;
        }
        at.push_back(static_cast<std::int64_t>(peak));
    }
    return at;
}

struct MixRun {
    std::vector<std::int16_t> track;
    std::vector<std::int16_t> own[2];  // each source's own part, when asked for
    std::uint64_t lateFrames = 0;
    std::int64_t mainSent = 0;
};

void AppendSamples(std::vector<std::int16_t>& to, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; i += 2)
        to.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) | (bytes[i + 1] << 8)));
}

// Runs both sources for `seconds` of real time; `otherFrom`: real time the other starts to deliver.
MixRun Simulate(SimSource& main, SimSource& other, double seconds, SourceMixer& mixer, double otherFrom = 0,
             double mainLostAt = 1e9, bool withSources = false) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lateness(0, 0.004);
    MixRun run;
    std::vector<char> out(8192);
    std::vector<char> own[2] = {std::vector<char>(8192), std::vector<char>(8192)};
    char* const ownTo[2] = {own[0].data(), own[1].data()};
    double now = 0;
    mixer.SetClock([&now] { return static_cast<std::int64_t>(now * 1e6); });
    for (now = 0.001; now < seconds; now += 0.001) {
        if (now < mainLostAt) {
            std::vector<char> m = main.Take(now - lateness(random));
            mixer.PushMain(m.data(), m.size());
        } else if (!mixer.MainLost()) {
            mixer.LoseMain();
        }
        if (now >= otherFrom) {
            std::vector<char> o = other.Take(now - lateness(random));
            mixer.PushOther(o.data(), o.size());
        }
        for (std::size_t n; (n = mixer.Pull(out.data(), out.size(), withSources ? ownTo : nullptr)) > 0;) {
            AppendSamples(run.track, out.data(), n);
            if (!withSources) continue;
            for (int i = 0; i < 2; ++i) AppendSamples(run.own[i], own[i].data(), n);
        }
        run.lateFrames += mixer.TakeLateFrames();
    }
    run.mainSent = main.sent;
    return run;
}

TEST(SourceMixer, ClocksApartBy500PpmStayAlignedForTenMinutesWithoutGapsOrRepeats) {
    for (double ppm : {500.0, -500.0}) {
        SCOPED_TRACE(ppm);
        SimSource microphone{0, 0.0};  // the microphone: silent, its clock is the track's
        SimSource other{ppm, 0.5};
        SourceMixer mixer(Mono16(), 100, 100, true);
        ASSERT_TRUE(mixer.Ready());
        const MixRun run = Simulate(microphone, other, 600, mixer);

        EXPECT_EQ(run.lateFrames, 0u);
        EXPECT_GE(static_cast<std::int64_t>(run.track.size()), run.mainSent - kRate / 10);
        EXPECT_LE(static_cast<std::int64_t>(run.track.size()), run.mainSent);
        // Every pulse once, where the track's clock heard it: whole seconds plus a quarter.
        const std::vector<std::int64_t> pulses = Pulses(run.track, other.amplitude);
        ASSERT_GE(pulses.size(), 598u);
        ASSERT_LE(pulses.size(), 600u);
        double worstMs = 0, sumMs = 0;
        for (std::int64_t at : pulses) {
            const double heard = at / static_cast<double>(kRate) - 0.25;
            const double offMs = (heard - std::round(heard)) * 1000 - 0.5;  // the pulse peaks 0.5 ms in
            worstMs = std::max(worstMs, std::fabs(offMs));
            sumMs += offMs;
        }
        EXPECT_LT(worstMs, 2.0);
        std::printf("%+.0f ppm: %zu pulses, worst offset %.2f ms, mean %+.2f ms\n", ppm, pulses.size(), worstMs,
                    sumMs / static_cast<double>(pulses.size()));
        for (std::size_t i = 1; i < pulses.size(); ++i)
            EXPECT_NEAR(pulses[i] - pulses[i - 1], kRate, kRate / 500) << "pulse " << i;
        EXPECT_NEAR(mixer.DriftPpm(), ppm, 50);
    }
}

TEST(SourceMixer, LateOtherSourceIsSilenceAfterTheBoundAndItsLateSoundIsLeftOut) {
    SimSource microphone{0, 0.0};
    SimSource other{0, 0.5};
    SourceMixer mixer(Mono16(), 100, 100, true);
    const MixRun run = Simulate(microphone, other, 5, mixer, 1.6);  // the other starts 1.6 s late
    // The wait is bounded: the track goes on with silence in the other's place until it comes.
    EXPECT_GT(static_cast<double>(run.lateFrames) / kRate, 1.6 - 2 * SourceMixer::kLateBoundMs / 1000.0);
    EXPECT_LE(static_cast<double>(run.lateFrames) / kRate, 1.6);
    EXPECT_GE(static_cast<std::int64_t>(run.track.size()), run.mainSent - kRate / 10);
    // Its pulse at 1.25 s came when the track had gone past it: left out. Those at 2.25, 3.25
    // and 4.25 s stay where they were heard.
    const std::vector<std::int64_t> pulses = Pulses(run.track, other.amplitude);
    ASSERT_EQ(pulses.size(), 3u);
    for (std::int64_t at : pulses) {
        const double heard = at / static_cast<double>(kRate) - 0.25;
        EXPECT_NEAR(heard, std::round(heard) + 0.0005, 0.002);
    }
}

TEST(SourceMixer, LostMainLeavesTheTrackToTheOther) {
    SimSource microphone{0, 0.0};
    SimSource other{100, 0.5};
    SourceMixer mixer(Mono16(), 100, 100, true);
    const MixRun run = Simulate(microphone, other, 40, mixer, 0, 20.0);
    EXPECT_EQ(run.lateFrames, 0u);
    const std::vector<std::int64_t> pulses = Pulses(run.track, other.amplitude);
    EXPECT_EQ(pulses.size(), 39u);  // 1.25 ... 39.25 s, on past the loss at 20 s
    for (std::int64_t at : pulses) {
        const double heard = at / static_cast<double>(kRate) - 0.25;
        EXPECT_NEAR(heard, std::round(heard) + 0.0005, 0.002);
    }
}

TEST(SourceMixer, LevelsScaleEachSourceAndTheSumIsLimitedSoftly) {
    struct Case {
        int mainLevel, otherLevel;
        float main, other, expected;
    };
    const Case cases[] = {
        {100, 100, 0.25f, 0.25f, 0.5f},  {50, 150, 0.2f, 0.2f, 0.4f}, {0, 200, 0.3f, 0.1f, 0.2f},
        {100, 0, 0.3f, 0.9f, 0.3f},      {250, 0, 0.3f, 0.0f, 0.6f},  // levels above 200 % are 200 %
        {200, 200, 0.5f, 0.5f, platform::SoftLimit(2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mainLevel << " " << c.otherLevel);
        SourceMixer mixer(Mono16(), c.mainLevel, c.otherLevel, true);
        const auto m = static_cast<std::int16_t>(c.main * 32768);
        const auto o = static_cast<std::int16_t>(c.other * 32768);
        std::vector<std::int16_t> mainData(kRate, m), otherData(kRate, o);
        mixer.PushMain(reinterpret_cast<const char*>(mainData.data()), mainData.size() * 2);
        mixer.PushOther(reinterpret_cast<const char*>(otherData.data()), otherData.size() * 2);
        std::vector<std::int16_t> out(kRate / 2);
        ASSERT_EQ(mixer.Pull(reinterpret_cast<char*>(out.data()), out.size() * 2), out.size() * 2);
        EXPECT_NEAR(out.back() / 32768.0, c.expected, 0.002);
    }
    EXPECT_FLOAT_EQ(platform::SoftLimit(0.5f), 0.5f);
    EXPECT_LT(platform::SoftLimit(1.5f), 1.0f);
    EXPECT_GT(platform::SoftLimit(1.5f), platform::SoftLimit(1.2f));
    EXPECT_FLOAT_EQ(platform::SoftLimit(-3.0f), -platform::SoftLimit(3.0f));
}

// Each source's own part, frame for frame with the mix, at its level: the two add up to the mix,
// the main's holds only its pulses, and a source that is late or lost is silence on its own part.
TEST(SourceMixer, EachSourcesOwnPartAddsUpToTheMixFrameForFrame) {
    struct Case {
        const char* name;
        double otherFrom, mainLostAt;
    } cases[] = {{"both throughout", 0, 1e9}, {"the other 1.6 s late", 1.6, 1e9}, {"the main lost at 3 s", 0, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimSource microphone{0, 0.4};
        SimSource other{300, 0.3};
        SourceMixer mixer(Mono16(), 50, 150, true);
        const MixRun run = Simulate(microphone, other, 6, mixer, c.otherFrom, c.mainLostAt, true);
        ASSERT_GT(run.track.size(), static_cast<std::size_t>(5 * kRate));
        ASSERT_EQ(run.own[0].size(), run.track.size());
        ASSERT_EQ(run.own[1].size(), run.track.size());
        int worst = 0;
        for (std::size_t i = 0; i < run.track.size(); ++i)
            worst = std::max(worst, std::abs(run.own[0][i] + run.own[1][i] - run.track[i]));
        EXPECT_LE(worst, 1);  // each part is rounded on its own
        // At their levels: 50 % of 0.4 and 150 % of 0.3.
        const std::vector<std::int64_t> mainPulses = Pulses(run.own[0], 0.2);
        const std::vector<std::int64_t> otherPulses = Pulses(run.own[1], 0.45);
        const auto peak = [](const std::vector<std::int16_t>& track) {
            return *std::max_element(track.begin(), track.end()) / 32768.0;
        };
        EXPECT_NEAR(peak(run.own[0]), 0.2, 0.01);
        EXPECT_NEAR(peak(run.own[1]), 0.45, 0.01);
        // Pulses at 1.25 ... 5.25 s; the main's stop at its loss, the other's begin once it came.
        const std::size_t mainExpected = c.mainLostAt < 6 ? 2 : 5;
        const std::size_t otherExpected = c.otherFrom > 1 ? 4 : 5;  // 1.25 s came too late: left out
        EXPECT_EQ(mainPulses.size(), mainExpected);
        EXPECT_EQ(otherPulses.size(), otherExpected);
        for (std::int64_t at : mainPulses) EXPECT_LT(at, static_cast<std::int64_t>(c.mainLostAt * kRate));
        for (std::int64_t at : otherPulses) EXPECT_GT(at, static_cast<std::int64_t>(c.otherFrom * kRate));
    }
}

TEST(SourceMixer, OneSourceComesThroughWithItsLevelAtEveryFormat) {
    for (int bits : {8, 16}) {
        for (int channels : {1, 2}) {
            const auto align = static_cast<std::uint16_t>(bits / 8 * channels);
            const WAVEFORMATEX format{platform::WAVE_FORMAT_PCM, static_cast<std::uint16_t>(channels), 22050,
                                      22050u * align, align, static_cast<std::uint16_t>(bits), 0};
            SourceMixer mixer(format, 50, 100, false);
            std::vector<char> in(1000 * align + align - 1);  // and a partial frame, which is left out
            for (std::size_t i = 0; i < in.size(); ++i)
                in[i] = bits == 8 ? static_cast<char>(0x80 + 64) : static_cast<char>(i % 2 ? 0x40 : 0);
            mixer.PushMain(in.data(), in.size());
            std::vector<char> out(in.size() * 2);
            ASSERT_EQ(mixer.Pull(out.data(), out.size()), 1000u * align);
            if (bits == 8)
                EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x80 + 32);
            else
                EXPECT_EQ(static_cast<unsigned char>(out[1]), 0x20);
        }
    }
}

}  // namespace
