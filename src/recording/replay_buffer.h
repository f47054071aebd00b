#pragma once
// ReplayBuffer: what a replay recording keeps (its ReplayStore) and the way to end the fragment
// its writer is filling, shared by the recording's sink, which feeds it, and whoever saves.
// Thread contract: the sink's thread attaches and detaches the cut; any thread cuts, saves from
// the store or asks what it holds. A cut runs outside the lock (it waits for the writer).
#include "platform/core/guarded.h"
#include "recording/replay_store.h"

#include <functional>
#include <memory>

namespace recording {

class ReplayBuffer {
public:
    explicit ReplayBuffer(ReplayOptions options) : store_(std::move(options)) {}

    ReplayStore& Store() { return store_; }
    const ReplayStore& Store() const { return store_; }

    // How the running writer is cut (CutFn(timeoutMs), true once done); null: none runs.
    using CutFn = std::function<bool(int timeoutMs)>;
    void Attach(CutFn cut) { *cut_.Lock() = std::make_shared<CutFn>(std::move(cut)); }
    void Detach() { cut_.Lock()->reset(); }
    bool Running() const { return *cut_.Lock() != nullptr; }

    // Has what the writer recorded up to now reach the store; false when no writer runs or it
    // did not answer in `timeoutMs` (the store then ends a fragment earlier).
    bool Cut(int timeoutMs) {
        const std::shared_ptr<CutFn> cut = cut_.Copy();
        return cut && (*cut)(timeoutMs);
    }

private:
    ReplayStore store_;
    platform::Guarded<std::shared_ptr<CutFn>> cut_;
};

}  // namespace recording
