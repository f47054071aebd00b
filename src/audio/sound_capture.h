#pragma once
// What the recording thread asks of sound capture during one recording.
// Thread contract: every call comes from the recording thread, in this order:
// FeedTo, OpenSoundFile, StartAudioRecording, (frame loop with PauseAt/ResumeAt),
// StopAudioRecording, DestroySoundFile.
#include "audio/sound_track.h"
#include "platform/media/pcm_feed.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

class SoundCapture {
public:
    virtual ~SoundCapture() = default;
    // Where the sound written to the file also goes, in memory (null: nowhere), for the recording
    // about to open its sound file. With separate tracks the feed carries each source's own track
    // beside the mix (PcmFeed::Tracks), for whatever encodes from it: the MP4 encoded while
    // recording, or any other reader of the recording's sound in memory.
    virtual void FeedTo(std::shared_ptr<platform::media::PcmFeed> feed) { (void)feed; }
    // Names and creates the temporary WAVE file.
    virtual void OpenSoundFile() = 0;
    // Capture begins with the sound of the instant this is called. False when it could not be
    // started (the reason has been shown to the user).
    virtual bool StartAudioRecording() = 0;
    // The recording's timeline leaves out the sound from PauseAt to the next ResumeAt; both in
    // milliseconds since StartAudioRecording, as the recording thread's clock measures them.
    virtual void PauseAt(std::uint32_t msSinceStart) = 0;
    virtual void ResumeAt(std::uint32_t msSinceStart) = 0;
    // Milliseconds since StartAudioRecording by the sound device's own clock; false while it
    // cannot tell.
    virtual bool ClockMs(std::uint32_t* msSinceStart) = 0;
    virtual void StopAudioRecording() = 0;
    // Milliseconds of the last recording's sound that were missing because the sound server was
    // lost, filled with silence; read after StopAudioRecording.
    virtual std::uint32_t MissingMs() const { return 0; }
    // The sources (their descriptions, joined by ", ") that were lost during the last recording
    // while the others went on; read after StopAudioRecording.
    virtual std::string LostSources() const { return {}; }
    // The chosen program, when its sound was missing for part of the last recording (it moved to
    // another output, or it or the sound server went away); read after StopAudioRecording.
    virtual std::string ProgramMissing() const { return {}; }
    // Completes the WAVE file (if one exists) and clears the reference.
    virtual void DestroySoundFile() = 0;
    // False when this recording's WAVE file could not be completed: its header, a write of its
    // data, an update of its lengths or its close failed. Read after DestroySoundFile.
    virtual bool SoundFileComplete() const { return true; }
    // Full path of the sound file of this recording (empty when none was made).
    virtual std::string SoundFilePath() const { return {}; }
    // Each source's own sound beside the mix, in files beside the sound file, when the settings
    // ask for it and the sound comes from two sources; only files that were completed. Read after
    // DestroySoundFile.
    virtual std::vector<SoundTrack> SoundTracks() const { return {}; }
};

}  // namespace audio
