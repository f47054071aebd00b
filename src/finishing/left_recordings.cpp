/*
 * Finds recordings left in a temporary folder and offers each one to the user. FindLeftRecordings
 * collects the "temp" videos and pairs each with the mix WAV last written nearest to it in time.
 * OfferLeftRecording asks Save, Delete or Later for one recording. Save rebuilds a
 * FinishedRecording from the files, after repairing them where they lie, and posts it to the main
 * window. Delete removes the video, its sound and the sources' tracks beside that sound.
 */
#include "finishing/left_recordings.h"

#include "audio/sound_track.h"
#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/file_copy.h"
#include "finishing/finish_plan.h"
#include "finishing/finish_texts.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "platform/media/avi_repair.h"
#include "platform/media/mp4_remux.h"
#include "recording/finished_recording.h"
#include "recording/recording_messages.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace finishing {

namespace {

namespace fs = std::filesystem;

// A sound file written until this close to its video's last write belongs to it.
constexpr double kPairingSeconds = 5;

// rfind at position 0 is a prefix test, and both tests are case-sensitive: "temp12.avi" matches,
// but "Temp12.avi" and "temp12.AVI" do not.
bool IsTempName(const fs::path& path, const char* extension) {
    const std::string name = path.filename().string();
    return name.rfind("temp", 0) == 0 && path.extension() == extension;
}

// Returns 0 when stat fails, so an unreadable file is compared as though it were last written at
// the epoch.
std::time_t Modified(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// A negative length is shown as 0, and the rest is rounded to whole seconds: 12.6 becomes "13 s".
std::string Length(double seconds) {
    return GetText("MsgBox", "LeftRecordingLength") +
           std::to_string(static_cast<long>(std::lround(std::max(seconds, 0.0)))) + " s";
}

std::string Describe(const LeftRecording& left, double seconds) {
    char when[64] = {};
    std::tm local {};
    // localtime_r and strftime turn the video's last write into local time; the 64-byte buffer
    // holds the 19-character stamp.
    localtime_r(&left.modified, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::string text = std::string(GetText("MsgBox", "LeftRecording")) + when + "\n" + Length(seconds) + "\n" +
                       left.aviPath;
    // The sound path is listed only when a sound was paired with the video.
    if (!left.wavPath.empty()) text += "\n" + left.wavPath;
    return text;
}

bool IsMp4(const std::string& path) { return fs::path(path).extension() == ".mp4"; }

double Seconds(const LeftRecording& left) {
    // An MP4 is measured with the MP4 reader and any other video with the AVI reader.
    return IsMp4(left.aviPath) ? platform::media::Mp4Seconds(left.aviPath) : platform::media::VideoSeconds(left.aviPath);
}

// An MP4 encoded while recording holds its sound: it is saved from its fragments, given one
// index on the way, and its sound file goes with it.
recording::FinishedRecording EncodedWhileRecording(const LeftRecording& left) {
    recording::FinishedRecording rec;
    rec.tempAviPath = left.aviPath;
    rec.tempWavPath = left.wavPath;
    rec.SoundTracks = audio::SourceTracksBeside(left.wavPath);
    // Sound is recorded as present only when a sound file was paired.
    rec.RecordAudio = left.wavPath.empty() ? 0 : 1;
    rec.VideoType = settings::kVideoMp4;
    rec.IndexMissing = 1;
    return rec;
}

void Save(platform::WindowHandle mainWindow, const settings::RecordSettings& settings, const LeftRecording& left,
          double seconds) {
    recording::FinishedRecording rec;
    // An MP4 is used as it is. An AVI is first rewritten with an index where it lies, and when
    // that fails the recording is marked as lacking one.
    if (IsMp4(left.aviPath)) {
        rec = EncodedWhileRecording(left);
    } else if (!platform::media::RewriteAviWithIndex(left.aviPath)) {
        const std::string line = "Left recording could not be given an index where it lies: " + left.aviPath;
        WriteLogLine(line);
        rec.IndexMissing = 1;
    }
    if (!IsMp4(left.aviPath)) {
        rec.tempAviPath = left.aviPath;
        // The sound is used only if its sizes can be completed; otherwise the video is finished
        // without sound (RecordAudio 0). Source tracks are looked at only once the mix is usable,
        // and each is kept only if its own sizes complete.
        if (!left.wavPath.empty() && platform::media::CompleteWaveSizes(left.wavPath)) {
            rec.tempWavPath = left.wavPath;
            // The sources' own tracks that can be completed too follow the mix.
            for (const audio::SoundTrack& track : audio::SourceTracksBeside(left.wavPath))
                if (platform::media::CompleteWaveSizes(track.path)) rec.SoundTracks.push_back(track);
        }
        rec.RecordAudio = rec.tempWavPath.empty() ? 0 : 1;
        // An AVI takes its video type from the settings, while an MP4 keeps kVideoMp4 from
        // EncodedWhileRecording.
        rec.VideoType = settings.VideoType;
    }
    rec.AutoSave = settings.AutoSave;
    rec.RecordMode = 1;  // no area to show again around it
    // The length is stored as whole, non-negative seconds, rounded the same way as the length
    // shown in the question.
    rec.RecordedSeconds = static_cast<std::int32_t>(std::lround(std::max(seconds, 0.0)));
    rec.KeepOnCancel = 1;
    // The rebuilt recording is handed over through DepositFinished and goes with the posted
    // message; Save returns without waiting for it to be finished.
    platform::PostMessage(mainWindow, recording::WM_USER_RECORDFINISH, recording::DepositFinished(std::move(rec)), 0);
}

}  // namespace

std::vector<LeftRecording> FindLeftRecordings(const std::string& folder) {
    std::vector<fs::path> videos, sounds;
    std::error_code ec;
    // With the error_code form, a folder that cannot be read yields no entries instead of
    // throwing, so nothing is found.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        // A mix WAV goes into the pool of sounds to pair, while a source's own track is kept out
        // of it.
        if (IsTempName(entry.path(), ".avi") || IsTempName(entry.path(), ".mp4")) videos.push_back(entry.path());
        else if (IsTempName(entry.path(), ".wav") && !audio::IsSourceTrackPath(entry.path().string()))
            sounds.push_back(entry.path());
    }
    // Sorting gives the offers in path order, and pairing is greedy in that order.
    std::sort(videos.begin(), videos.end());
    std::vector<LeftRecording> found;
    for (const fs::path& video : videos) {
        LeftRecording left;
        left.aviPath = video.string();
        left.modified = Modified(video);
        auto best = sounds.end();
        // Picks the sound nearest in time within kPairingSeconds; on a tie the earlier one is
        // kept. Example: a video written at 100 s, with sounds at 97 s and 104 s (3 and 4 s
        // apart), takes the one at 97 s.
        for (auto it = sounds.begin(); it != sounds.end(); ++it) {
            const double apart = std::fabs(std::difftime(Modified(*it), left.modified));
            if (apart <= kPairingSeconds &&
                (best == sounds.end() || apart < std::fabs(std::difftime(Modified(*best), left.modified))))
                best = it;
        }
        if (best != sounds.end()) {
            left.wavPath = best->string();
            // Erasing the chosen sound means each sound is paired with at most one video.
            sounds.erase(best);
        }
        found.push_back(std::move(left));
    }
    return found;
}

void OfferLeftRecording(platform::WindowHandle mainWindow, const settings::RecordSettings& settings,
                        const LeftRecording& left, const std::string& heading) {
    const double seconds = Seconds(left);
    // With a heading, the question shows only the heading and the length, not the time or the
    // paths.
    const std::string text = heading.empty() ? Describe(left, seconds) : heading + "\n\n" + Length(seconds);
    // The three buttons, labelled Save, Delete and Later, answer as yes, no and cancel.
    const int answer = platform::MessageBox(
        mainWindow, text, kApplicationName, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION,
        {GetText("MsgBox", "LeftSave"), GetText("MsgBox", "LeftDelete"), GetText("MsgBox", "LeftLater")});
    if (answer == platform::IDYES) {
        Save(mainWindow, settings, left, seconds);
    } else if (answer == platform::IDNO) {
        DeleteFileQuietly(left.aviPath);
        DeleteFileQuietly(left.wavPath);
        // The source tracks to delete are found beside the mix's path, like those gathered for a
        // save.
        DeleteSoundTracks(audio::SourceTracksBeside(left.wavPath));
        WriteLogLine("Left recording deleted");
    } else {
        WriteLogLine("Left recording kept for later");
    }
}

void OfferLeftRecordings(platform::WindowHandle mainWindow, const settings::RecordSettings& settings,
                         const std::string& folder) {
    // Each recording is logged and offered in turn; a Save only posts its message, so the next
    // question follows at once.
    for (const LeftRecording& left : FindLeftRecordings(folder)) {
        const std::string line = "Left recording found: " + left.aviPath + " " + left.wavPath;
        WriteLogLine(line);
        OfferLeftRecording(mainWindow, settings, left);
    }
}

}  // namespace finishing
