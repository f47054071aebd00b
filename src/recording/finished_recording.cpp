#include "recording/finished_recording.h"

#include "recording/record_job.h"

#include <map>
#include <mutex>

namespace recording {

namespace {

std::mutex storeMutex;
std::uintptr_t lastTicket = 0;

std::map<std::uintptr_t, FinishedRecording>& Store() {
    static std::map<std::uintptr_t, FinishedRecording> store;
    return store;
}

}  // namespace

std::uintptr_t DepositFinished(FinishedRecording recording) {
    std::lock_guard lock(storeMutex);
    if (++lastTicket == 0) ++lastTicket;
    Store()[lastTicket] = std::move(recording);
    return lastTicket;
}

std::optional<FinishedRecording> TakeFinished(std::uintptr_t ticket) {
    std::lock_guard lock(storeMutex);
    auto it = Store().find(ticket);
    if (it == Store().end()) return std::nullopt;
    FinishedRecording recording = std::move(it->second);
    Store().erase(it);
    return recording;
}

std::vector<FinishedRecording> TakeAllFinished() {
    std::lock_guard lock(storeMutex);
    std::vector<FinishedRecording> all;
    for (auto& [ticket, recording] : Store()) all.push_back(std::move(recording));
    Store().clear();
    return all;
}

int PendingFinishes() {
    std::lock_guard lock(storeMutex);
    return static_cast<int>(Store().size());
}

bool IsEncodedWhileRecording(const FinishedRecording& recording) {
    const std::string& path = recording.tempAviPath;
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0;
}

FinishedRecording FinishedFromJob(const RecordJob& job, std::string tempAviPath,
                                  std::string tempWavPath) {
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
    finished.StoppedBy = job.StoppedBy;
    finished.StoppedFolder = job.StoppedFolder;
    finished.StopAfterSeconds = job.StopAfterSeconds;
    return finished;
}

}  // namespace recording
