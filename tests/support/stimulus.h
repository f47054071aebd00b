#pragma once
// A measurement of the recorder proves something only when its stimulus did what it should: a
// tone that underran or a flash drawn late is the stimulus's failure, not the recorder's. Timing
// tests therefore measure their stimulus by a reference that is not the recorder (the sound
// server's monitor recorded beside it, the flashing window's own record) and run again when
// that reference shows the stimulus failed. Every retry is printed and appended to the file that
// RZ_RETRY_LOG names, so that the run's closing line counts it.
#include "support/monitor_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Prints and records a retry of the running test.
void NoteStimulusRetry(const std::string& why);

// Runs `attempt`, and again while the result's `stimulus` failed, up to three runs in all (a
// machine busy with other work starves the stimulus's processes as much as the recorder's); a
// stimulus that fails every time leaves the test inconclusive, which fails it.
template <typename Attempt>
auto RetryIfStimulusFailed(Attempt attempt) {
    constexpr int kRuns = 3;
    auto result = attempt();
    for (int run = 1; run < kRuns && result.stimulus.failed; ++run) {
        NoteStimulusRetry(result.stimulus.why);
        result = attempt();
    }
    if (result.stimulus.failed)
        ADD_FAILURE() << "inconclusive: the stimulus failed " << kRuns << " times (last: " << result.stimulus.why
                      << ")";
    return result;
}

}  // namespace testsupport
