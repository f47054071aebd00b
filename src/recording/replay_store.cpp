/*
 * Keeps a fragmented MP4 stream's header and its newest fragments under one lock. Add appends a
 * fragment that follows the last one, Trim drops those no longer needed to cover keepMs, and Spill
 * moves the oldest in-memory fragments into segment files until memory is within budget. WriteLast
 * copies the header and the chosen fragments under the lock, then writes them outside it, reading
 * spilled ones back by offset. Each segment is shared by the fragments in it and by the
 * open-segment pointer, so its file goes once none of them, a save's copy included, still holds
 * it.
 */
#include "recording/replay_store.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace recording {

// One spill segment: a file of the store's own, appended to by the adding thread and read back by
// saves; removed when the last fragment in it is let go.
struct ReplayStore::SpillFile {
    std::string path;
    int fd = -1;
    std::uint64_t size = 0;  // bytes appended; only the adding thread (under the lock) changes it

    // Runs when the last fragment, save copy or open-segment pointer sharing this segment lets it
    // go.
    ~SpillFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }

    // Writes at the current end with pwrite, retrying on EINTR and going on after short writes;
    // size moves only once every byte is written, so a failed append leaves it at the old end.
    bool Append(const std::uint8_t* data, std::size_t count) {
        std::uint64_t at = size;
        while (count > 0) {
            const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            count -= static_cast<std::size_t>(n);
            at += static_cast<std::uint64_t>(n);
        }
        size = at;
        return true;
    }

    // Reads exactly count bytes; a zero return (past the end) or an error gives false.
    bool Read(std::uint64_t offset, std::uint8_t* data, std::size_t count) const {
        while (count > 0) {
            const ssize_t n = ::pread(fd, data, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            count -= static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
        }
        return true;
    }
};

ReplayStore::ReplayStore(ReplayOptions options) : options_(std::move(options)) {}

ReplayStore::~ReplayStore() = default;

void ReplayStore::SetHeader(std::vector<std::uint8_t> header) {
    auto s = state_.Lock();
    // A new header means a new stream: the fragments and counts are reset, and dropping openSpill
    // makes the next spill open a new segment.
    s->header = std::make_shared<const std::vector<std::uint8_t>>(std::move(header));
    s->fragments.clear();
    s->memoryBytes = s->spilledBytes = 0;
    s->openSpill.reset();
}

void ReplayStore::Add(std::vector<std::uint8_t> bytes, std::int64_t fromMs, std::int64_t toMs) {
    auto s = state_.Lock();
    // A fragment is ignored when it ends before it begins or begins before the last one ends;
    // after one ending at 5000, one from 4900 is dropped.
    if (toMs < fromMs || (!s->fragments.empty() && fromMs < s->fragments.back().toMs)) return;
    Fragment f;
    f.fromMs = fromMs;
    f.toMs = toMs;
    f.size = bytes.size();
    f.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    s->memoryBytes += f.size;
    s->fragments.push_back(std::move(f));
    Trim(*s);
    Spill(*s);
}

void ReplayStore::Trim(State& s) const {
    // With keepMs 30000 and the newest ending at 40000, cut is 10000; for fragments starting at 0,
    // 8000 and 12000, the first goes (8000 <= 10000), then 12000 > 10000 stops, keeping 8000 to
    // 40000.
    const std::int64_t cut = s.fragments.back().toMs - options_.keepMs;
    // The second fragment alone reaches back to the cut: the first is no longer needed.
    while (s.fragments.size() >= 2 && s.fragments[1].fromMs <= cut) {
        const Fragment& old = s.fragments.front();
        (old.bytes ? s.memoryBytes : s.spilledBytes) -= old.size;
        s.fragments.pop_front();
    }
}

void ReplayStore::Spill(State& s) const {
    if (options_.spillFolder.empty()) return;
    for (Fragment& f : s.fragments) {
        // Goes from the oldest and stops once memory is within budget, so only the oldest
        // in-memory fragments move.
        if (s.memoryBytes <= options_.memoryBudget) return;
        if (!f.bytes) continue;
        // A new segment opens when none is open or the open one has reached spillSegmentBytes, so
        // a segment can exceed that by one fragment.
        if (!s.openSpill || s.openSpill->size >= options_.spillSegmentBytes) {
            auto file = std::make_shared<SpillFile>();
            const std::string path = options_.spillFolder + "/replay-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(++s.spillNumber) + ".fragments";
            // O_EXCL refuses an existing file of that name instead of writing into it.
            file->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (file->fd < 0) {
                // The fragment stays in memory and the failure is counted; the next Add tries
                // again.
                ++s.spillFailures;
                return;
            }
            file->path = path;
            s.openSpill = std::move(file);
        }
        const std::uint64_t offset = s.openSpill->size;
        if (!s.openSpill->Append(f.bytes->data(), f.size)) {
            // What was appended in part is never read; the next fragment starts a new segment.
            s.openSpill.reset();
            ++s.spillFailures;
            return;
        }
        f.spill = s.openSpill;
        f.offset = offset;
        f.bytes.reset();
        s.memoryBytes -= f.size;
        s.spilledBytes += f.size;
    }
}

ReplayHeld ReplayStore::Held() const {
    auto s = state_.Lock();
    ReplayHeld held;
    if (!s->fragments.empty()) {
        held.fromMs = s->fragments.front().fromMs;
        held.toMs = s->fragments.back().toMs;
    }
    held.memoryBytes = s->memoryBytes;
    held.spilledBytes = s->spilledBytes;
    held.spillFailures = s->spillFailures;
    return held;
}

bool ReplayStore::WriteLast(std::int64_t ms, const Sink& out, ReplaySpan* span) const {
    std::shared_ptr<const std::vector<std::uint8_t>> header;
    std::vector<Fragment> chosen;
    {
        auto s = state_.Lock();
        if (!s->header || s->fragments.empty()) return false;
        header = s->header;
        std::size_t first = 0;
        // Picks the last fragment starting at or before the cut; with fragments from 0, 2000 and
        // 4000 ending at 6000 and ms 3000, the cut is 3000 and the save starts at 2000. If none
        // starts that early, everything kept is written.
        if (ms > 0) {
            const std::int64_t cut = s->fragments.back().toMs - ms;
            for (std::size_t i = 0; i < s->fragments.size(); ++i)
                if (s->fragments[i].fromMs <= cut) first = i;
        }
        // The copies share the bytes and segments, so they stay readable after the lock is
        // released, even if Trim drops them meanwhile.
        chosen.assign(s->fragments.begin() + static_cast<std::ptrdiff_t>(first), s->fragments.end());
    }
    if (!out(header->data(), header->size())) return false;
    std::vector<std::uint8_t> buffer;
    for (const Fragment& f : chosen) {
        if (f.bytes) {
            if (!out(f.bytes->data(), f.size)) return false;
            continue;
        }
        buffer.resize(f.size);
        if (!f.spill->Read(f.offset, buffer.data(), f.size) || !out(buffer.data(), f.size)) return false;
    }
    // chosen is never empty here, since an empty list returned false above.
    if (span) *span = {chosen.front().fromMs, chosen.back().toMs, static_cast<int>(chosen.size())};
    return true;
}

}  // namespace recording
