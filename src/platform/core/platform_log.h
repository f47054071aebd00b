#pragma once
// The log of the platform layer: lines its modules write (the X connections, the screen cast,
// the hot keys) go to the receiver the program gives once at its start.
// Thread contract: any thread; the receiver is called on the thread that writes the line.
#include <string>
#include <string_view>

namespace platform {

using PlatformLogFunction = void (*)(std::string_view line);

// Makes `log` the receiver (null: lines are dropped).
void SetPlatformLog(PlatformLogFunction log);
// One line to the receiver (nothing before one is set).
void LogPlatformLine(const std::string& line);

}  // namespace platform
