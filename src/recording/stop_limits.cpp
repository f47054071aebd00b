/*
 * Decides when a recording stops by itself, and converts durations to and from "h:mm:ss" text.
 * LimitWatch::Check tests the time limit on every call, but tests free space, through FolderBelow,
 * at most once every kSpaceCheckMs.
 */
#include "recording/stop_limits.h"

#include "platform/core/free_space.h"

#include <cctype>
#include <cstdio>

namespace recording {

// Folders are tried in order. A folder whose free space cannot be told is skipped, and the first
// one below the floor is returned.
std::optional<LowFolder> FolderBelow(const StopLimits& limits, std::uint64_t floorBytes) {
    if (floorBytes == 0) return std::nullopt;
    for (const std::string& folder : limits.folders) {
        const std::optional<std::uint64_t> free =
            limits.freeBytes ? limits.freeBytes(folder) : platform::FreeBytes(folder);
        if (free && *free < floorBytes) return LowFolder{folder, *free};
    }
    return std::nullopt;
}

LimitStop LimitWatch::Check(std::uint32_t recordedMs, std::uint32_t now) {
    if (limits_.stopAfterMs != 0 && recordedMs >= limits_.stopAfterMs) return kLimitTime;
    // Unsigned subtraction still measures the gap across a wrap of the clock, and the first call
    // always reads. After a reading at 1000, a call at 1499 skips and one at 1500 reads.
    if (limits_.floorBytes == 0 || (checked_ && now - lastCheck_ < kSpaceCheckMs)) return kLimitNone;
    checked_ = true;
    lastCheck_ = now;
    if (std::optional<LowFolder> low = FolderBelow(limits_, limits_.floorBytes)) {
        folder_ = low->folder;
        return kLimitFreeSpace;
    }
    return kLimitNone;
}

std::string FormatDuration(std::int32_t seconds) {
    // Negative input prints 0:00:00. Hours do not wrap, so 90061 gives "25:01:01".
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

bool ParseDuration(const std::string& text, std::int32_t* seconds) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    long long fields[3] = {0, 0, 0};
    int count = 0;
    bool digits = false;
    // Digits build the current field. A colon opens the next field only after digits and at most
    // twice, so "1:30" leaves fields 1 and 30, which add up to 90 s below.
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (count == 0) count = 1;
            fields[count - 1] = fields[count - 1] * 10 + (c - '0');
            // The cap keeps each field, and so the total, far from overflow.
            if (fields[count - 1] > 1000000) return false;
            digits = true;
        } else if (c == ':' && digits && count < 3) {
            ++count;
            digits = false;
        } else {
            return false;
        }
    }
    if (count == 0 || !digits) return false;
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && fields[i] > 59) return false;
        total = total * 60 + fields[i];
    }
    // Allows from 1 s up to 8,640,000 s, which is 100 days.
    if (total <= 0 || total > 24LL * 3600 * 100) return false;
    *seconds = static_cast<std::int32_t>(total);
    return true;
}

}  // namespace recording
