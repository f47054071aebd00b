/*
 * Saves a finished recording into the automatic output folder when the session ends, with no
 * dialogs and never replacing a file. An MP4 encoded while recording is moved or copied. An AVI is
 * joined with its sound, saved side by side with it, or copied, and any conversion to another
 * format is left out. A recording too long for the time left stays where it is, logged, for the
 * offer at the next start. Saved paths are appended to a note file, which TellSessionEndSaves
 * reads, deletes and shows at the next start.
 */
#include "finishing/session_end_save.h"

#include "audio/compressed_format.h"
#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/file_copy.h"
#include "finishing/finish_texts.h"
#include "finishing/finish_plan.h"
#include "finishing/output_names.h"
#include "platform/core/message_box.h"
#include "platform/core/no_replace_rename.h"
#include "platform/core/paths.h"
#include "platform/media/avi_repair.h"
#include "platform/media/mp4_remux.h"
#include "settings/record_settings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace finishing {

namespace {

namespace fs = std::filesystem;
using Recording = recording::FinishedRecording;

void Log(const std::string& line) { WriteLogLine(line); }

std::string Kept(const Recording& rec) {
    return "Not saved at the session's end, recording kept: " + rec.tempAviPath + " " + rec.tempWavPath;
}

// Moves `from` to `to` unless `to` exists.
bool MoveNoReplace(const std::string& from, const std::string& to) {
    // Three outcomes count as the file being placed; any other result is a failure.
    const platform::NoReplaceRename result = platform::RenameNoReplace(from, to);
    return result == platform::NoReplaceRename::kRenamed || result == platform::NoReplaceRename::kLinked ||
           result == platform::NoReplaceRename::kClaimed;
}

// Longer than a session's end leaves time to join or copy.
bool TooLong(const Recording& rec, std::uint64_t joinLimit) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(rec.tempAviPath, ec);
    // A size that cannot be read counts as not too long; with a 2 GB limit, for example, a 3 GB
    // file is too long.
    return !ec && size > joinLimit;
}

// A recording too long to copy in time, on another file system than the folder: it stays where it
// is, for the offer at the next start.
std::vector<std::string> KeptForTheOffer(const Recording& rec) {
    Log("Too long to copy at the session's end to another file system: " + Kept(rec));
    return {};
}

// Moved where it can be (the same file system), else copied unless too long to copy in time; the
// sound file kept beside it for safety goes once it is in place.
std::vector<std::string> MoveEncoded(const Recording& rec, const std::string& folder, std::uint64_t joinLimit) {
    const std::string path = FreeOutputPath(folder, settings::kVideoMp4);
    bool placed = false;
    // A file missing its index is remuxed into a temporary file beside the target instead of being
    // moved, so the output gets its index.
    if (rec.IndexMissing) {
        placed = WriteFileBeside(path, true, [&rec](const std::string& temp) {
            return platform::media::WriteMp4WithIndex(rec.tempAviPath, temp);
        });
    } else {
        const bool moved = MoveNoReplace(rec.tempAviPath, path);
        // When the rename fails for a long file, no copy is tried, since it might not finish in
        // time.
        if (!moved && TooLong(rec, joinLimit)) return KeptForTheOffer(rec);
        placed = moved || CopyFileWithProgress(rec.tempAviPath, path, /*failIfExists=*/true);
    }
    if (!placed) {
        Log(Kept(rec));
        return {};
    }
    // The temporary files are deleted only after the output is in place, so any failure above
    // keeps the recording whole.
    DeleteFileQuietly(rec.tempAviPath);
    DeleteFileQuietly(rec.tempWavPath);
    DeleteSoundTracks(rec.SoundTracks);
    return {path};
}

// Both moved into place without a copy, or neither.
std::vector<std::string> MovedSideBySide(const Recording& rec, const std::string& path) {
    // The sound is named after the video plus ".wav"; for example, "rec.avi" gives "rec.avi.wav".
    const std::string sound = path + ".wav";
    if (!MoveNoReplace(rec.tempAviPath, path)) return {};
    if (MoveNoReplace(rec.tempWavPath, sound)) {
        std::vector<std::string> moved = {path, sound};
        for (const audio::SoundTrack& track : rec.SoundTracks)
            if (MoveNoReplace(track.path, TrackBeside(path, track))) moved.push_back(TrackBeside(path, track));
        return moved;
    }
    std::error_code ec;
    // The sound move failed, so the video is renamed back to its temporary name, leaving the
    // recording as it was.
    fs::rename(path, rec.tempAviPath, ec);
    return {};
}

