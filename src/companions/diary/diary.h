#pragma once
// The log writer (libDiary). One whole, time-stamped line per call, from any number of threads,
// into the log folder (platform::LogFolder(), created when missing), rotated by size. A log that
// cannot be written is dropped silently: logging never stops the recorder.

#include <string_view>

// The text is written whole, however long.
void WriteLogLine(std::string_view text);
// A null text writes nothing.
inline void WriteLogLine(const char* text) {
    if (text) WriteLogLine(std::string_view(text));
}
