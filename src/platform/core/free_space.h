#pragma once
// Room left for an ordinary user on the file system holding a folder.
// Thread contract: any thread.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Bytes an unprivileged writer may still use in `folder`; nothing when it cannot be told (the
// folder is missing or unreadable).
std::optional<std::uint64_t> FreeBytes(const std::string& folder);

}  // namespace platform
