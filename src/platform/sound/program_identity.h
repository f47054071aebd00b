#pragma once
// Which playback streams belong to a chosen program. A program is known by its application name
// and its binary, as the sound server tells them of each playback stream; a stream's own title
// (media name) changes as the program goes and plays no part. Every running copy of the program
// is the program.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProgramIdentity {
    std::string name;    // application.name
    std::string binary;  // application.process.binary; empty when the server did not tell it
    bool Empty() const { return name.empty(); }
};

// What the sound server tells of one playback stream.
struct PlaybackStream {
    std::uint32_t index = 0;
    ProgramIdentity program;
    std::string mediaName;
    std::string iconName;  // application.icon_name, empty when the program gives none
    std::uint32_t sink = 0;
};

// True when `stream` is one of the chosen program's: the same name, and the same binary unless
// either side does not know it.
bool BelongsTo(const ProgramIdentity& chosen, const ProgramIdentity& stream);

// A program playing now, for the Audio page's list.
struct SoundProgram {
    ProgramIdentity identity;
    std::string iconName;
};

// The programs of `streams`, each once, in the order of their first stream; streams without an
// application name are left out.
std::vector<SoundProgram> ProgramsOf(const std::vector<PlaybackStream>& streams);

}  // namespace platform
