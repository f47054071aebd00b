// Each source on a track of its own beside the mix, against the session's sound server: a 440 Hz
// tone played into the null sink is the computer's sound, an 1100 Hz tone heard by the default
// input is the microphone. The mix holds both; each source's track holds its own tone with the
// other at least 60 dB below, as long as the mix, through a pause. A click heard by both sources
// lies at the same frame of all three.
#include "audio/wave_in_capture.h"
#include "capture_harness.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/sound/wave_in.h"
#include "support/stimulus.h"
#include "support/test_support.h"
#include "wave_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace audiotest;

constexpr double kComputerHz = 440;
constexpr double kMicrophoneHz = 1100;

double Db(double ratio) { return 20 * std::log10(ratio); }

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

using SeparateTracksTest = SoundServerTest;

struct TonesRun {
    WaveFile mix;
    std::vector<audio::SoundTrack> tracks;
    std::vector<WaveFile> own;
    testsupport::StimulusVerdict stimulus;
};

// The level of `hz` in quarter-second windows over the last two seconds, averaged.
double LastSeconds(const WaveFile& wave, double hz) {
    const std::size_t window = wave.rate / 4, count = 2 * wave.rate;
    const std::size_t first = wave.samples.size() > count ? wave.samples.size() - count : 0;
    double sum = 0;
    int windows = 0;
    for (std::size_t at = first; at + window <= wave.samples.size(); at += window, ++windows)
        sum += WindowedToneLevel(wave, hz, at, window);
    return sum / std::max(windows, 1);
}

// What a reference shows of a steady tone over the two seconds before the capture stopped, which
// the levels are measured in: the reference is stopped right after the capture, and its end is
// that instant (a margin of half a second left out). Only a dropout of its level counts: the
// levels are measured over quarter seconds, which a step in the tone's phase does not change, and
// a null sink read by several monitors at once steps its phase now and then.
testsupport::StimulusVerdict Judged(testsupport::MonitorReference& reference, double hz, const std::string& which) {
    const std::vector<double> samples = reference.Stop();
    const std::size_t rate = testsupport::MonitorReference::kRate;
    if (samples.size() < 3 * rate) return {true, which + "the reference holds less than three seconds"};
    const std::vector<double> stretch(samples.end() - static_cast<std::ptrdiff_t>(5 * rate / 2),
                                      samples.end() - static_cast<std::ptrdiff_t>(rate / 2));
    constexpr double kAnyPhaseStep = 4;  // radians: more than a step can be
    const std::string why = testsupport::ToneDropout(stretch, testsupport::MonitorReference::kRate, hz, kAnyPhaseStep);
    return {!why.empty(), which + why};
}

TEST_F(SeparateTracksTest, EachSourceHasItsOwnToneOnItsTrackAndTheMixHasBoth) {
    ToneMicrophone microphone(dir.Path(), kMicrophoneHz);
    ASSERT_TRUE(microphone.Loaded()) << "the microphone's null sink could not be made";
    SinePlayer computer(dir.Path(), true, 60, kComputerHz);
    ASSERT_TRUE(computer.Playing());
    // The microphone's sink, new and idle until its tone began, settles to its player's latency.
    Pump(1500);
    const TonesRun run = testsupport::RetryIfStimulusFailed([&] {
        TonesRun r;
        // Both tones as the server played them, beside the recorder.
        testsupport::MonitorReference heard(dir.Path(), "rz_mic.monitor");
        testsupport::MonitorReference played(dir.Path(), "rz_null.monitor");
        CaptureHarness h(16, 1, 44100, dir.Path());
        h.settings.SoundFrom = settings::kSoundFromBoth;
        h.settings.SeparateTracks = 1;
        h.settings.MicrophoneLevel = 100;
        h.settings.ComputerSoundLevel = 50;
        h.Start();
        Pump(1500);
        // A pause leaves out the same stretch of every track.
        h.Pause();
        Pump(500);
        h.Resume();
        Pump(2000);
        h.Stop();
        r.stimulus = Judged(heard, kMicrophoneHz, "the microphone's tone: ");
        if (!r.stimulus.failed) r.stimulus = Judged(played, kComputerHz, "the computer's tone: ");
        r.mix = ReadWave(h.capture->SoundFilePath());
        r.tracks = h.capture->SoundTracks();
        for (const audio::SoundTrack& track : r.tracks) r.own.push_back(ReadWave(track.path));
        return r;
    });
    ASSERT_TRUE(run.mix.valid);
    EXPECT_NEAR(Seconds(run.mix), 3.5, 0.3);
    ASSERT_EQ(run.tracks.size(), 2u);
    EXPECT_EQ(run.tracks[0].name, "Microphone");
    EXPECT_EQ(run.tracks[1].name, "Computer sound");
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(run.own[i].valid) << run.tracks[i].path;
        EXPECT_EQ(run.own[i].rate, run.mix.rate);
        EXPECT_EQ(run.own[i].samples.size(), run.mix.samples.size()) << run.tracks[i].name;
    }
    const double mixMic = LastSeconds(run.mix, kMicrophoneHz), mixComputer = LastSeconds(run.mix, kComputerHz);
    const double micMic = LastSeconds(run.own[0], kMicrophoneHz), micComputer = LastSeconds(run.own[0], kComputerHz);
    const double compMic = LastSeconds(run.own[1], kMicrophoneHz), compComputer = LastSeconds(run.own[1], kComputerHz);
    std::printf("mix: 1100 Hz %.4f, 440 Hz %.4f; Microphone: 1100 Hz %.4f, 440 Hz %.6f (%.1f dB below); "
                "Computer sound: 440 Hz %.4f, 1100 Hz %.6f (%.1f dB below)\n",
                mixMic, mixComputer, micMic, micComputer, Db(micMic / micComputer), compComputer, compMic,
                Db(compComputer / compMic));
    EXPECT_GT(mixMic, 0.05);
    EXPECT_GT(mixComputer, 0.02);
    EXPECT_GT(Db(micMic / micComputer), 60);
    EXPECT_GT(Db(compComputer / compMic), 60);
    // Each track at its own level: the mix's share of each source, within 1 dB.
    EXPECT_NEAR(Db(micMic / mixMic), 0, 1);
    EXPECT_NEAR(Db(compComputer / mixComputer), 0, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The first frame at which `samples` reach half of their largest magnitude; -1 when silent.
long Onset(const std::vector<double>& samples) {
    double peak = 0;
    for (double v : samples) peak = std::max(peak, std::fabs(v));
    if (peak < 0.05) return -1;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) >= peak / 2) return static_cast<long>(i);
    return -1;
}

