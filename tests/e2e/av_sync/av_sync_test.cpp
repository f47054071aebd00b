// Picture and sound of a real recording stay in step: the recorder, started and stopped with its
// hot keys, records a window that flashes white every 2 s while a beep plays at the same
// instants; every flash and beep is then found in the saved file by decoding it with ffmpeg.
#include "support/av_sync.h"
#include "support/stimulus.h"
#include "support/test_support.h"
#include "platform/media/mp4_remux.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <gtest/gtest.h>

namespace {

using testsupport::AvFit;
using testsupport::AvPair;

void Print(const char* what, const std::vector<AvPair>& pairs, const AvFit& fit) {
    std::printf("measured %s: %zu flashes with beeps, mean offset %+.1f ms, largest %+.1f ms\n", what,
                pairs.size(), fit.mean * 1000, fit.largest * 1000);
    for (const AvPair& p : pairs)
        std::printf("  flash %.3f s (frame before %.3f s)  beep %.3f s  offset %+.1f ms\n", p.flash, p.before,
                    p.beep, p.Offset() * 1000);
}

// A silent microphone made the default input for the life of the object: the monitor of a second
// null sink. The session's default input, the monitor of the null sink the beeps play into, comes
// back after.
class SilentMicrophone {
public:
    SilentMicrophone() {
        module_ = std::atoi(testsupport::Shell("pactl load-module module-null-sink sink_name=rz_silent_mic "
                                               "sink_properties=device.description=Silent_microphone 2>/dev/null")
                                .c_str());
        if (module_ > 0) testsupport::Shell("pactl set-default-source rz_silent_mic.monitor");
    }
    ~SilentMicrophone() {
        if (module_ > 0) testsupport::Shell("pactl unload-module " + std::to_string(module_));
        testsupport::Shell("pactl set-default-source rz_null.monitor");
    }
    bool Loaded() const { return module_ > 0; }

private:
    int module_ = 0;
};

// Each format's recording at 30 fps with a pause in the middle, the pause falling half way
// between flashes: offsets within ±30 ms on average and ±60 ms each, before the pause and after
// it; the sound is not silent in its first 200 ms. Formats other than AVI go through the
// converter, whose encoders delay the sound (priming) and the picture (reordered frames), or are
// encoded while recording. With "Microphone and computer sound" the beeps come from the
// computer's sound, mixed with a silent microphone whose clock is the sound's. With the beeping
// program chosen, its sound alone is recorded, laid on the clock of the output it plays into.
TEST(PictureAndSound, FlashesAndBeepsStayTogetherAcrossAPause) {
    if (!std::getenv("DISPLAY") || std::system("pactl info >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs a desktop session with a sound server (scripts/session)";
    struct Format {
        const char* name;
        std::int32_t videoType;
        int seconds;
        double pauseAfter, pauseSeconds;
        std::size_t minPairs;  // in each half
        const char* videoSettings;
        std::int32_t soundFrom = settings::kSoundFromMicrophone;
    } formats[] = {
        {"AVI", settings::kVideoAvi, 30, 13, 3, 4, ""},
        {"MP4 converted", settings::kVideoMp4, 12, 6, 2, 3, "EncodeWhileRecording=0\n"},
        {"MP4 encoded while recording", settings::kVideoMp4, 12, 6, 2, 3, "EncodeWhileRecording=1\n"},
        {"AVI, microphone and computer sound", settings::kVideoAvi, 30, 13, 3, 4, "", settings::kSoundFromBoth},
        {"AVI, the sound of the beeping program", settings::kVideoAvi, 12, 6, 2, 3, "", settings::kSoundFromProgram},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        std::unique_ptr<SilentMicrophone> microphone;
        if (format.soundFrom == settings::kSoundFromBoth) {
            microphone = std::make_unique<SilentMicrophone>();
            ASSERT_TRUE(microphone->Loaded());
        }
        struct Attempt {
            testsupport::FlashBeepRun run;
            testsupport::AvEvents events;
            std::vector<AvPair> before, after;
            testsupport::StimulusVerdict stimulus;
        };
        const Attempt a = testsupport::RetryIfStimulusFailed([&] {
            testsupport::TempDir dir;
            Attempt a;
            a.run = testsupport::RecordFlashBeep(dir.Path(), format.seconds, format.pauseAfter, format.pauseSeconds,
                                                 format.videoType, {false, format.videoSettings, format.soundFrom});
            if (a.run.output.empty()) return a;
            a.events = testsupport::MeasureFlashesAndBeeps(a.run.output);
            for (const AvPair& p : testsupport::WithoutLateFlashes(testsupport::PairFlashesWithBeeps(a.events), a.run))
                (p.flash < format.pauseAfter ? a.before : a.after).push_back(p);
            a.stimulus = testsupport::FlashBeepStimulus(a.run, a.before, format.minPairs, "before the pause");
            if (!a.stimulus.failed)
                a.stimulus = testsupport::FlashBeepStimulus(a.run, a.after, format.minPairs, "after the pause");
            return a;
        });
        const testsupport::FlashBeepRun& run = a.run;
        ASSERT_FALSE(run.output.empty()) << "no saved recording; log:\n" << run.log;

        const testsupport::AvEvents& events = a.events;
        std::printf("%s measured: %zu flashes, %zu beeps, %.3f s of sound, first 200 ms at level %.4f, "
                    "%zu flashes drawn late and %zu beeps played wrong by the stimulus\n",
                    format.name, events.flashes.size(), events.beeps.size(), events.soundSeconds,
                    events.headLevel, run.lateFlashes.size(), run.badBeeps.size());
        EXPECT_GT(events.headLevel, 0.005) << "the sound's first 200 ms are silent";
        EXPECT_NEAR(events.soundSeconds, format.seconds, 1.0);

        struct Part {
            const char* name;
            const std::vector<AvPair>& pairs;
        } parts[] = {{"before the pause", a.before}, {"after the pause", a.after}};
        for (const Part& part : parts) {
            AvFit fit = testsupport::Fit(part.pairs);
            Print(part.name, part.pairs, fit);
            EXPECT_GE(part.pairs.size(), format.minPairs) << part.name;
            EXPECT_NEAR(fit.mean, 0, 0.030) << part.name;
            // A loaded frame loop may leave positions out; a flash then shows with the next frame.
            for (const AvPair& p : part.pairs)
                EXPECT_NEAR(p.Offset(), 0, 0.060 + p.FrameGap()) << part.name << " at " << p.flash;
        }
        if (::testing::Test::HasFailure()) {
            // Everything found, for telling a fault of the recording from one of the stimulus.
            std::printf("%s flashes:", format.name);
            for (double t : events.flashes) std::printf(" %.3f", t);
            std::printf("\n%s beeps:", format.name);
            for (double t : events.beeps) std::printf(" %.3f", t);
            std::printf("\n%s recorder log:\n%s\n", format.name, run.log.c_str());
        }
    }
}

// A private session bus for the life of the object, for the recorder and its control commands.
class PrivateBus {
public:
    PrivateBus() {
        const std::string lines = testsupport::Shell("dbus-daemon --session --fork --print-address=1 --print-pid=1");
        const std::size_t newline = lines.find('\n');
        if (newline == std::string::npos) return;
        address_ = lines.substr(0, newline);
        pid_ = std::atoi(lines.c_str() + newline + 1);
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (old) old_ = old;
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        if (old_.empty()) unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else setenv("DBUS_SESSION_BUS_ADDRESS", old_.c_str(), 1);
    }
    bool Running() const { return pid_ > 0 && !address_.empty(); }

private:
    std::string address_, old_;
    pid_t pid_ = 0;
};

// The replay buffer of the flashing window, 30 s kept, saved whole and then its last 10 s after
// 40 s: each file holds at least what was asked and at most a second more, begins with a key
// frame, and shows each flash with its beep at both ends.
TEST(PictureAndSound, ReplaySavesHoldWhatWasAskedFromAKeyFrameWithFlashesAndBeepsTogether) {
    if (!std::getenv("DISPLAY") || std::system("pactl info >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs a desktop session with a sound server (scripts/session)";
    PrivateBus bus;
    ASSERT_TRUE(bus.Running());
    constexpr int kRecorded = 40;
    constexpr std::size_t kNeededPairs = 3;
    const int asked[] = {30, 10};
    struct Saved {
        std::string path;
        double seconds = 0;
        std::string firstFrame;
        std::vector<AvPair> pairs;
    };
    struct Attempt {
        testsupport::FlashBeepRun run;
        std::vector<Saved> saved;
        testsupport::StimulusVerdict stimulus;
    };
    const Attempt a = testsupport::RetryIfStimulusFailed([&] {
        testsupport::TempDir dir;
        Attempt a;
        testsupport::FlashBeepSetup setup;
        setup.replaySeconds = 30;
        setup.replaySaves = {0, 10};
        a.run = testsupport::RecordFlashBeep(dir.Path(), kRecorded, 0, 0, settings::kVideoMp4, setup);
        for (const std::string& path : a.run.replayOutputs) {
            Saved s;
            s.path = path;
            if (path.empty()) {
                a.saved.push_back(s);
                continue;
            }
            s.seconds = platform::media::Mp4Seconds(path);
            s.firstFrame = testsupport::Shell("ffprobe -v error -select_streams v -read_intervals %+#1 -show_entries "
                                              "frame=key_frame,pts_time,pict_type -of csv=p=0 '" + path + "'");
            // The file ends at the save: the flashes it shows are numbered from there back.
            testsupport::FlashBeepRun numbered = a.run;
            numbered.startAfterFirstFlash += kRecorded - s.seconds;
            s.pairs = testsupport::WithoutLateFlashes(
                testsupport::PairFlashesWithBeeps(testsupport::MeasureFlashesAndBeeps(path)), numbered);
            if (!a.stimulus.failed) a.stimulus = testsupport::FlashBeepStimulus(numbered, s.pairs, kNeededPairs, path);
            a.saved.push_back(s);
        }
        return a;
    });
    ASSERT_EQ(a.saved.size(), 2u) << a.run.replayAnswers << "\nlog:\n" << a.run.log;
    for (std::size_t i = 0; i < a.saved.size(); ++i) {
        const Saved& s = a.saved[i];
        SCOPED_TRACE("the last " + std::to_string(asked[i]) + " s");
        ASSERT_FALSE(s.path.empty()) << a.run.replayAnswers << "\nlog:\n" << a.run.log;
        std::printf("%s: %.3f s, first frame %s", s.path.c_str(), s.seconds, s.firstFrame.c_str());
        EXPECT_GE(s.seconds, asked[i] - 0.5 / 30);
        EXPECT_LE(s.seconds, asked[i] + 1.0 + 0.5 / 30);
        EXPECT_EQ(s.firstFrame, "1,0.000000,I\n");
        const AvFit fit = testsupport::Fit(s.pairs);
        Print("replay", s.pairs, fit);
        // Flashes the stimulus drew late are left out; the stimulus verdict asked for these.
        ASSERT_GE(s.pairs.size(), kNeededPairs);
        for (const AvPair* end : {&s.pairs.front(), &s.pairs.back()})
            EXPECT_NEAR(end->Offset(), 0, 0.020 + end->FrameGap()) << "at " << end->flash;
    }
}

}  // namespace
