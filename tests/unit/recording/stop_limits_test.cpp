/*
 * Tests parsing and formatting of a stop-after duration and the LimitWatch that says when a
 * recording must stop. ParseDuration reads one to three colon-separated fields as hours, minutes
 * and seconds counted from the right, trims spaces, and refuses a zero total, minutes or seconds
 * of 60, signs, units and empty fields. FormatDuration writes H:MM:SS, which ParseDuration reads
 * back. LimitWatch::Check takes elapsed recording time and a second clock that paces the
 * free-space reads, and reports the time limit or the free-space limit with its folder.
 */
#include "recording/stop_limits.h"

#include <gtest/gtest.h>
#include <map>

using namespace recording;

TEST(StopAfterText, DurationsAreReadAsHoursMinutesSecondsAndWrittenBack) {
    struct Case {
        const char* text;
        std::int32_t seconds;  // -1: refused
    } cases[] = {
        {"0:00:05", 5},  {"5", 5},         {" 1:30 ", 90},   {"2:00:00", 7200}, {"100:00:00", 360000},
        {"1:60", -1},    {"1:00:60", -1},  {"0:00:00", -1},  {"", -1},          {"1::00", -1},
        {"1:00:00:00", -1}, {"-5", -1},    {"5s", -1},       {":30", -1},       {"1:", -1},
    };
    for (const Case& c : cases) {
        std::int32_t seconds = -1;
        const bool read = ParseDuration(c.text, &seconds);
        // A refused text is mapped to -1, so one expected column covers both outcomes and
        // `seconds` is not looked at then.
        EXPECT_EQ(read ? seconds : -1, c.seconds) << '"' << c.text << '"';
    }
    EXPECT_EQ(FormatDuration(5), "0:00:05");
    EXPECT_EQ(FormatDuration(360000), "100:00:00");
    std::int32_t back = 0;
    ASSERT_TRUE(ParseDuration(FormatDuration(3725), &back));
    EXPECT_EQ(back, 3725);
}

// The time limit holds at once; free space is read at most every half second, folders without a
// count are passed over, and the first folder below the floor is named.
TEST(LimitWatchTest, TimeAtOnceAndFreeSpaceReadHalfASecondApart) {
    std::map<std::string, std::optional<std::uint64_t>> free = {
        {"/tmp/rz", 900}, {"/out", std::nullopt}, {"/data", 900}};
    int reads = 0;
    StopLimits limits;
    limits.floorBytes = 500;
    limits.folders = {"/tmp/rz", "/out", "/data"};
    limits.freeBytes = [&](const std::string& folder) {
        ++reads;
        return free.at(folder);
    };
    LimitWatch watch(limits);
    EXPECT_EQ(watch.Check(0, 1000), kLimitNone);
    // The first check reads every folder once, /out included, though it gives no count.
    EXPECT_EQ(reads, 3);
    free["/data"] = 499;
    // Only 499 ms have passed on the second clock since the read at 1000, so the drop of /data to
    // 499 bytes is not yet seen.
    EXPECT_EQ(watch.Check(400, 1499), kLimitNone) << "read again too soon";
    EXPECT_EQ(reads, 3);
    // At 1500 the half second is up, and /data at 499 is below the 500-byte floor.
    EXPECT_EQ(watch.Check(500, 1500), kLimitFreeSpace);
    EXPECT_EQ(watch.Folder(), "/data");

    limits.stopAfterMs = 5000;
    LimitWatch timed(limits);
    free["/data"] = 900;
    EXPECT_EQ(timed.Check(4999, 0), kLimitNone);
    // An elapsed 5000 ms meets stopAfterMs exactly and stops.
    EXPECT_EQ(timed.Check(5000, 10), kLimitTime);

    // No floor: nothing is read.
    limits.floorBytes = 0;
    reads = 0;
    LimitWatch untimed(limits);
    EXPECT_EQ(untimed.Check(100, 0), kLimitNone);
    // With floorBytes at 0, the freeBytes callback is never called.
    EXPECT_EQ(reads, 0);
}
