/*
 * Replays scripted converter runs in place of real processes. Start records each argv and whether
 * every start asked for its own process group, then takes the front scripted run: a run marked to
 * fail, or an empty queue, returns null with an error, and otherwise the run becomes a Child. A
 * Child hands out its chunks through Read, one per call; a stepwise run first waits on the shared
 * mutex and condition variable until Release has added a release. Terminate stores its wait in the
 * slot Start made for that child. One mutex guards all launcher state, so tests may query it while
 * a run is in progress.
 */
#include "fake_converter.h"

#include "support/test_support.h"

#include <cstring>

namespace finishtest {

// A Child keeps a reference to its launcher, so the FakeConverter must outlive every child it
// started.
class FakeConverter::Child : public platform::ChildProcess {
public:
    Child(FakeConverter& owner, ScriptedRun run, std::size_t index, std::string output)
        : owner_(owner), run_(std::move(run)), index_(index), output_(std::move(output)) {
        if (run_.writesOutput) testsupport::WriteFile(output_, "partial");
    }
    int Id() const override { return 0; }
    // A stepwise run uses one release per call, including the last call that returns 0, so a run
    // of n chunks needs n+1 releases to end: for chunks {"a","b"} the releases give "a", then "b",
    // then the end.
    std::size_t Read(char* buffer, std::size_t size) override {
        if (run_.stepwise) {
            std::unique_lock lock(owner_.mutex_);
            owner_.released_.wait(lock, [this] { return owner_.releases_ > 0; });
            --owner_.releases_;
        }
        if (next_ == run_.chunks.size()) {
            ended_ = true;
            return 0;
        }
        const std::string& chunk = run_.chunks[next_++];
        const std::size_t n = std::min(size, chunk.size());
        std::memcpy(buffer, chunk.data(), n);
        return n;
    }
    platform::ExitStatus Terminate(std::chrono::milliseconds waitFirst) override {
        {
            std::lock_guard lock(owner_.mutex_);
            // index_ is the slot Start pushed as -1; it now holds the wait in milliseconds.
            owner_.waits_[index_] = static_cast<long>(waitFirst.count());
        }
        // Only a run read to its end replaces "partial" with "converted"; a run terminated early
        // leaves "partial".
        if (ended_ && run_.writesOutput) testsupport::WriteFile(output_, "converted");
        // A run not read to its end gets the fixed status {false, -1, 15} instead of its scripted
        // one.
        return ended_ ? run_.status : platform::ExitStatus{false, -1, 15};
    }

private:
    FakeConverter& owner_;
    ScriptedRun run_;
    std::size_t index_;
    std::string output_;
    std::size_t next_ = 0;
    bool ended_ = false;
};

void FakeConverter::Script(ScriptedRun run) {
    std::lock_guard lock(mutex_);
    runs_.push_back(std::move(run));
}

// The count is raised under the lock, so a release given before Read starts waiting is kept rather
// than lost.
void FakeConverter::Release() {
    {
        std::lock_guard lock(mutex_);
        ++releases_;
    }
    released_.notify_all();
}

std::unique_ptr<platform::ChildProcess> FakeConverter::Start(const std::vector<std::string>& argv,
                                                             const platform::StartOptions& options,
                                                             std::string* error) {
    std::lock_guard lock(mutex_);
    starts_.push_back(argv);
    // Once any start lacks ownProcessGroup this stays false.
    allOwnGroups_ = allOwnGroups_ && options.ownProcessGroup;
    // A failing run is used up, so the next start takes the following run; an empty queue fails
    // without changing anything.
    if (runs_.empty() || runs_.front().failsToStart) {
        if (!runs_.empty()) runs_.pop_front();
        if (error) *error = "no such program";
        return nullptr;
    }
    // The slot is pushed before the child is built, so its index is size()-1.
    waits_.push_back(-1);
    auto child = std::make_unique<Child>(*this, std::move(runs_.front()), waits_.size() - 1,
                                         argv.empty() ? std::string() : argv.back());
    runs_.pop_front();
    return child;
}

std::vector<std::vector<std::string>> FakeConverter::Starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::vector<long> FakeConverter::TerminateWaits() const {
    std::lock_guard lock(mutex_);
    return waits_;
}

bool FakeConverter::AllOwnGroups() const {
    std::lock_guard lock(mutex_);
    return allOwnGroups_;
}

}  // namespace finishtest
