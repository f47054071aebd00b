#pragma once
// FinishedRecording: the one record a recording thread hands over when it ends, finished or
// interrupted: why it ended, its files and its sound notes, copied when the thread ends, so that a
// new recording started while the previous one is being finished (Save As open, a conversion
// running) cannot change what the readers see.
// A finished recording is deposited and WM_USER_RECORDFINISH posted with the ticket as wParam;
// the finishing stage takes it by that ticket. An interrupted one is deposited under its
// recording number, the lParam of WM_USER_RECORDINTERRUPTED, and taken by that number.
// Thread contract: DepositFinished and DepositInterrupted (the recording thread), TakeFinished,
// TakeInterrupted, TakeAllFinished and PendingFinishes (the user-interface thread) may be called
// from any thread: the store is reached only under its lock.
#include "audio/sound_track.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recording {

struct FinishedRecording {
    std::int32_t InterruptReason = 0;   // an InterruptReason when it ended early; 0 when finished
    std::intptr_t RecordingNumber = 0;  // the number it was started with; 0 when unknown
    std::string tempAviPath;
    std::string tempWavPath;  // empty without sound
    std::int32_t VideoType = 100;
    std::int32_t AutoSave = 0;
    std::int32_t RecordAudio = 0;
    std::int32_t RecordMode = 0;
    std::int32_t RecordedSeconds = 0;
    std::uint32_t SoundMissingMs = 0;  // sound lost with the sound server, filled with silence
    std::string SoundLostSources;      // sound sources lost while the others went on
    std::string SoundProgramMissing;   // the chosen program, when its sound was missing for a while
    // Each source's own sound beside the mix (in its own files, temporary like tempWavPath), to be
    // saved as tracks after the mix; empty when not kept.
    std::vector<audio::SoundTrack> SoundTracks;
    std::int32_t StoppedBy = 0;        // a LimitStop: why it stopped by itself
    std::string StoppedFolder;         // the folder that ran short of space
    std::uint32_t StopAfterSeconds = 0;  // the time set, when that stopped it
    // A cancelled Save As keeps the files instead of discarding them (a second try after an
    // output that could not be made, a recording left by an earlier run).
    std::int32_t KeepOnCancel = 0;
    // Its video has no index (left by a crash or a full disk, and it could not be given one where
    // it lies): a plain copy of it is given one on the way.
    std::int32_t IndexMissing = 0;
};

// Its video is an MP4 encoded while recording: it is saved as it is, without the converter.
bool IsEncodedWhileRecording(const FinishedRecording& recording);

struct RecordJob;
// What finishing needs of `job`'s recording, whose files are `tempAviPath` and `tempWavPath`.
FinishedRecording FinishedFromJob(const RecordJob& job, std::string tempAviPath,
                                  std::string tempWavPath);

// Keeps `recording` until it is taken; returns its ticket (never 0).
std::uintptr_t DepositFinished(FinishedRecording recording);
// The recording deposited under `ticket`, removed from the store; nothing for an unknown ticket.
std::optional<FinishedRecording> TakeFinished(std::uintptr_t ticket);
// Keeps the record of an interrupted recording under its RecordingNumber (not 0) until taken;
// a second one under the same number replaces the first.
void DepositInterrupted(FinishedRecording recording);
// The interrupted recording numbered `recordingNumber`, removed from the store; nothing when none.
std::optional<FinishedRecording> TakeInterrupted(std::intptr_t recordingNumber);
// Every finished recording deposited and not yet taken, in the order deposited; those are
// removed from the store.
std::vector<FinishedRecording> TakeAllFinished();
// Recordings deposited and not yet taken.
int PendingFinishes();

}  // namespace recording
