// A second exit signal removes the files marked unfinished before it ends the process, also when
// it comes while a file is being created (its place reserved, its name not yet known).
#include "platform/core/exit_signals.h"
#include "support/test_support.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

void Create(const std::string& path) {
    // O_EXCL makes the create fail if the file already exists; the descriptor is closed at once,
    // because only the file's existence is checked.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) ::close(fd);
}

// The three moments at which two SIGTERMs are raised, relative to reserving a place and marking it
// with a file.
enum class SecondSignal { kWhileReserved, kWhileMarked, kWhileReservedThenGivenBack };

// Runs the steps in a child process; its exit status (-1 when it did not exit).
int RunChild(SecondSignal when, const std::string& unfinished, const std::string& other,
             const std::string& aliveAfterSignal) {
    // The signals are raised in a child, so the process they end is not the test runner.
    const pid_t child = ::fork();
    if (child == 0) {
        // An empty callback, so whatever the signals do comes from the watcher itself.
        platform::ExitSignals watcher([](int) {});
        const int place = platform::ReserveUnfinished();
        if (when == SecondSignal::kWhileReserved || when == SecondSignal::kWhileReservedThenGivenBack) {
            ::raise(SIGTERM);
            ::raise(SIGTERM);
            // alive is created only if the process is still running after both signals, which
            // shows that the exit waits while a place is only reserved.
            Create(aliveAfterSignal);
        }
        if (when == SecondSignal::kWhileReservedThenGivenBack) {
            Create(other);  // never marked
            // Handing back a place that was never marked lets the pending exit go ahead, so the
            // row expects 128 + SIGTERM rather than the _exit(0) below.
            platform::UnmarkUnfinished(place);
            ::_exit(0);
        }
        Create(unfinished);
        // In the kWhileReserved case the pending exit is expected to happen here, once the name is
        // known, removing the file just made.
        platform::MarkUnfinished(place, unfinished);
        if (when == SecondSignal::kWhileMarked) {
            ::raise(SIGTERM);
            ::raise(SIGTERM);
        }
        ::_exit(0);
    }
    int status = 0;
    // Anything other than a normal exit, including death by a signal, gives -1.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(ExitSignals, ASecondSignalRemovesTheUnfinishedFileAndEndsTheProcess) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer holds a signal's handler back to a point of its own choosing, "
                    "so the child ends before its handler runs";
#endif
    struct Row {
        SecondSignal when;
        bool unfinishedMade;
        bool otherKept;
        const char* what;
    };
    const Row rows[] = {
        {SecondSignal::kWhileReserved, true, false, "a signal before the created file is marked waits for the mark"},
        {SecondSignal::kWhileMarked, true, false, "a signal after the mark ends at once"},
        {SecondSignal::kWhileReservedThenGivenBack, false, true, "a place given back ends it, touching nothing else"},
    };
    for (const Row& row : rows) {
        testsupport::TempDir dir;
        const std::string unfinished = dir.File("unfinished"), other = dir.File("other"),
                          alive = dir.File("alive");
        // Every row expects exit status 128 + SIGTERM, so the process must have exited by itself
        // rather than been killed by the signal.
        EXPECT_EQ(RunChild(row.when, unfinished, other, alive), 128 + SIGTERM) << row.what;
        EXPECT_FALSE(Exists(unfinished)) << row.what;
        EXPECT_EQ(Exists(other), row.otherKept) << row.what;
        // alive is only made in the two reserved cases, so it is not checked for kWhileMarked.
        if (row.when != SecondSignal::kWhileMarked) {
            EXPECT_TRUE(Exists(alive)) << row.what;
        }
    }
}

}  // namespace
