#pragma once
// ReplayStore: the last seconds of a fragmented MP4 stream, kept for saving on demand. The stream's
// header (ftyp and an empty moov) comes once, then fragments (moof and mdat), each beginning with a
// key frame and covering a stretch of stream time. The store keeps the newest fragments that
// cover the last `keepMs`, and one more where the oldest kept one begins after that instant, so
// that a save is never shorter than asked while the buffer holds enough.
//
// Memory is held to a budget: beyond it the oldest fragments are moved to spill files in a folder
// of the owner's (segments of about `spillSegmentBytes`, each removed once none of its fragments is
// kept or being saved). A fragment that cannot be spilled (a full disk) stays in memory and the
// failure is counted; nothing kept is ever dropped for it.
//
// Thread contract: one thread adds (the writer's), any thread saves or asks what is held; every
// call takes the store's lock for as long as it touches the list, and a save writes outside it
// from a snapshot, so adding goes on while a save is written.
#include "platform/core/guarded.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace recording {

struct ReplayOptions {
    std::int64_t keepMs = 30000;
    std::size_t memoryBudget = std::size_t{256} << 20;
    std::string spillFolder;  // empty: nothing is spilled, the budget is not held
    std::size_t spillSegmentBytes = std::size_t{64} << 20;
};

// What the store holds.
struct ReplayHeld {
    std::int64_t fromMs = 0, toMs = 0;  // stream time covered; equal when empty
    std::size_t memoryBytes = 0, spilledBytes = 0;
    int spillFailures = 0;  // fragments kept in memory because their spill failed
};

// The stretch a save wrote.
struct ReplaySpan {
    std::int64_t fromMs = 0, toMs = 0;
    int fragments = 0;
};

class ReplayStore {
public:
    explicit ReplayStore(ReplayOptions options);
    ~ReplayStore();
    ReplayStore(const ReplayStore&) = delete;
    ReplayStore& operator=(const ReplayStore&) = delete;

    // The stream's header; a later one replaces it and forgets every fragment (a new stream).
    void SetHeader(std::vector<std::uint8_t> header);
    // A fragment beginning with a key frame, covering [fromMs, toMs) of the stream; ignored when it
    // does not follow the last one.
    void Add(std::vector<std::uint8_t> bytes, std::int64_t fromMs, std::int64_t toMs);
    ReplayHeld Held() const;

    // Writes the header and the fragments covering the last `ms` (0: all that is kept) to `out`,
    // which takes each piece in order and returns false to end the save. False when nothing is
    // kept, a spilled fragment cannot be read back, or `out` refused; `span` (may be null) gets
    // what was written.
    using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;
    bool WriteLast(std::int64_t ms, const Sink& out, ReplaySpan* span = nullptr) const;

private:
    struct SpillFile;
    struct Fragment {
        std::int64_t fromMs = 0, toMs = 0;
        std::size_t size = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // null when spilled
        std::shared_ptr<SpillFile> spill;                         // where a spilled one lies
        std::uint64_t offset = 0;
    };
    struct State {
        std::shared_ptr<const std::vector<std::uint8_t>> header;
        std::deque<Fragment> fragments;
        std::size_t memoryBytes = 0, spilledBytes = 0;
        int spillFailures = 0;
        std::shared_ptr<SpillFile> openSpill;  // the segment being appended to
        int spillNumber = 0;
    };

    void Trim(State& s) const;
    void Spill(State& s) const;

    const ReplayOptions options_;
    platform::Guarded<State> state_;
};

}  // namespace recording
