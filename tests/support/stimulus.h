#pragma once
// A measurement of the recorder proves something only when its stimulus did what it should: a
// tone that underran or a flash drawn late is the stimulus's failure, not the recorder's. Timing
// tests therefore measure their stimulus by a reference that is not the recorder (the sound
// server's monitor recorded beside it, the flashing window's own record) and run once more when
// that reference shows the stimulus failed. Every retry is printed and appended to the file that
// RZ_RETRY_LOG names, so that the run's closing line counts it.
#include "support/monitor_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Prints and records a retry of the running test.
void NoteStimulusRetry(const std::string& why);

// Runs `attempt`, and once more when the result's `stimulus` failed; a stimulus that fails twice
// leaves the test inconclusive, which fails it.
template <typename Attempt>
auto RetryIfStimulusFailed(Attempt attempt) {
    auto result = attempt();
    if (!result.stimulus.failed) return result;
    NoteStimulusRetry(result.stimulus.why);
    result = attempt();
    if (result.stimulus.failed)
        ADD_FAILURE() << "inconclusive: the stimulus failed again (" << result.stimulus.why << ")";
    return result;
}

}  // namespace testsupport
