// The sound handed from capture to the live MP4 writer in memory.
#include "platform/media/pcm_feed.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::media::PcmFeed;

// Appends that split sample frames are read as whole frames, in order, the rest kept for later.
TEST(PcmFeed, HandsOverWholeFramesInTheOrderWritten) {
    PcmFeed feed;
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    feed.Append(bytes, 2);  // before Begin: not the recording's sound
    EXPECT_FALSE(feed.Ready());
    feed.Begin({2, 22050, 16});  // 4 bytes a frame
    feed.Append(bytes, 3);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(feed.Read(out), 0u);
    feed.Append(bytes + 3, 7);
    EXPECT_EQ(feed.Read(out), 2u);
    EXPECT_EQ(out, std::vector<std::uint8_t>(bytes, bytes + 8));
    EXPECT_EQ(feed.Read(out), 0u);
}

// Each named track keeps its own bytes, read apart from the mix; a track not named is dropped.
TEST(PcmFeed, NamedTracksAreHandedOverApartFromTheMix) {
    PcmFeed feed;
    feed.Begin({1, 22050, 16}, {"Microphone", "Computer sound"});
    EXPECT_EQ(feed.Tracks(), (std::vector<std::string>{"Microphone", "Computer sound"}));
    const std::uint8_t mix[] = {1, 2, 3, 4}, mic[] = {5, 6, 7, 8}, computer[] = {9, 10, 11};
    feed.Append(mix, 4);
    feed.AppendTrack(0, mic, 4);
    feed.AppendTrack(1, computer, 3);
    feed.AppendTrack(2, mic, 4);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(feed.ReadTrack(1, out), 1u);  // the odd byte waits for the rest of its frame
    EXPECT_EQ(out, (std::vector<std::uint8_t>{9, 10}));
    out.clear();
    EXPECT_EQ(feed.ReadTrack(0, out), 2u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{5, 6, 7, 8}));
    out.clear();
    EXPECT_EQ(feed.Read(out), 2u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(feed.ReadTrack(2, out), 0u);
}

TEST(PcmFeed, OnlyEightOrSixteenBitPcmIsTaken) {
    for (const int bits : {8, 16, 24, 0}) {
        PcmFeed feed;
        feed.Begin({1, 22050, bits});
        EXPECT_EQ(feed.Ready(), bits == 8 || bits == 16) << bits;
        EXPECT_EQ(feed.Failed(), !feed.Ready()) << bits;
    }
}

}  // namespace
