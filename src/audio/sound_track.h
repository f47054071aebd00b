#pragma once
// A source's own sound kept on a track of its own beside the mix: the names the tracks are given
// and the WAVE files that hold them beside the recording's sound file ("temp.wav" gives
// "temp.source-microphone.wav" and "temp.source-computer.wav" or "temp.source-program.wav").
#include "platform/sound/wave_in.h"

#include <string>
#include <vector>

namespace audio {

struct SoundTrack {
    std::string name;  // "Microphone", "Computer sound", or the program's name
    std::string path;  // its WAVE file
};

// The tracks a recording from `sources` keeps beside its mix, in the device's order (the
// microphone, then the computer's sound or the program), with their files beside `wavPath`;
// none without separate tracks or with one source.
std::vector<SoundTrack> SourceTracksOf(const platform::SoundSources& sources, const std::string& wavPath);

// True for the name of a source track's file (not a recording's sound file).
bool IsSourceTrackPath(const std::string& path);

// The source tracks' files that exist beside `wavPath` (a recording left by an earlier run),
// named by their source (a program by "Program").
std::vector<SoundTrack> SourceTracksBeside(const std::string& wavPath);

}  // namespace audio
