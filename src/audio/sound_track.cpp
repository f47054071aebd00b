/*
 * Derives the file names of per-source tracks from a recording's sound file path, and finds such
 * files again. The stem of the path gets ".source-", a role and ".wav" added. Because of this,
 * SourceTracksOf, IsSourceTrackPath and SourceTracksBeside all agree on the same names.
 */
#include "audio/sound_track.h"

#include <sys/stat.h>

namespace audio {

namespace {

constexpr const char* kMarker = ".source-";

struct Role {
    const char* file;
    const char* name;
};
constexpr Role kMicrophone{"microphone", "Microphone"};
constexpr Role kComputer{"computer", "Computer sound"};
constexpr Role kProgram{"program", "Program"};

// The stem drops the extension only when the last dot follows the last slash. "/tmp/temp.wav"
// gives "/tmp/temp.source-program.wav". "/tmp/a.b/temp" keeps the whole path and gives
// "/tmp/a.b/temp.source-program.wav".
std::string PathFor(const std::string& wavPath, const char* role) {
    const std::size_t slash = wavPath.find_last_of('/');
    const std::size_t dot = wavPath.find_last_of('.');
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? wavPath
                                 : wavPath.substr(0, dot);
    return stem + kMarker + role + ".wav";
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<SoundTrack> SourceTracksOf(const platform::SoundSources& sources, const std::string& wavPath) {
    using Kind = platform::SoundSources::Kind;
    // Only a recording with exactly two separate tracks and a named sound file has tracks, the
    // microphone's first.
    if (platform::SeparateTrackCount(sources) != 2 || wavPath.empty()) return {};
    std::vector<SoundTrack> tracks = {{kMicrophone.name, PathFor(wavPath, kMicrophone.file)}};
    if (sources.kind == Kind::ProgramAndMicrophone)
        tracks.push_back({sources.program.name.empty() ? kProgram.name : sources.program.name,
                          PathFor(wavPath, kProgram.file)});
    else
        tracks.push_back({kComputer.name, PathFor(wavPath, kComputer.file)});
    return tracks;
}

bool IsSourceTrackPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // The search starts at the last slash, so a folder name holding ".source-" does not count.
    return path.find(kMarker, slash == std::string::npos ? 0 : slash) != std::string::npos;
}

std::vector<SoundTrack> SourceTracksBeside(const std::string& wavPath) {
    std::vector<SoundTrack> tracks;
    if (wavPath.empty()) return tracks;
    // Only regular files count. A program track is named "Program" here, since its own name is not
    // kept in the file name.
    for (const Role& role : {kMicrophone, kComputer, kProgram}) {
        const std::string path = PathFor(wavPath, role.file);
        if (Exists(path)) tracks.push_back({role.name, path});
    }
    return tracks;
}

}  // namespace audio
