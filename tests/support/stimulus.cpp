/*
 * Reports a stimulus retry of the running gtest test. It prints "suite.name" and the reason, then
 * flushes so the line appears at once. When RZ_RETRY_LOG is set and non-empty, it also appends a
 * tab-separated line to the file that variable names.
 */
#include "support/stimulus.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace testsupport {

void NoteStimulusRetry(const std::string& why) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "?";
    std::printf("stimulus failed, running once more: %s: %s\n", name.c_str(), why.c_str());
    std::fflush(stdout);
    if (const char* log = std::getenv("RZ_RETRY_LOG"); log && *log) {
        std::ofstream out(log, std::ios::app);
        out << name << '\t' << why << '\n';
    }
}

}  // namespace testsupport
