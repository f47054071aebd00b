/*
 * Joins a video AVI, its mix WAV and the sources' own tracks into one AVI through a MergeApi: the
 * one in the context or the platform's. It opens the video and the sound as editable streams,
 * checks that the first two are video and sound, builds one option record per stream and saves
 * with a progress bar. When a save with compressed sound fails and was not stopped, it tries once
 * more with the sound in its recorded format. The Library guard, EditableStreams and SaveOptions
 * free everything they hold on every return.
 */
#include "finishing/merge.h"

#include "companions/diary/diary.h"
#include "finishing/progess_dlg.h"

#include <cstring>
#include <memory>
#include <vector>

namespace finishing {

namespace media = platform::media;

namespace {

// Files are opened for reading without denying others access to them.
constexpr std::uint32_t kOpenMode = media::OF_READ | media::OF_SHARE_DENY_NONE;

void LogPath(const char* text, const std::string& path) {
    WriteLogLine(text + path);
}

// The option records of one save: video (index 0), then one per sound stream (the mix, then
// the sources' own tracks), all sound streams in the same format.
class SaveOptions {
public:
    // Records follow the stream order: 0 is video, then one audio record per sound stream. When
    // `interleave` is nonzero, every record gets the interleave flag and the same interval.
    SaveOptions(MergeApi& api, std::int32_t interleave, std::int32_t interleaveEvery, std::size_t soundStreams)
        : api_(api), records_(1 + soundStreams) {
        AVICOMPRESSOPTIONS& video = records_[0];
        video.fccType = media::streamtypeVIDEO;
        video.dwKeyFrameEvery = 0xFFFFFFFF;
        video.dwQuality = 0xFFFFFFFF;
        video.dwFlags = media::AVICOMPRESSF_DATARATE | media::AVICOMPRESSF_KEYFRAMES |
                        media::AVICOMPRESSF_VALID | (interleave ? media::AVICOMPRESSF_INTERLEAVE : 0);
        video.dwInterleaveEvery = static_cast<std::uint32_t>(interleaveEvery);
        for (std::size_t i = 1; i < records_.size(); ++i) {
            records_[i].fccType = media::streamtypeAUDIO;
            records_[i].dwFlags = media::AVICOMPRESSF_VALID | (interleave ? media::AVICOMPRESSF_INTERLEAVE : 0);
            records_[i].dwInterleaveEvery = static_cast<std::uint32_t>(interleaveEvery);
        }
        // `pointers_` is filled only after `records_` has its final size and is never resized, so
        // the pointers stay valid while the object lives.
        for (AVICOMPRESSOPTIONS& record : records_) pointers_.push_back(&record);
    }
    ~SaveOptions() { Free(); }
    SaveOptions(const SaveOptions&) = delete;
    SaveOptions& operator=(const SaveOptions&) = delete;