std::vector<std::string> JoinWithSound(const Recording& rec, const std::string& path,
                                       const audio::CompressedSoundFormat& format, MergeApi* api,
                                       std::uint64_t joinLimit) {
    if (TooLong(rec, joinLimit)) {
        // A long file missing its index is not moved at all, so it stays for the offer.
        if (rec.IndexMissing) return KeptForTheOffer(rec);
        std::vector<std::string> moved = MovedSideBySide(rec, path);
        if (!moved.empty()) {
            Log("Too long to join at the session's end: video and sound saved side by side");
            return moved;
        }
        return KeptForTheOffer(rec);
    }
    const JoinOutcome outcome = JoinAndSave(rec, path, /*replace=*/false, format, api);
    if (outcome.kind != JoinOutcome::kJoined)
        Log("Merge_Video_And_Sound_File Error code " + std::to_string(outcome.mergeResult) + "!");
    if (outcome.recordedFormat) Log("Joined with the sound in its recorded format: " + path);
    if (outcome.saved.empty()) Log(Kept(rec));
    return outcome.saved;
}

}  // namespace

std::vector<std::string> SaveAtSessionEnd(const Recording& rec, const std::string& autoSaveDir,
                                          const audio::CompressedSoundFormat& joinFormat, MergeApi* api,
                                          std::uint64_t joinLimit) {
    // Trailing slashes are trimmed but a lone "/" is kept; for example, "/rec//" becomes "/rec".
    std::string folder = autoSaveDir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code ec;
    // Errors from creating the folder are ignored here; whether a directory stands there
    // afterwards decides the outcome.
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (folder.empty() || !platform::IsDirectory(folder)) {
        Log("Create Folder Error! " + folder);
        Log(Kept(rec));
        return {};
    }
    std::vector<std::string> saved;
    if (recording::IsEncodedWhileRecording(rec)) {
        saved = MoveEncoded(rec, folder, joinLimit);
    } else {
        // Only the requested type is reported, because the output here is named as an AVI in every
        // case.
        if (rec.VideoType != settings::kVideoAvi)
            Log(std::string("The conversion to ") + FormatExtension(rec.VideoType) +
                " was left out at the session's end: the recording is saved as AVI");
        const std::string path = FreeOutputPath(folder, settings::kVideoAvi);
        if (rec.RecordAudio && !rec.tempWavPath.empty()) {
            saved = JoinWithSound(rec, path, joinFormat, api, joinLimit);
        } else if (TooLong(rec, joinLimit)) {
            // Without an index the long file is not moved, so it stays for the offer.
            const bool moved = !rec.IndexMissing && MoveNoReplace(rec.tempAviPath, path);
            saved = moved ? std::vector<std::string>{path} : KeptForTheOffer(rec);
        } else if (CopyVideo(rec, path, /*replace=*/false)) {
            DeleteFileQuietly(rec.tempAviPath);
            saved = {path};
        } else {
            Log(Kept(rec));
        }
    }
    for (const std::string& path : saved) Log("Saved at the session's end: " + path);
    return saved;
}

std::string SessionEndNotePath(const std::string& folder) {
    std::string path = folder;
    // For example, "/rec" and "/rec/" both give "/rec/SessionEndSaved.txt".
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "SessionEndSaved.txt";
}

bool NoteSessionEndSaves(const std::string& folder, const std::vector<std::string>& saved) {
    // When nothing was saved, the note file is not touched and the call succeeds.
    if (saved.empty()) return true;
    // The file is appended to, so several recordings saved at one session's end add up in one
    // note.
    std::ofstream note(SessionEndNotePath(folder), std::ios::app);
    for (const std::string& path : saved) note << path << '\n';
    note.close();
    // The stream's state after close reports a failure to open, write or close.
    return static_cast<bool>(note);
}

std::string SessionEndSavesText(const std::string& folder) {
    std::ifstream note(SessionEndNotePath(folder));
    std::string paths;
    // Blank lines are skipped, and a missing note file reads as no lines, which gives an empty
    // text.
    for (std::string line; std::getline(note, line);)
        if (!line.empty()) paths += "\n" + line;
    return paths.empty() ? std::string() : GetText("MsgBox", "SessionEndSaved") + paths;
}

void TellSessionEndSaves(platform::WindowHandle mainWindow, const std::string& folder) {
    const std::string text = SessionEndSavesText(folder);
    // Removed first: told once, even if the recorder ends while the box is up.
    DeleteFileQuietly(SessionEndNotePath(folder));
    // When nothing was noted, no box shows, though the note file has already been removed.
    if (text.empty()) return;
    Log("Told what was saved at the last session's end");
    platform::MessageBox(mainWindow, text, kApplicationName, platform::MB_OK | platform::MB_ICONINFORMATION);
}

}  // namespace finishing
