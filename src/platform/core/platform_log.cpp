/*
 * Keeps the log receiver in an atomic function pointer, so any thread can set it or write through
 * it without a lock.
 */
#include "platform/core/platform_log.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<PlatformLogFunction> receiver{nullptr};
}  // namespace

void SetPlatformLog(PlatformLogFunction log) { receiver.store(log); }

void LogPlatformLine(const std::string& line) {
    // One load, then the call, so a receiver set meanwhile cannot leave a null call.
    if (PlatformLogFunction log = receiver.load()) log(line);
}

}  // namespace platform