struct ClickRun {
    long mix = -1, own[2] = {-1, -1};
    std::size_t lengths[3] = {0, 0, 0};
    testsupport::StimulusVerdict stimulus;
};

// The session's default input is the null sink's monitor: a click played into that sink is heard
// by both sources at the same instant, and lies at the same frame of the mix and both tracks.
TEST_F(SeparateTracksTest, AClickHeardByBothSourcesLiesAtTheSameFrameOfAllThreeTracks) {
    const std::string click = dir.File("click.wav");
    testsupport::Shell("sox -n -r 44100 -c 1 -b 16 '" + click + "' synth 0.003 sine 2000 vol 0.6 pad 0.5 0.5");
    ASSERT_TRUE(Exists(click));
    WaitForShortSinkLatency();
    const ClickRun run = testsupport::RetryIfStimulusFailed([&] {
        ClickRun r;
        testsupport::MonitorReference played(dir.Path(), "rz_null.monitor");
        CaptureHarness h(16, 1, 44100, dir.Path());
        h.settings.SoundFrom = settings::kSoundFromBoth;
        h.settings.SeparateTracks = 1;
        h.Start();
        // Past the mixer's first two seconds, in which it learns how the sources lie apart.
        Pump(2500);
        testsupport::Shell("paplay --device=rz_null '" + click + "'");
        Pump(1000);
        h.Stop();
        const std::vector<double> reference = played.Stop();
        // The click was played once and whole: one burst of its length in the reference.
        long begins = -1, ends = -1;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            if (std::fabs(reference[i]) < 0.2) continue;
            if (begins < 0) begins = static_cast<long>(i);
            ends = static_cast<long>(i);
        }
        const double ms = (ends - begins) * 1000.0 / testsupport::MonitorReference::kRate;
        if (begins < 0 || ms > 4 || ms < 2) r.stimulus = {true, "the click was not played whole: " + std::to_string(ms) + " ms"};
        const WaveFile mix = ReadWave(h.capture->SoundFilePath());
        r.mix = Onset(mix.samples);
        r.lengths[0] = mix.samples.size();
        const std::vector<audio::SoundTrack> tracks = h.capture->SoundTracks();
        for (std::size_t i = 0; i < tracks.size() && i < 2; ++i) {
            const WaveFile own = ReadWave(tracks[i].path);
            r.own[i] = Onset(own.samples);
            r.lengths[i + 1] = own.samples.size();
        }
        return r;
    });
    std::printf("click at frame %ld of the mix, %ld of the microphone's track, %ld of the computer's\n", run.mix,
                run.own[0], run.own[1]);
    ASSERT_GE(run.mix, 0);
    ASSERT_GE(run.own[0], 0);
    ASSERT_GE(run.own[1], 0);
    constexpr long kMs = 44;  // frames
    EXPECT_LE(std::labs(run.own[0] - run.mix), kMs);
    EXPECT_LE(std::labs(run.own[1] - run.mix), kMs);
    EXPECT_LE(std::labs(run.own[0] - run.own[1]), kMs);
    EXPECT_EQ(run.lengths[1], run.lengths[0]);
    EXPECT_EQ(run.lengths[2], run.lengths[0]);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
