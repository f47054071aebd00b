#include "finishing/session_end_save.h"

#include "audio/compressed_format.h"
#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/file_copy.h"
#include "finishing/finish_texts.h"
#include "finishing/merge.h"
#include "finishing/output_names.h"
#include "platform/core/message_box.h"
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

// The usual name in `folder`; a file already there (two recordings in one second) gets a number.
std::string FreePath(const std::string& folder, std::int32_t videoType) {
    const std::string name = DefaultFileName(videoType);
    const std::string ext = FormatExtension(videoType);
    const std::string stem = name.substr(0, name.size() - ext.size());
    std::string path = folder + "/" + name;
    std::error_code ec;
    for (int n = 2; fs::exists(path, ec); ++n) path = folder + "/" + stem + "-" + std::to_string(n) + ext;
    return path;
}

// Longer than a session's end leaves time to join or copy.
bool TooLong(const Recording& rec, std::uint64_t joinLimit) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(rec.tempAviPath, ec);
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
    const std::string path = FreePath(folder, settings::kVideoMp4);
    std::error_code ec;
    bool placed = false;
    if (rec.IndexMissing) {
        placed = WriteFileBeside(path, true, [&rec](const std::string& temp) {
            return platform::media::WriteMp4WithIndex(rec.tempAviPath, temp);
        });
    } else {
        fs::rename(rec.tempAviPath, path, ec);
        if (ec && TooLong(rec, joinLimit)) return KeptForTheOffer(rec);
        placed = !ec || CopyFileWithProgress(rec.tempAviPath, path, /*failIfExists=*/true);
    }
    if (!placed) {
        Log(Kept(rec));
        return {};
    }
    DeleteFileQuietly(rec.tempAviPath);
    DeleteFileQuietly(rec.tempWavPath);
    return {path};
}

bool CopyVideo(const Recording& rec, const std::string& path) {
    if (!rec.IndexMissing) return CopyFileWithProgress(rec.tempAviPath, path, /*failIfExists=*/true);
    return WriteFileBeside(path, true, [&rec](const std::string& temp) {
        return platform::media::WriteAviWithIndex(rec.tempAviPath, temp);
    });
}

// Video and sound that could not be joined are saved side by side, as the finish handler does.
std::vector<std::string> SideBySide(const Recording& rec, const std::string& path) {
    const std::string sound = path + ".wav";
    if (!CopyVideo(rec, path) || !CopyFileWithProgress(rec.tempWavPath, sound, /*failIfExists=*/false)) {
        DeleteFileQuietly(path);
        Log(Kept(rec));
        return {};
    }
    DeleteFileQuietly(rec.tempAviPath);
    DeleteFileQuietly(rec.tempWavPath);
    return {path, sound};
}

// Both moved into place without a copy, or neither.
std::vector<std::string> MovedSideBySide(const Recording& rec, const std::string& path) {
    const std::string sound = path + ".wav";
    std::error_code ec;
    fs::rename(rec.tempAviPath, path, ec);
    if (ec) return {};
    fs::rename(rec.tempWavPath, sound, ec);
    if (!ec) return {path, sound};
    fs::rename(path, rec.tempAviPath, ec);
    return {};
}

std::vector<std::string> JoinWithSound(const Recording& rec, const std::string& path,
                                       const audio::CompressedSoundFormat& format, MergeApi* api,
                                       std::uint64_t joinLimit) {
    if (TooLong(rec, joinLimit)) {
        if (rec.IndexMissing) return KeptForTheOffer(rec);
        std::vector<std::string> moved = MovedSideBySide(rec, path);
        if (!moved.empty()) {
            Log("Too long to join at the session's end: video and sound saved side by side");
            return moved;
        }
        return KeptForTheOffer(rec);
    }
    MergeContext context;
    context.api = api;
    const int result = Merge_Video_And_Sound_File(rec.tempAviPath, rec.tempWavPath, path,
                                                  format.Have(), format.Format(), format.Size(), 1, 1,
                                                  context);
    if (result == kMergeJoined) {
        DeleteFileQuietly(rec.tempAviPath);
        DeleteFileQuietly(rec.tempWavPath);
        return {path};
    }
    Log("Merge_Video_And_Sound_File Error code " + std::to_string(result) + "!");
    if (result == kMergeVideoError || result == kMergeNotVideo) {
        Log(Kept(rec));
        return {};
    }
    DeleteFileQuietly(path);
    return SideBySide(rec, path);
}

}  // namespace

std::vector<std::string> SaveAtSessionEnd(const Recording& rec, const std::string& autoSaveDir,
                                          const audio::CompressedSoundFormat& joinFormat, MergeApi* api,
                                          std::uint64_t joinLimit) {
    std::string folder = autoSaveDir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code ec;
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
        if (rec.VideoType != settings::kVideoAvi)
            Log(std::string("The conversion to ") + FormatExtension(rec.VideoType) +
                " was left out at the session's end: the recording is saved as AVI");
        const std::string path = FreePath(folder, settings::kVideoAvi);
        if (rec.RecordAudio && !rec.tempWavPath.empty()) {
            saved = JoinWithSound(rec, path, joinFormat, api, joinLimit);
        } else if (TooLong(rec, joinLimit)) {
            if (!rec.IndexMissing) fs::rename(rec.tempAviPath, path, ec);
            saved = rec.IndexMissing || ec ? KeptForTheOffer(rec) : std::vector<std::string>{path};
        } else if (CopyVideo(rec, path)) {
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
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "SessionEndSaved.txt";
}

bool NoteSessionEndSaves(const std::string& folder, const std::vector<std::string>& saved) {
    if (saved.empty()) return true;
    std::ofstream note(SessionEndNotePath(folder), std::ios::app);
    for (const std::string& path : saved) note << path << '\n';
    note.close();
    return static_cast<bool>(note);
}

std::string SessionEndSavesText(const std::string& folder) {
    std::ifstream note(SessionEndNotePath(folder));
    std::string paths;
    for (std::string line; std::getline(note, line);)
        if (!line.empty()) paths += "\n" + line;
    return paths.empty() ? std::string() : GetText("MsgBox", "SessionEndSaved") + paths;
}

void TellSessionEndSaves(platform::WindowHandle mainWindow, const std::string& folder) {
    const std::string text = SessionEndSavesText(folder);
    // Removed first: told once, even if the recorder ends while the box is up.
    DeleteFileQuietly(SessionEndNotePath(folder));
    if (text.empty()) return;
    Log("Told what was saved at the last session's end");
    platform::MessageBox(mainWindow, text, kApplicationName, platform::MB_OK | platform::MB_ICONINFORMATION);
}

}  // namespace finishing
