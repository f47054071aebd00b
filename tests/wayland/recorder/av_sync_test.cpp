// Picture through the portal and sound through PipeWire's pulse service stay in step: the
// flash-and-beep window (on XWayland) recorded by the real recorder, every flash and beep found
// in the saved file.
#include "support/av_sync.h"
#include "support/stimulus.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <gtest/gtest.h>

namespace {

TEST(WaylandPictureAndSound, FlashesAndBeepsStayTogetherAcrossAPause) {
    // Without a Wayland display and a pulse server that answers, the test is skipped.
    if (!std::getenv("WAYLAND_DISPLAY") || std::system("pactl info >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs the Wayland session: scripts/session --wayland";
    // When RZ_PORTAL_CAST_SKIP is set, its text is given as the reason to skip.
    if (const char* why = std::getenv("RZ_PORTAL_CAST_SKIP"))
        GTEST_SKIP() << "the session's portal cannot cast: " << why;
    // A sound server other than PipeWire is reported as a failure but does not stop the test.
    EXPECT_NE(testsupport::Shell("pactl info").find("PipeWire"), std::string::npos)
        << "the sound server is not PipeWire's pulse service";
    const int seconds = 14;
    // A 14-second recording, paused for 2 seconds after 7 seconds.
    const double pauseAfter = 7, pauseSeconds = 2;
    struct Attempt {
        testsupport::FlashBeepRun run;
        testsupport::AvEvents events;
        std::vector<testsupport::AvPair> pairs;
        testsupport::StimulusVerdict stimulus;
    };
    // Each attempt records in its own temporary directory; with no saved file it comes back with
    // only the run filled in.
    const Attempt a = testsupport::RetryIfStimulusFailed([&] {
        testsupport::TempDir dir;
        Attempt a;
        a.run = testsupport::RecordFlashBeep(dir.Path(), seconds, pauseAfter, pauseSeconds);
        if (a.run.output.empty()) return a;
        a.events = testsupport::MeasureFlashesAndBeeps(a.run.output);
        a.pairs = testsupport::WithoutLateFlashes(testsupport::PairFlashesWithBeeps(a.events), a.run);
        // The stimulus is judged on at least 5 pairs from the recording.
        a.stimulus = testsupport::FlashBeepStimulus(a.run, a.pairs, 5, "the recording");
        return a;
    });
    const testsupport::FlashBeepRun& run = a.run;
    ASSERT_FALSE(run.output.empty()) << "no saved recording; log:\n" << run.log;
    EXPECT_NEAR(a.events.soundSeconds, seconds, 1.0);
    const std::vector<testsupport::AvPair>& pairs = a.pairs;
    testsupport::AvFit fit = testsupport::Fit(pairs);
    std::printf("%zu flashes drawn late and %zu beeps played wrong by the stimulus\n", run.lateFlashes.size(),
                run.badBeeps.size());
    std::printf("measured: %zu flashes with beeps, mean offset %+.1f ms, largest %+.1f ms\n",
                pairs.size(), fit.mean * 1000, fit.largest * 1000);
    for (const testsupport::AvPair& p : pairs)
        std::printf("  flash %.3f s  beep %.3f s  offset %+.1f ms\n", p.flash, p.beep,
                    p.Offset() * 1000);
    EXPECT_GE(pairs.size(), 5u);
    // The mean offset must be within 30 ms, and each pair within 60 ms plus its frame gap.
    EXPECT_NEAR(fit.mean, 0, 0.030);
    for (const testsupport::AvPair& p : pairs)
        EXPECT_NEAR(p.Offset(), 0, 0.060 + p.FrameGap()) << "at " << p.flash;
    // The recorder's log is printed only when something failed.
    if (::testing::Test::HasFailure()) std::printf("recorder log:\n%s\n", run.log.c_str());
}

}  // namespace
