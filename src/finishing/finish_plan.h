#pragma once
// The one plan that makes the output of a finished recording, whoever asks for it: the finish
// handler (which tells the user) and the session's end (which tells nobody). It decides the step
// (join, copy, conversion, or placing an MP4 encoded while recording) and, when a join fails,
// what is saved instead: video and sound side by side, the video alone when there is no sound
// file to keep, or nothing, the recording kept for the offer at the next start.
//
// No step truncates, replaces or removes a file the recorder did not make: every output is
// written under a name of its own beside the target and put in place whole; only a target the
// user confirmed in Save As (`replace`) is replaced, and a sound file put beside a video never
// replaces anything.
// Thread contract: plain functions, any thread; one recording's files are worked on by one
// thread at a time.
#include "audio/compressed_format.h"
#include "finishing/merge.h"
#include "recording/finished_recording.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace finishing {

enum class OutputStep {
    kJoin,          // AVI with sound: joined here
    kCopy,          // AVI without sound: copied
    kConvert,       // another format: the converter makes it
    kPlaceEncoded,  // an MP4 encoded while recording: put in place as it is
};
OutputStep StepFor(const recording::FinishedRecording& recording);

// A new file can be made beside `path`: one is made under a name of its own and removed.
// Nothing else is touched.
bool CanCreateBeside(const std::string& path);

// The temporary video into `path` (given an index when it has none).
bool CopyVideo(const recording::FinishedRecording& recording, const std::string& path, bool replace);

struct JoinOutcome {
    enum Kind {
        kJoined,      // `saved` holds the joined file
        kSideBySide,  // video and sound as two files: `saved` holds both
        kVideoAlone,  // the sound file could not be read, nor kept: `saved` holds the video
        kKept,        // the video could not be read: nothing saved, the recording kept
        kNotPlaced,   // the output could not be made at that place: nothing saved, the recording kept
        kStopped,     // `stop` cancelled the save: nothing saved, the recording kept
    };
    Kind kind = kKept;
    int mergeResult = kMergeJoined;
    // Joined, but the sound kept in its recorded format: the compressed one could not be used.
    bool recordedFormat = false;
    std::vector<std::string> saved;
};

// Joins the recording's video and sound into `path` with the sound compressed into `format`, and
// saves what it can when that fails. The temporary files go once what was made of them is in
// place; whatever is kept stays where it is. `stop` (may be empty) is asked during the save: true
// cancels it, and the recording is kept.
JoinOutcome JoinAndSave(const recording::FinishedRecording& recording, const std::string& path, bool replace,
                        const audio::CompressedSoundFormat& format, MergeApi* api,
                        const std::function<bool()>& stop = {});

// Removes the files of a recording's source tracks.
void DeleteSoundTracks(const std::vector<audio::SoundTrack>& tracks);

// Where a source's track goes beside a video saved at `path` with its sound apart:
// `path` + ".source-microphone.wav" and so on, after the name of its temporary file.
std::string TrackBeside(const std::string& path, const audio::SoundTrack& track);

// Video and sound as two files: the video at `path`, the sound at `path` + ".wav"; both or neither.
// Each source's track is copied beside them as well where it can be (TrackBeside); one that
// cannot is logged. The temporary files go once the video and the sound are in place.
bool SaveSideBySide(const recording::FinishedRecording& recording, const std::string& path, bool replace);

}  // namespace finishing
