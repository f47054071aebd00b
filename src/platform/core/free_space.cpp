/*
 * Multiplies statvfs's blocks available to unprivileged users by the fragment size; an empty or
 * unreadable folder gives nothing.
 */
#include "platform/core/free_space.h"

#include <sys/statvfs.h>

namespace platform {

std::optional<std::uint64_t> FreeBytes(const std::string& folder) {
    struct statvfs fs {};
    if (folder.empty() || ::statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

}  // namespace platform
