/*
 * Checks that the diary's log writer keeps every line whole and stamps it with the date and a time
 * to the millisecond. The first test has four threads write 200 lines each at once; the second
 * writes one line longer than 5000 characters. Each test reads back every file in the program
 * folder's Diary folder, because other tests share the log and lines may have been rotated into
 * older files. Each test finds its own lines by a marker that holds the process id.
 */
#include "companions/diary/diary.h"
#include "platform/core/paths.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

TEST(Diary, LinesFromManyThreadsArriveWholeAndTimeStampedInTheProgramFolder) {
    // The process id keeps this run's lines apart from lines that other runs left in the same log.
    const std::string marker = "diary-test-" + std::to_string(::getpid());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::string line = marker + " thread " + std::to_string(t) + " line " +
                                   std::to_string(i) + " " + std::string(100, 'a' + t);
                WriteLogLine(line);
            }
        });
    for (auto& th : threads) th.join();
    WriteLogLine(nullptr);  // ignored

    // Other tests share this log; the lines may have been rotated into older files.
    std::string log;
    for (const auto& file : std::filesystem::directory_iterator(platform::GetProgramFolder() + "Diary"))
        log += testsupport::ReadFile(file.path().string());
    std::istringstream lines(log);
    std::regex whole("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} " + marker +
                     " thread (\\d) line \\d+ ([a-d])\\2{99}$");
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(marker) == std::string::npos) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        // For example, thread 2 must have written 'c'.
        EXPECT_EQ(m[2].str()[0], 'a' + std::stoi(m[1].str()));
        ++count;
    }
    // Four threads times 200 lines makes 800, so a lost line or a doubled line changes the count.
    EXPECT_EQ(count, 800);
}

// A line is never cut, however long (a path deep in folders runs past any fixed buffer).
TEST(Diary, ALongLineArrivesWhole) {
    const std::string marker = "diary-long-" + std::to_string(::getpid());
    std::string path = "/tmp";
    while (path.size() < 5000) path += "/folder-" + std::to_string(path.size());
    WriteLogLine(marker + " " + path);
    std::string log;
    for (const auto& file : std::filesystem::directory_iterator(platform::GetProgramFolder() + "Diary"))
        log += testsupport::ReadFile(file.path().string());
    // The newline must come right after the full path, which shows the line was not cut short.
    EXPECT_NE(log.find(marker + " " + path + "\n"), std::string::npos);
}

}  // namespace
