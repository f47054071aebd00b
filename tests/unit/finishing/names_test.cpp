// Output names, Save As filters and the copy's bar range.
#include "finishing/copy_worker.h"
#include "finishing/output_names.h"
#include "finishing/save_as_dialog.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace finishing;

// Codes 100 to 106 pick the extension and Save As filter; 103 and 105 share .mpg with different
// filter texts, and any other code falls back to AVI.
TEST(OutputNames, DefaultNameAndFilterFollowTheFormat) {
    // The month field is zero-based, so tm_mon 2 prints as 03; the year does not enter the name.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;  // March
    t.tm_mday = 7;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    struct Row {
        int type;
        const char* name;
        const char* filter;
    };
    const Row rows[] = {
        {100, "Recorder-03-07_140509.avi", "AVI - Audio Video Interleaved(*.avi)|*.avi||"},
        {101, "Recorder-03-07_140509.flv", "FLV - Flash Video Format(*.flv)|*.flv||"},
        {102, "Recorder-03-07_140509.mp4", "MP4 - MPEG-4 Video(*.mp4)|*.mp4||"},
        {103, "Recorder-03-07_140509.mpg", "MPEG-1 Movie(*mpg)|*.mpg||"},
        {104, "Recorder-03-07_140509.wmv", "WMV - Windows Media Video(*.wmv)|*.wmv||"},
        {105, "Recorder-03-07_140509.mpg", "MPEG-2 Movie(*mpg)|*.mpg||"},
        {106, "Recorder-03-07_140509.swf", "SWF - SWF Video Format(*.swf)|*.swf||"},
        // A hand-edited code outside the list is saved as AVI.
        {7, "Recorder-03-07_140509.avi", "AVI - Audio Video Interleaved(*.avi)|*.avi||"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(DefaultFileName(r.type, t), r.name);
        EXPECT_STREQ(SaveAsFilter(r.type), r.filter);
    }
    // Hours run 00-23, every field two digits.
    t = std::tm{};
    // tm_mon 11 prints as 12 and hour 23 stays 23, so the hour is never cut to twelve.
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    EXPECT_EQ(DefaultFileName(100, t), "Recorder-12-31_235959.avi");
}

// The automatic name is the usual one while it is free; anything under it, or under the sound
// file that may go beside it, gives the next number.
TEST(OutputNames, AFreeNameSkipsEveryNameTakenAndItsSoundCompanion) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    struct Row {
        const char* what;
        std::vector<const char*> taken;  // made before, as files unless they end in "@" (a dangling link)
        int type;
        const char* expected;
    };
    // In "numbers taken too" the base name and -2 are taken and -3 is blocked by its sound file
    // alone, giving -4; an AVI of the same stem does not block an MP4.
    const Row rows[] = {
        {"free", {}, 100, "Recorder-12-14_030405.avi"},
        {"taken", {"Recorder-12-14_030405.avi"}, 100, "Recorder-12-14_030405-2.avi"},
        {"its sound companion taken", {"Recorder-12-14_030405.avi.wav"}, 100, "Recorder-12-14_030405-2.avi"},
        {"a dangling link", {"Recorder-12-14_030405.mp4@"}, 102, "Recorder-12-14_030405-2.mp4"},
        {"a folder", {"Recorder-12-14_030405.mp4/"}, 102, "Recorder-12-14_030405-2.mp4"},
        {"numbers taken too", {"Recorder-12-14_030405.avi", "Recorder-12-14_030405-2.avi", "Recorder-12-14_030405-3.avi.wav"},
         100, "Recorder-12-14_030405-4.avi"},
        {"another format's name", {"Recorder-12-14_030405.avi"}, 102, "Recorder-12-14_030405.mp4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempDir dir;
        for (std::string name : row.taken) {
            // The comparison counts 1 when the last character is a marker, so exactly that
            // character is dropped from the name.
            const std::string path = dir.File(name.substr(0, name.size() - (name.back() == '@' || name.back() == '/')));
            // The link points nowhere, so the name is taken although nothing exists behind it.
            if (name.back() == '@') ASSERT_EQ(::symlink("/nonexistent/target", path.c_str()), 0);
            else if (name.back() == '/') std::filesystem::create_directory(path);
            else testsupport::WriteFile(path, "the user's");
        }
        // A trailing slash is dropped so the expected path has one separator between folder and
        // name.
        std::string folder = dir.Path();
        if (folder.back() == '/') folder.pop_back();
        EXPECT_EQ(FreeOutputPath(folder, row.type, t), folder + "/" + row.expected);
    }
}

// Each description and pattern pair becomes "description (pattern)", pairs are joined by ";;" and
// the closing "||" ends the list.
TEST(OutputNames, FilterBecomesAQtNameFilter) {
    EXPECT_EQ(QtNameFilter("AVI - Audio Video Interleaved(*.avi)|*.avi||"),
              "AVI - Audio Video Interleaved(*.avi) (*.avi)");
    EXPECT_EQ(QtNameFilter("MPEG-1 Movie(*mpg)|*.mpg||"), "MPEG-1 Movie(*mpg) (*.mpg)");
    EXPECT_EQ(QtNameFilter("A|*.a|B|*.b||"), "A (*.a);;B (*.b)");
}

TEST(CopyBar, RangeCountsStartedBlocksOfTheLow32Bits) {
    // The range is the low 32 bits divided by 65536, rounded up, then kept to 16 bits: 0xFFFF0000
    // is exactly 65535 blocks, one byte more makes 65536, which wraps to 0, and 2^32+5 counts as 5
    // bytes, one block.
    const std::pair<std::uint64_t, int> rows[] = {
        {0, 0},
        {1, 1},
        {65535, 1},
        {65536, 1},
        {65537, 2},
        {10 * 65536 + 3, 11},
        {0xFFFF0000ull, 0xFFFF},
        {0xFFFF0001ull, 0},           // 65536 blocks do not fit the range field
        {(1ull << 32) + 5, 1},        // only the low 32 bits count
    };
    for (const auto& [size, range] : rows) EXPECT_EQ(CopyProgress::BarRange(size), range) << size;
}

}  // namespace
