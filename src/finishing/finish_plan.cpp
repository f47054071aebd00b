/*
 * Decides how a finished recording reaches its output and carries out the copy and join paths.
 * StepFor picks placing an encoded file, converting, joining or copying. JoinAndSave tries the
 * joined file first; when the join cannot use the sound, it falls back to the video with its sound
 * files beside it, or to the video alone. Every path writes through WriteFileBeside or
 * CopyFileWithProgress, and the recording's temporary files are deleted only after a save
 * succeeds.
 */
#include "finishing/finish_plan.h"
#include "platform/core/exit_signals.h"

#include "companions/diary/diary.h"
#include "finishing/file_copy.h"
#include "platform/media/avi_repair.h"
#include "settings/record_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace finishing {

namespace {

// A sound file worth keeping beside the video.
bool HasSound(const recording::FinishedRecording& rec) {
    // A missing, non-regular or empty sound file counts as no sound, so the fallback then saves
    // the video alone.
    struct stat st {};
    return !rec.tempWavPath.empty() && ::stat(rec.tempWavPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size > 0;
}

void DeleteTemporaryFiles(const recording::FinishedRecording& rec) {
    DeleteFileQuietly(rec.tempAviPath);
    DeleteFileQuietly(rec.tempWavPath);
    DeleteSoundTracks(rec.SoundTracks);
}

}  // namespace

void DeleteSoundTracks(const std::vector<audio::SoundTrack>& tracks) {
    for (const audio::SoundTrack& track : tracks) DeleteFileQuietly(track.path);
}

// Encoded-while-recording is tested first, so such a recording is placed even when its type is a
// converted one.
OutputStep StepFor(const recording::FinishedRecording& rec) {
    if (recording::IsEncodedWhileRecording(rec)) return OutputStep::kPlaceEncoded;
    // Types from FLV to SWF go to the converter; the rest join only when sound was recorded.
    if (rec.VideoType >= settings::kVideoFlv && rec.VideoType <= settings::kVideoSwf) return OutputStep::kConvert;
    return rec.RecordAudio ? OutputStep::kJoin : OutputStep::kCopy;
}

bool CanCreateBeside(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // Worked: "/v/out.avi" probes "/v/.probe-XXXXXX", where mkostemp replaces the six X's.
    std::string probe = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".probe-XXXXXX";
    const int place = platform::ReserveUnfinished();
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        platform::UnmarkUnfinished(place);
        return false;
    }
    platform::MarkUnfinished(place, probe);
    const bool closed = ::close(fd) == 0;
    const bool removed = ::unlink(probe.c_str()) == 0;
    platform::UnmarkUnfinished(place);
    // True only when the probe could be made, closed and removed, so a folder that accepts files
    // but refuses their removal is reported as unusable.
    return removed && closed;
}

bool CopyVideo(const recording::FinishedRecording& rec, const std::string& path, bool replace) {
    // An AVI without an index is rewritten with one instead of being copied.
    if (!rec.IndexMissing) return CopyFileWithProgress(rec.tempAviPath, path, /*failIfExists=*/!replace);
    return WriteFileBeside(path, /*failIfExists=*/!replace, [&rec](const std::string& temp) {
        return platform::media::WriteAviWithIndex(rec.tempAviPath, temp);
    });
}

std::string TrackBeside(const std::string& path, const audio::SoundTrack& track) {
    const std::size_t slash = track.path.find_last_of('/');
    // The search starts at the last slash, so a ".source-" in a folder name is not taken. Worked:
    // saving "/o/v.avi" with the track "/t/rec.source-mic.wav" gives "/o/v.avi.source-mic.wav"; a
    // track without the marker gives "/o/v.avi.source.wav".
    const std::size_t role = track.path.find(".source-", slash == std::string::npos ? 0 : slash);
    return path + (role == std::string::npos ? ".source.wav" : track.path.substr(role));
}

bool SaveSideBySide(const recording::FinishedRecording& rec, const std::string& path, bool replace) {
    const std::string sound = path + ".wav";
    // The sound first: it never replaces anything, so a video that then fails can take it back.
    if (!CopyFileWithProgress(rec.tempWavPath, sound, /*failIfExists=*/true)) return false;
    if (!CopyVideo(rec, path, replace)) {
        DeleteFileQuietly(sound);
        return false;
    }
    // Tracks are extras: a track that fails is logged and the save still succeeds.
    for (const audio::SoundTrack& track : rec.SoundTracks)
        if (!CopyFileWithProgress(track.path, TrackBeside(path, track), /*failIfExists=*/true))
            WriteLogLine("The track of " + track.name + " could not be saved beside the video: " + track.path);
    DeleteTemporaryFiles(rec);
    return true;
}

JoinOutcome JoinAndSave(const recording::FinishedRecording& rec, const std::string& path, bool replace,
                        const audio::CompressedSoundFormat& format, MergeApi* api,
                        const std::function<bool()>& stop) {
    JoinOutcome outcome;
    MergeContext context;
    context.api = api;
    context.stop = stop;
    context.recordedFormat = &outcome.recordedFormat;
    // Starts as a failed save, so a temporary file that could not be made leads into the fallbacks
    // below, just as a failed write does.
    int result = kMergeSaveFailed;
    const bool placed = WriteFileBeside(path, /*failIfExists=*/!replace, [&](const std::string& temp) {
        result = Merge_Video_And_Sound_File(rec.tempAviPath, rec.tempWavPath, temp, format.Have(), format.Format(),
                                            format.Size(), 1, 1, context, rec.SoundTracks);
        return result == kMergeJoined;
    }, /*defaultExtension=*/".avi");  // the join writes AVI under a name without an extension
    outcome.mergeResult = result;
    const auto ended = [&outcome](JoinOutcome::Kind kind, std::vector<std::string> saved = {}) {
        outcome.kind = kind;
        outcome.saved = std::move(saved);
        return outcome;
    };
    if (result == kMergeJoined) {
        // Joined but not put in place (sync or rename failed): the temporary join is already
        // removed and the recording's files are kept.
        if (!placed) return ended(JoinOutcome::kNotPlaced);
        DeleteTemporaryFiles(rec);
        return ended(JoinOutcome::kJoined, {path});
    }
    // A stop is tested before the fallbacks, so a stopped join saves nothing else.
    if (stop && stop()) return ended(JoinOutcome::kStopped);
    // The video itself could not be used: nothing is saved and the temporary files stay.
    if (result == kMergeVideoError || result == kMergeNotVideo) return ended(JoinOutcome::kKept);
    // The sound could not be read or the save failed: what can be saved is, and nothing is lost.
    if (HasSound(rec)) {
        if (!SaveSideBySide(rec, path, replace)) return ended(JoinOutcome::kNotPlaced);
        std::vector<std::string> saved = {path, path + ".wav"};
        for (const audio::SoundTrack& track : rec.SoundTracks) {
            struct stat st {};
            // Only tracks whose file exists at its beside name are listed.
            if (::stat(TrackBeside(path, track).c_str(), &st) == 0) saved.push_back(TrackBeside(path, track));
        }
        return ended(JoinOutcome::kSideBySide, std::move(saved));
    }
    // No usable sound: the video is saved on its own.
    if (!CopyVideo(rec, path, replace)) return ended(JoinOutcome::kNotPlaced);
    DeleteTemporaryFiles(rec);
    return ended(JoinOutcome::kVideoAlone, {path});
}

}  // namespace finishing
