/*
 * Matches playback streams to a chosen program by name and binary, and folds a list of streams
 * into the distinct programs playing, keeping the first icon any of a program's streams gives.
 */
#include "platform/sound/program_identity.h"

#include <algorithm>

namespace platform {

bool BelongsTo(const ProgramIdentity& chosen, const ProgramIdentity& stream) {
    if (chosen.name.empty() || chosen.name != stream.name) return false;
    // An unknown binary on either side matches any binary, so streams whose binary the server did
    // not report still count.
    return chosen.binary.empty() || stream.binary.empty() || chosen.binary == stream.binary;
}

std::vector<SoundProgram> ProgramsOf(const std::vector<PlaybackStream>& streams) {
    std::vector<SoundProgram> programs;
    for (const PlaybackStream& stream : streams) {
        if (stream.program.Empty()) continue;
        auto same = [&](const SoundProgram& p) {
            // Here an empty binary is a program distinct from the same name with a binary, unlike
            // in BelongsTo.
            return p.identity.name == stream.program.name && p.identity.binary == stream.program.binary;
        };
        auto known = std::find_if(programs.begin(), programs.end(), same);
        if (known == programs.end())
            programs.push_back({stream.program, stream.iconName});
        else if (known->iconName.empty())
            known->iconName = stream.iconName;
    }
    return programs;
}

}  // namespace platform