    // A byte copy of the compressed format.
    void UseFormat(const void* format, std::uint32_t size) {
        // Each sound record gets its own allocated copy of the format. A size of 0 leaves lpFormat
        // null, and the copy is skipped when the allocation failed or no format was given.
        for (std::size_t i = 1; i < records_.size(); ++i) {
            AVICOMPRESSOPTIONS& sound = records_[i];
            sound.cbFormat = size;
            sound.lpFormat = size ? api_.AllocFormat(size) : nullptr;
            if (sound.lpFormat && format) std::memcpy(sound.lpFormat, format, size);
        }
    }
    // The sound stream's own format at its start.
    void UseStreamFormat(AviStream* stream) {
        long size = 0;
        const long start = api_.StreamStart(stream);
        // The first read, with a null buffer, only asks for the format's size. The second fills
        // each record's own buffer; a size of 0 or less leaves the record without a format.
        api_.StreamReadFormat(stream, start, nullptr, &size);
        for (std::size_t i = 1; i < records_.size(); ++i) {
            AVICOMPRESSOPTIONS& sound = records_[i];
            sound.cbFormat = size > 0 ? static_cast<std::uint32_t>(size) : 0;
            if (sound.cbFormat == 0) continue;
            sound.lpFormat = api_.AllocFormat(sound.cbFormat);
            long copied = size;
            if (sound.lpFormat) api_.StreamReadFormat(stream, start, sound.lpFormat, &copied);
        }
    }
    int Count() const { return static_cast<int>(records_.size()); }
    AVICOMPRESSOPTIONS* const* Records() { return pointers_.data(); }
    void Free() {
        // Repeated calls do nothing, so an explicit Free before a return or a replacement is not
        // undone by the destructor.
        if (freed_) return;
        api_.SaveOptionsFree(Count(), pointers_.data());
        freed_ = true;
    }

private:
    MergeApi& api_;
    std::vector<AVICOMPRESSOPTIONS> records_;
    std::vector<AVICOMPRESSOPTIONS*> pointers_;
    bool freed_ = false;
};

// Releases whatever editable streams are still held when the join returns: the video, the mix,
// then the sources' own tracks.
struct EditableStreams {
    explicit EditableStreams(MergeApi& api) : api(api) {}
    ~EditableStreams() {
        // Null slots are skipped, and each released slot is nulled so that it is never released
        // twice.
        for (AviStream*& s : edit)
            if (s) {
                api.StreamRelease(s);
                s = nullptr;
            }
    }
    MergeApi& api;
    // Two slots, for the video and the mix, exist from the start; readable source tracks are
    // appended after them.
    std::vector<AviStream*> edit = {nullptr, nullptr};
};

AVIERR SaveShowingProgress(MergeApi& api, const std::string& outputPath, const AviSaveCallback& callback,
                           AviStream* const* streams, SaveOptions& options) {
    // The progress window is hidden again whether or not the save succeeds.
    ShowProgress(true);
    const AVIERR rc = api.SaveV(outputPath, callback, options.Count(), streams, options.Records());
    ShowProgress(false);
    return rc;
}

// Each source's own track as an editable stream named for its source; a track that cannot be
// read is left out (the mix holds its sound).
void AddSourceTracks(MergeApi& api, const std::vector<audio::SoundTrack>& tracks, EditableStreams& streams) {
    for (const audio::SoundTrack& track : tracks) {
        AviStream* sound = nullptr;
        AviStream* edit = nullptr;
        if (api.StreamOpenFromFile(&sound, track.path, media::streamtypeAUDIO, 0, kOpenMode) != media::AVIERR_OK ||
            !sound) {
            LogPath("The track of a source could not be read, the mix holds it: ", track.path);
            continue;
        }
        const bool made = api.CreateEditableStream(&edit, sound) == media::AVIERR_OK && edit;
        // The opened file stream is released whether or not an editable stream could be made from
        // it.
        api.StreamRelease(sound);
        if (!made) {
            LogPath("The track of a source could not be read, the mix holds it: ", track.path);
            continue;
        }
        // The stream is named after the track's source.
        api.EditStreamSetName(edit, track.name);
        streams.edit.push_back(edit);
    }
}

}  // namespace

// Returning 0 tells the save to go on.
long MergeProgress(int percent) {
    SetProgressPos(percent);
    return 0;
}

int Merge_Video_And_Sound_File(const std::string& videoPath, const std::string& soundPath,
                               const std::string& outputPath, std::int32_t compressSound,
                               const platform::WAVEFORMATEX* compressedFormat,
                               std::uint32_t compressedFormatSize, std::int32_t interleave,
                               std::int32_t interleaveEvery, const MergeContext& context,
                               const std::vector<audio::SoundTrack>& tracks) {
    // A context without an api uses the platform's calls.
    MergeApi& api = context.api ? *context.api : RealMergeApi();
    // Library start and shut-down around everything below, whichever way the join ends.
    struct Library {
        explicit Library(MergeApi& api) : api(api) { api.FileInit(); }
        ~Library() { api.FileExit(); }
        MergeApi& api;
    } library(api);
    EditableStreams streams(api);

    AviFile* file = nullptr;
    if (api.FileOpen(&file, videoPath, kOpenMode) != media::AVIERR_OK || !file) {
        LogPath("Video File Open Error!,Video File Path is ", videoPath);
        return kMergeVideoError;
    }
    AviStream* video = nullptr;
    if (api.FileGetStream(file, &video, media::streamtypeVIDEO, 0) != media::AVIERR_OK || !video) {
        WriteLogLine("AVIFileGetStream Video Error!");
        api.FileRelease(file);
        return kMergeVideoError;
    }
    // On failure the slot is reset to null so that EditableStreams does not release it; the stream
    // and the file are released here instead.
    if (api.CreateEditableStream(&streams.edit[0], video) != media::AVIERR_OK || !streams.edit[0]) {
        WriteLogLine("CreateEditableStream Video Error!");
        streams.edit[0] = nullptr;
        api.StreamRelease(video);
        api.FileRelease(file);
        return kMergeVideoError;
    }
    // Once the editable stream exists, the file's stream and the file itself are released; the
    // editable one stays in `streams` until return.
    api.StreamRelease(video);
    api.FileRelease(file);

    AviStream* sound = nullptr;
    if (api.StreamOpenFromFile(&sound, soundPath, media::streamtypeAUDIO, 0, kOpenMode) != media::AVIERR_OK ||
        !sound) {
        LogPath("Open Audio File Error!,Audio File Path is ", soundPath);
        // Returning here leaves the video's editable stream to EditableStreams and the library
        // shut-down to Library.
        return kMergeAudioError;
    }
    if (api.CreateEditableStream(&streams.edit[1], sound) != media::AVIERR_OK || !streams.edit[1]) {
        WriteLogLine("CreateEditableStream Audio Error!");
        streams.edit[1] = nullptr;
        api.StreamRelease(sound);
        return kMergeAudioError;
    }
    api.StreamRelease(sound);
    AddSourceTracks(api, tracks, streams);

    // Only the video and the mix are checked; the source tracks were already opened as sound
    // streams.
    AVISTREAMINFO info[2];
    for (int i = 0; i < 2; ++i)
        if (api.StreamInfo(streams.edit[i], &info[i]) != media::AVIERR_OK) info[i].fccType = 0;
    if (info[0].fccType != media::streamtypeVIDEO) {
        WriteLogLine("avis[0].fccType != streamtypeVIDEO");
        return kMergeNotVideo;
    }
    if (info[1].fccType != media::streamtypeAUDIO) {
        WriteLogLine("avis[1].fccType != streamtypeAUDIO");
        return kMergeNotAudio;
    }

    // Paths stay UTF-8 here: the platform's save takes them as they are.
    const std::size_t soundStreams = streams.edit.size() - 1;
    auto options = std::make_unique<SaveOptions>(api, interleave, interleaveEvery, soundStreams);
    // With compression, the chosen format is copied into every sound record; without it, every
    // record takes the mix's own format.
    if (compressSound) options->UseFormat(compressedFormat, compressedFormatSize);
    else options->UseStreamFormat(streams.edit[1]);
    const std::function<bool()>& stop = context.stop;
    // The first save moves the bar and asks `stop` at each step, while the retry only asks `stop`,
    // and stays empty when there is none.
    const AviSaveCallback withBar = [&stop](int percent) -> long {
        MergeProgress(percent);
        return stop && stop() ? 1 : 0;
    };
    AviSaveCallback stopOnly;
    if (stop) stopOnly = [&stop](int) -> long { return stop() ? 1 : 0; };
    AVIERR rc = SaveShowingProgress(api, outputPath, withBar, streams.edit.data(), *options);
    if (rc != media::AVIERR_OK) {
        // A save that failed after a stop is reported as a failed save, with no second try.
        if (stop && stop()) {
            WriteLogLine("Merge stopped!");
            return kMergeSaveFailed;
        }
        WriteLogLine("Merge The First Time Error!Try again use the default audio options");
        options->Free();
        // Without compression, the first save already used the recorded format, so there is
        // nothing else to try.
        if (!compressSound) return kMergeSaveFailed;
        options = std::make_unique<SaveOptions>(api, interleave, interleaveEvery, soundStreams);
        options->UseStreamFormat(streams.edit[1]);
        rc = SaveShowingProgress(api, outputPath, stopOnly, streams.edit.data(), *options);
        if (rc != media::AVIERR_OK) {
            options->Free();
            return kMergeSaveFailed;
        }
        // Joined, but not in the format chosen.
        WriteLogLine("Merge The Second Time Successful, the sound in its recorded format");
        // The flag is written only when the caller gave somewhere to put it.
        if (context.recordedFormat) *context.recordedFormat = true;
    }
    // Freed before returning; the destructor's own Free then does nothing.
    options->Free();
    return kMergeJoined;
}

}  // namespace finishing
