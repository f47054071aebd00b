/*
 * Keeps the records of ended recordings until the user-interface side takes them. Finished ones
 * sit in a map keyed by tickets from a counter, interrupted ones in a second map keyed by
 * recording number. Every function holds the one Guarded store's lock for its whole body, so a
 * take and a deposit never interleave.
 */
#include "recording/finished_recording.h"

#include "platform/core/guarded.h"
#include "recording/record_job.h"

#include <map>

namespace recording {

namespace {

struct Store {
    // Last ticket handed out; 0 only before the first deposit.
    std::uintptr_t lastTicket = 0;
    // Ordered by ticket, so iteration follows deposit order as long as the counter has not
    // wrapped.
    std::map<std::uintptr_t, FinishedRecording> recordings;
    std::map<std::intptr_t, FinishedRecording> interrupted;  // by recording number
};

platform::Guarded<Store>& TheStore() {
    static platform::Guarded<Store> store;
    return store;
}

}  // namespace

std::uintptr_t DepositFinished(FinishedRecording recording) {
    auto store = TheStore().Lock();
    // Tickets rise by one and skip 0, so 0 never names a recording; after the counter's maximum
    // the next ticket is 1.
    if (++store->lastTicket == 0) ++store->lastTicket;
    store->recordings[store->lastTicket] = std::move(recording);
    return store->lastTicket;
}

std::optional<FinishedRecording> TakeFinished(std::uintptr_t ticket) {
    auto store = TheStore().Lock();
    auto it = store->recordings.find(ticket);
    if (it == store->recordings.end()) return std::nullopt;
    // Moved out before the erase, which would destroy it.
    FinishedRecording recording = std::move(it->second);
    store->recordings.erase(it);
    return recording;
}

void DepositInterrupted(FinishedRecording recording) {
    // A number of 0 means unknown; such a record is dropped and can never be taken.
    if (recording.RecordingNumber == 0) return;
    auto store = TheStore().Lock();
    store->interrupted[recording.RecordingNumber] = std::move(recording);
}

std::optional<FinishedRecording> TakeInterrupted(std::intptr_t recordingNumber) {
    auto store = TheStore().Lock();
    auto it = store->interrupted.find(recordingNumber);
    if (it == store->interrupted.end()) return std::nullopt;
    FinishedRecording recording = std::move(it->second);
    store->interrupted.erase(it);
    return recording;
}

std::vector<FinishedRecording> TakeAllFinished() {
    auto store = TheStore().Lock();
    std::vector<FinishedRecording> all;
    // Map order is ticket order, so the vector lists the oldest deposit first.
    for (auto& [ticket, recording] : store->recordings) all.push_back(std::move(recording));
    store->recordings.clear();
    return all;
}

// Counts finished recordings only; interrupted records are not included.
int PendingFinishes() { return static_cast<int>(TheStore().Lock()->recordings.size()); }

bool IsEncodedWhileRecording(const FinishedRecording& recording) {
    const std::string& path = recording.tempAviPath;
    // Judged by the temporary video path's extension: "rec.mp4" gives true, while ".mp4" alone
    // (size 4) gives false.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0;
}

FinishedRecording FinishedFromJob(const RecordJob& job, std::string tempAviPath,
                                  std::string tempWavPath) {
    // InterruptReason, RecordingNumber, KeepOnCancel and IndexMissing are left at their defaults
    // here.
    FinishedRecording finished;
    finished.tempAviPath = std::move(tempAviPath);
    finished.tempWavPath = std::move(tempWavPath);
    finished.VideoType = job.VideoType;
    finished.AutoSave = job.AutoSave;
    finished.RecordAudio = job.RecordAudio;
    finished.RecordMode = job.RecordMode;
    finished.RecordedSeconds = job.RecordedSeconds;
    finished.SoundMissingMs = job.SoundMissingMs;
    finished.SoundLostSources = job.SoundLostSources;
    finished.SoundProgramMissing = job.SoundProgramMissing;
    finished.SoundTracks = job.SoundTracks;
    finished.StoppedBy = job.StoppedBy;
    finished.StoppedFolder = job.StoppedFolder;
    finished.StopAfterSeconds = job.StopAfterSeconds;
    return finished;
}

}  // namespace recording
