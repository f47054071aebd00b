// One program's sound: which playback streams are the program's, and how its streams, coming and
// going, are laid on the clock of the output they play into.
#include "platform/sound/program_identity.h"
#include "platform/sound/program_track.h"
#include "platform/sound/source_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using platform::BelongsTo;
using platform::PlaybackStream;
using platform::ProgramIdentity;
using platform::ProgramTrack;

TEST(ProgramIdentity, AStreamIsTheProgramsByNameAndBinaryWhateverItsTitle) {
    const ProgramIdentity chosen{"Quartz tone", "paplay"};
    struct Case {
        const char* what;
        ProgramIdentity stream;
        bool belongs;
    } cases[] = {
        {"same name and binary", {"Quartz tone", "paplay"}, true},
        {"a server that does not tell the binary", {"Quartz tone", ""}, true},
        {"another program of the same binary", {"Jade tone", "paplay"}, false},
        {"the same name from another binary", {"Quartz tone", "mpv"}, false},
        {"a name differing in case", {"quartz tone", "paplay"}, false},
        {"a stream without a name", {"", "paplay"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(BelongsTo(chosen, c.stream), c.belongs) << c.what;
    // A hand-edited choice without its binary takes the name alone; no name chooses nothing.
    EXPECT_TRUE(BelongsTo({"Quartz tone", ""}, {"Quartz tone", "mpv"}));
    EXPECT_FALSE(BelongsTo({"", ""}, {"", ""}));
}

TEST(ProgramIdentity, SecondInstancesAndRenamedStreamsAreOneProgramInTheList) {
    std::vector<PlaybackStream> streams = {
        {10, {"Quartz tone", "paplay"}, "first file", "", 0},
        {11, {"Jade tone", "paplay"}, "tone", "audio-x-generic", 0},
        {12, {"Quartz tone", "paplay"}, "second instance, renamed", "multimedia-player", 1},
        {13, {"", "pw-cat"}, "nameless", "", 0},
        {14, {"Quartz tone", "mpv"}, "same name, other binary", "", 0},
    };
    const auto programs = platform::ProgramsOf(streams);
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_EQ(programs[0].identity.name, "Quartz tone");
    EXPECT_EQ(programs[0].identity.binary, "paplay");
    EXPECT_EQ(programs[0].iconName, "multimedia-player");  // from the stream that gives one
    EXPECT_EQ(programs[1].identity.name, "Jade tone");
    EXPECT_EQ(programs[2].identity.binary, "mpv");
    int quartz = 0;
    for (const PlaybackStream& s : streams) quartz += BelongsTo(programs[0].identity, s.program);
    EXPECT_EQ(quartz, 2);
}

// A track at 1000 frames a second (mono 16-bit) so that frames read as milliseconds.
class ProgramTrackTest : public ::testing::Test {
protected:
    static platform::WAVEFORMATEX Format() { return {platform::WAVE_FORMAT_PCM, 1, 1000, 2000, 2, 16, 0}; }
    static std::vector<char> Level(double value, int frames) {
        std::vector<char> bytes(static_cast<std::size_t>(frames) * 2);
        const auto s = static_cast<std::int16_t>(std::lround(value * 32768));
        for (int i = 0; i < frames; ++i) {
            bytes[2 * i] = static_cast<char>(s & 0xFF);
            bytes[2 * i + 1] = static_cast<char>((s >> 8) & 0xFF);
        }
        return bytes;
    }
    void Clock(int frames) { track_.PushClock(static_cast<std::size_t>(frames) * 2); }
    void Stream(int id, double value, int frames) {
        const std::vector<char> bytes = Level(value, frames);
        track_.PushStream(id, bytes.data(), bytes.size());
    }
    // Everything the track gives out now, appended to `out_` as levels.
    std::size_t PullAll() {
        std::vector<char> bytes(100000);
        const std::size_t n = track_.Pull(bytes.data(), bytes.size());
        for (std::size_t i = 0; i + 1 < n; i += 2)
            out_.push_back(static_cast<std::int16_t>((bytes[i] & 0xFF) | (bytes[i + 1] << 8)) / 32768.0);
        return n / 2;
    }
    // Frames [from, to) of what was given out all have `value`.
    void ExpectLevel(int from, int to, double value) {
        ASSERT_GE(out_.size(), static_cast<std::size_t>(to));
        for (int i = from; i < to; ++i) ASSERT_NEAR(out_[i], value, 1e-3) << "frame " << i;
    }

    ProgramTrack track_{Format(), 100};
    std::vector<double> out_;
};

// The program plays, falls quiet, plays again: the track is exactly as long as the clock, silent
// while the program was, and the sound that comes after the pause sits where it was played.
TEST_F(ProgramTrackTest, QuietTimeIsSilenceOfTheRightLengthAndNothingRepeats) {
    const int a = track_.AddStream();
    Clock(200);
    Stream(a, 0.5, 200);
    EXPECT_EQ(PullAll(), 200u);
    Clock(500);  // nothing from the program
    PullAll();
    EXPECT_EQ(out_.size(), 700u - ProgramTrack::kHoldMs) << "a stream that goes on is waited for a while";
    Clock(100);
    Stream(a, 0.25, 100);
    PullAll();
    ASSERT_EQ(out_.size(), 800u);
    ExpectLevel(0, 200, 0.5);
    ExpectLevel(200, 700, 0.0);
    ExpectLevel(700, 800, 0.25);

    // The stream ends: the clock alone goes on as silence, at once.
    track_.RemoveStream(a);
    Clock(300);
    EXPECT_EQ(PullAll(), 300u);
    ExpectLevel(800, 1100, 0.0);
    EXPECT_EQ(track_.StreamCount(), 0);
}

// A stream that goes on but arrives after the clock is waited for, not cut by silence; a new
// stream's sound from before the track's position is left out rather than shifted.
TEST_F(ProgramTrackTest, LateDeliveriesKeepTheirPlaceAndOldSoundIsLeftOut) {
    const int a = track_.AddStream();
    Clock(50);
    Stream(a, 0.5, 50);
    Clock(100);
    EXPECT_EQ(PullAll(), 50u);  // the rest waits for the stream, up to kHoldMs
    Stream(a, 0.5, 100);
    EXPECT_EQ(PullAll(), 100u);
    ExpectLevel(0, 150, 0.5);

    const int b = track_.AddStream();
    Clock(100);
    Stream(b, -0.25, 300);  // held by the server from before: only the newest 100 frames are now
    Stream(a, 0.5, 100);
    PullAll();
    ASSERT_EQ(out_.size(), 250u);
    ExpectLevel(150, 250, 0.25);
    track_.RemoveStream(b);

    // A new stream whose first delivery lies wholly in what was given out is placed by its next.
    const int c = track_.AddStream();
    Stream(c, 0.125, 50);
    Clock(100);
    Stream(a, 0.5, 100);
    Stream(c, 0.125, 50);
    PullAll();
    ASSERT_EQ(out_.size(), 350u);
    ExpectLevel(250, 300, 0.5);
    ExpectLevel(300, 350, 0.625);
}

// Streams of the program add up, at the program's level, limited softly; a stream that ended is
// still heard for what it delivered.
TEST_F(ProgramTrackTest, StreamsAddUpAtTheLevelAndEndedOnesAreHeardToTheEnd) {
    struct Case {
        int level;
        double each, expected;
    } cases[] = {{100, 0.25, 0.5}, {50, 0.25, 0.25}, {200, 0.125, 0.5}, {100, 0.5, platform::SoftLimit(1.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ProgramTrack track(Format(), c.level);
        const int a = track.AddStream(), b = track.AddStream();
        track.PushClock(200);
        const std::vector<char> sound = Level(c.each, 100);
        track.PushStream(a, sound.data(), sound.size());
        track.PushStream(b, sound.data(), sound.size());
        track.RemoveStream(b);
        std::vector<char> bytes(200);
        ASSERT_EQ(track.Pull(bytes.data(), bytes.size()), 200u);
        const double first = static_cast<std::int16_t>((bytes[0] & 0xFF) | (bytes[1] << 8)) / 32768.0;
        const double last = static_cast<std::int16_t>((bytes[198] & 0xFF) | (bytes[199] << 8)) / 32768.0;
        EXPECT_NEAR(first, c.expected, 2e-3);
        EXPECT_NEAR(last, c.expected, 2e-3);
        EXPECT_EQ(track.StreamCount(), 1);
    }
}

}  // namespace
