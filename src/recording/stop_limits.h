#pragma once
// What stops a recording by itself: a length of recorded time (paused time left out) and a floor
// of free space in the folders the recording writes to (the temporary folder, and the output
// folder when recordings are saved automatically).
// Thread contract: StopLimits is filled by the user-interface thread before the recording thread
// starts and read-only afterwards; a LimitWatch belongs to the recording thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace recording {

// Why a recording stopped by itself (RecordJob::StoppedBy, the wParam of WM_USER_LIMITSTOP).
enum LimitStop : std::int32_t {
    kLimitNone = 0,
    kLimitTime = 1,       // the time set ran out
    kLimitFreeSpace = 2,  // free space fell below the floor
};

// Bytes free in a folder; nothing when it cannot be told.
using FreeSpaceFn = std::function<std::optional<std::uint64_t>(const std::string& folder)>;

constexpr std::uint64_t kMegabyte = 1024 * 1024;

struct StopLimits {
    std::uint32_t stopAfterMs = 0;  // 0: no time limit
    std::uint64_t floorBytes = 0;   // 0: no floor
    std::vector<std::string> folders;
    FreeSpaceFn freeBytes;  // null: the file system's own count
};

// A watched folder with less than `floorBytes` free, and how much it has; nothing when all have
// enough (or none can be told).
struct LowFolder {
    std::string folder;
    std::uint64_t freeBytes = 0;
};
std::optional<LowFolder> FolderBelow(const StopLimits& limits, std::uint64_t floorBytes);

// Asked once per frame by the recording thread.
class LimitWatch {
public:
    explicit LimitWatch(const StopLimits& limits) : limits_(limits) {}
    // `recordedMs`: recording time so far (pauses left out); `now`: the clock, which spaces the
    // free-space readings kSpaceCheckMs apart.
    LimitStop Check(std::uint32_t recordedMs, std::uint32_t now);
    // The folder that fell below the floor.
    const std::string& Folder() const { return folder_; }

    static constexpr std::uint32_t kSpaceCheckMs = 500;

private:
    const StopLimits& limits_;
    bool checked_ = false;
    std::uint32_t lastCheck_ = 0;
    std::string folder_;
};

// Seconds as "h:mm:ss".
std::string FormatDuration(std::int32_t seconds);
// "h:mm:ss", "m:ss" or plain seconds, blanks around allowed; false for anything else, for a
// field out of range (minutes or seconds after the first field above 59) or for a total of 0.
bool ParseDuration(const std::string& text, std::int32_t* seconds);

}  // namespace recording
