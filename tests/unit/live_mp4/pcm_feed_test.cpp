// The sound handed from capture to the live MP4 writer in memory.
#include "platform/media/pcm_feed.h"

#include <gtest/gtest.h>
#include <cstdint>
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

TEST(PcmFeed, OnlyEightOrSixteenBitPcmIsTaken) {
    for (const int bits : {8, 16, 24, 0}) {
        PcmFeed feed;
        feed.Begin({1, 22050, bits});
        EXPECT_EQ(feed.Ready(), bits == 8 || bits == 16) << bits;
        EXPECT_EQ(feed.Failed(), !feed.Ready()) << bits;
    }
}

}  // namespace
