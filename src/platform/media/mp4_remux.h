#pragma once
// Fragmented MP4 files the live writer leaves: how long they play, and a copy with one index.
// Thread contract: none of its own; any thread.
#include <string>

namespace platform::media {

// The length in seconds of the picture and sound `path` holds (a file never closed: up to its
// last complete fragment); 0 when it cannot be read.
double Mp4Seconds(const std::string& path);

// Copies the packets `from` holds (up to its last readable one) into `to`, an MP4 with its index
// in the moov box. `fromZero`: every track's time moved so that the earliest packet plays at zero
// (a stretch cut from a longer stream). False when `from` cannot be read or `to` not written.
bool WriteMp4WithIndex(const std::string& from, const std::string& to, bool fromZero = false);

}  // namespace platform::media
