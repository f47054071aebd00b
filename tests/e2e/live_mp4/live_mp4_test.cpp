// An MP4 encoded while recording, through the real recorder: a minute of the whole screen (of
// the session's size: scripts/session --screen 3840x2160 runs it at 4K) at 30 fps with sound and a pause in the middle is in place within 2 s of Stop, holds H.264 and
// AAC for the recording's length, and keeps the flashes of the flash-and-beep window with their
// beeps.
#include "support/av_sync.h"
#include "support/stimulus.h"
#include "support/test_support.h"

#include <cstdio>
#include <vector>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using testsupport::AvFit;
using testsupport::AvPair;

std::string Probe(const std::string& path, const char* stream, const char* entry) {
    std::string out = testsupport::Shell(std::string("ffprobe -v error -select_streams ") + stream +
                                         " -show_entries " + entry + " -of csv=p=0 '" + path + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

// The X screen's size as "W,H" (the session's, 1920x1080 unless scripts/session --screen said).
std::string ScreenSize() {
    std::string out = testsupport::Shell("xdpyinfo | awk '/dimensions:/ {print $2; exit}'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const std::size_t x = out.find('x');
    return x == std::string::npos ? out : out.substr(0, x) + "," + out.substr(x + 1);
}

TEST(LiveMp4, FullScreenMinuteIsReadyAtStopWithPictureAndSoundInStep) {
    if (!std::getenv("DISPLAY") || std::system("pactl info >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs a desktop session with a sound server (scripts/session)";
    const int seconds = 60;
    const double pauseAfter = 31, pauseSeconds = 4;
    struct Attempt {
        testsupport::FlashBeepRun run;
        testsupport::AvEvents events;
        std::vector<AvPair> before, after;
        testsupport::StimulusVerdict stimulus;
    };
    testsupport::TempDir kept;  // the last attempt's recording, for probing
    const Attempt a = testsupport::RetryIfStimulusFailed([&] {
        testsupport::TempDir dir;
        Attempt a;
        // A fresh Config.ini but for the format: encoding while recording is the default.
        a.run = testsupport::RecordFlashBeep(dir.Path(), seconds, pauseAfter, pauseSeconds, settings::kVideoMp4,
                                             {true, ""});
        if (a.run.output.empty()) return a;
        const std::string moved = kept.File("recording.mp4");
        std::rename(a.run.output.c_str(), moved.c_str());
        a.run.output = moved;
        a.events = testsupport::MeasureFlashesAndBeeps(a.run.output, testsupport::kFlashCrop);
        for (const AvPair& p : testsupport::WithoutLateFlashes(testsupport::PairFlashesWithBeeps(a.events), a.run))
            (p.flash < pauseAfter ? a.before : a.after).push_back(p);
        a.stimulus = testsupport::FlashBeepStimulus(a.run, a.before, 10, "before the pause");
        if (!a.stimulus.failed) a.stimulus = testsupport::FlashBeepStimulus(a.run, a.after, 10, "after the pause");
        return a;
    });
    const testsupport::FlashBeepRun& run = a.run;
    ASSERT_FALSE(run.output.empty()) << "no saved recording; log:\n" << run.log;
    std::printf("saved %.2f s after Stop\n", run.savedAfterStop);
    EXPECT_LT(run.savedAfterStop, 2.0);
    EXPECT_NE(run.log.find("H.264 encoder: "), std::string::npos) << run.log;

    EXPECT_EQ(Probe(run.output, "v:0", "stream=codec_name"), "h264");
    EXPECT_EQ(Probe(run.output, "v:0", "stream=width,height"), ScreenSize());
    EXPECT_EQ(Probe(run.output, "a:0", "stream=codec_name"), "aac");
    const double length = std::atof(Probe(run.output, "v:0", "format=duration").c_str());
    std::printf("length %.3f s\n", length);
    EXPECT_NEAR(length, seconds, 1.0);

    EXPECT_NEAR(a.events.soundSeconds, seconds, 1.0);
    std::printf("%zu flashes drawn late and %zu beeps played wrong by the stimulus\n", run.lateFlashes.size(),
                run.badBeeps.size());
    const std::vector<AvPair>&before = a.before, &after = a.after;
    for (const auto& [name, part] : {std::pair{"before the pause", before}, std::pair{"after the pause", after}}) {
        const AvFit fit = testsupport::Fit(part);
        std::printf("%s: %zu flashes with beeps, mean offset %+.1f ms, largest %+.1f ms\n", name, part.size(),
                    fit.mean * 1000, fit.largest * 1000);
        EXPECT_GE(part.size(), 10u) << name;
        EXPECT_NEAR(fit.mean, 0, 0.030) << name;
        for (const AvPair& p : part) EXPECT_NEAR(p.Offset(), 0, 0.060 + p.FrameGap()) << name << " at " << p.flash;
    }
    // One decoded frame, for looking at.
    testsupport::Shell("ffmpeg -nostdin -v error -y -ss 20 -i '" + run.output + "' -frames:v 1 " RZ_BIN_DIR
                       "/../live_mp4_frame.png");
    if (::testing::Test::HasFailure()) std::printf("recorder log:\n%s\n", run.log.c_str());
}

}  // namespace
