// The references that tell a stimulus's failure from the recorder's: they must find what the
// stimulus got wrong, and nothing more, or a recorder's fault would be left out of the measure.
#include "support/av_sync.h"
#include "support/monitor_reference.h"
#include "support/stimulus.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;

// The flash-and-beep stimulus's sound: a quiet low tone, and a 1 kHz beep at every 2 s from
// `firstBeep` on, each beep moved by `shift[n]` seconds and `length[n]` long (0: missing).
std::vector<double> BeepSound(double seconds, double firstBeep, const std::vector<double>& shift,
                              const std::vector<double>& length) {
    std::vector<double> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.03 * std::sin(2 * std::numbers::pi * 200 * i / kRate);
    for (std::size_t n = 0; n < shift.size(); ++n) {
        const double at = firstBeep + 2.0 * static_cast<double>(n) + shift[n];
        for (double t = 0; t < length[n]; t += 1.0 / kRate) {
            const auto i = static_cast<std::size_t>((at + t) * kRate);
            if (i < samples.size()) samples[i] += 0.5 * std::sin(2 * std::numbers::pi * 1000 * t);
        }
    }
    return samples;
}

TEST(FlashBeepReference, FindsTheBeepsPlayedOffTheirInstantCutShortOrMissingAndNoOthers) {
    struct Case {
        const char* name;
        std::vector<double> shift, length;
        std::vector<int> bad;
    } cases[] = {
        {"every beep in its place", {0, 0, 0, 0, 0}, {0.1, 0.1, 0.1, 0.1, 0.1}, {}},
        {"jitter of a millisecond", {0.001, -0.001, 0, 0.0008, 0}, {0.1, 0.1, 0.1, 0.1, 0.1}, {}},
        {"one beep 20 ms late", {0, 0, 0.02, 0, 0}, {0.1, 0.1, 0.1, 0.1, 0.1}, {3}},
        {"one beep cut to 60 ms", {0, 0, 0, 0, 0}, {0.1, 0.06, 0.1, 0.1, 0.1}, {2}},
        {"one beep missing", {0, 0, 0, 0, 0}, {0.1, 0.1, 0, 0.1, 0.1}, {3}},
    };
    // A slow drift of the output's clock, 1 ms a beep, and one beep 20 ms off it.
    Case drift{"a slow drift, one beep off it", {}, std::vector<double>(16, 0.1), {9}};
    for (int n = 0; n < 16; ++n) drift.shift.push_back(0.001 * n + (n == 8 ? 0.02 : 0));
    // The reference was asked for 0.4 s before the first flash; its first beep is flash 1. A
    // reader that started late by `startedLate` s hears that beep so much earlier in its own time;
    // at a second late, the beeps lie half way between the places the asking time gives.
    for (const double startedLate : {0.0, 0.02, 0.97, 1.0, 1.03, 1.6}) {
        for (const Case& c : {cases[0], cases[1], cases[2], cases[3], cases[4], drift}) {
            SCOPED_TRACE(testing::Message() << c.name << ", started " << startedLate << " s late");
            std::string faults;
            const std::vector<double> sound =
                BeepSound(2.0 * static_cast<double>(c.shift.size()) + 1.5, 2.4 - startedLate, c.shift, c.length);
            EXPECT_EQ(testsupport::BadBeeps(sound, kRate, -0.4, &faults), c.bad) << faults;
        }
    }
}

TEST(ToneReference, FindsADropoutOrAPhaseStepAfterTheToneBegins) {
    auto tone = [](double seconds) {
        std::vector<double> samples(static_cast<std::size_t>(seconds * kRate));
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.37 * std::sin(2 * std::numbers::pi * 1000 * i / kRate);
        return samples;
    };
    std::vector<double> whole = tone(3);
    whole.insert(whole.begin(), kRate / 2, 0.0);  // silence before the tone reaches the monitor
    EXPECT_EQ(testsupport::ToneDropout(whole, kRate, 1000), "");

    std::vector<double> gap = whole;
    std::fill(gap.begin() + 2 * kRate, gap.begin() + 2 * kRate + kRate / 50, 0.0);  // 20 ms of silence
    EXPECT_NE(testsupport::ToneDropout(gap, kRate, 1000).find("drops"), std::string::npos);

    std::vector<double> stepped = whole;
    stepped.erase(stepped.begin() + 2 * kRate, stepped.begin() + 2 * kRate + 11);  // a quarter period lost
    EXPECT_NE(testsupport::ToneDropout(stepped, kRate, 1000).find("phase"), std::string::npos);

    EXPECT_EQ(testsupport::ToneDropout(std::vector<double>(kRate), kRate, 1000), "no tone");
}

// A run is repeated once, and only when its stimulus failed; a stimulus that failed again fails
// the test, and a recorder's result after a good stimulus stands as it is.
struct CountedRun {
    testsupport::StimulusVerdict stimulus;
    int run = 0;
};

CountedRun RunWithFailures(int failures, int* runs) {
    return testsupport::RetryIfStimulusFailed([&] {
        CountedRun r;
        r.run = ++*runs;
        if (r.run <= failures) r.stimulus = {true, "a tone dropped out"};
        return r;
    });
}

TEST(StimulusRetry, RunsOnceMoreOnlyWhenTheStimulusFailed) {
    struct Row {
        int failures, runs;
    };
    for (const Row row : {Row{0, 1}, Row{1, 2}}) {
        int runs = 0;
        const CountedRun last = RunWithFailures(row.failures, &runs);
        EXPECT_EQ(runs, row.runs) << row.failures;
        EXPECT_FALSE(last.stimulus.failed) << row.failures;
        EXPECT_EQ(last.run, row.runs);
    }
    int runs = 0;
    EXPECT_NONFATAL_FAILURE(RunWithFailures(5, &runs), "inconclusive: the stimulus failed again");
    EXPECT_EQ(runs, 2);
}

}  // namespace
