#pragma once
// The sound a stimulus really played, recorded from the sound server beside the recorder, and
// what a steady tone in it shows.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// What a stimulus's reference says of it.
struct StimulusVerdict {
    bool failed = false;
    std::string why;  // what the reference showed
};

// The sound server's monitor of an output (by default the default output's) recorded from
// construction until Stop, mono at 44.1 kHz: what the stimulus really played. `latencyMs` is what
// the reader asks of the server: a monitor's latency is its sink's, so a test that needs the sink
// to render far ahead asks for as much (the server keeps what the reader has not yet taken, so a
// reader starved for a while loses nothing).
class MonitorReference {
public:
    static constexpr int kRate = 44100;
    explicit MonitorReference(const std::string& folder, const std::string& device = "@DEFAULT_MONITOR@",
                              int latencyMs = 200);
    ~MonitorReference();
    MonitorReference(const MonitorReference&) = delete;
    MonitorReference& operator=(const MonitorReference&) = delete;

    // Ends the recording, once what was played until now has reached it, and returns it scaled
    // to [-1, 1]; empty when nothing was recorded.
    std::vector<double> Stop();
    // CLOCK_MONOTONIC, microseconds, when the recording was started.
    std::int64_t StartedUs() const { return startedUs_; }

private:
    std::string path_;
    pid_t pid_ = -1;
    int latencyMs_;
    std::int64_t startedUs_ = 0;
};

// Where a steady sine of `hz` in `samples` (at `rate`) drops out after it has begun and before
// its last 100 ms: 10 ms whose level falls below 0.6 of the median's, or a phase step over
// `maxPhaseStep` radians between windows of 40 periods (a lossy codec's sound needs more room
// than the server's). Empty when the tone is whole; "no tone" when it never begins. `begins`
// (may be null): the second at which it began.
std::string ToneDropout(const std::vector<double>& samples, int rate, double hz, double maxPhaseStep = 0.05,
                        double* begins = nullptr);

}  // namespace testsupport
