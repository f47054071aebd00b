/*
 * Runs the replay buffer on top of the main window's recording control. buffer_ is shared with the
 * recording job, and Running counts the buffer as live only while the job holds this very buffer
 * and runs. Start builds the options from the settings and hands the buffer to the recording
 * control. Save first cuts the current fragment, then writes the kept span to a free file name in
 * the automatic folder. Stop goes through the same Stop command as a recording.
 */
#include "app/replay_control.h"

#include "app/rivive_zuzuve_dlg.h"
#include "companions/diary/diary.h"
#include "finishing/output_names.h"
#include "finishing/replay_save.h"
#include "platform/core/temp_names.h"
#include "recording/recording_control.h"
#include "resources/resource_ids.h"
#include "settings/default_folder.h"
#include "settings/record_settings.h"
#include "settings/replay_seconds.h"

#include <algorithm>
#include <cstdio>

namespace app {

namespace {

std::string Megabytes(std::size_t bytes) {
    char text[32];
    // For example, 13107200 bytes gives "12.5 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

std::string Seconds(std::int64_t ms) {
    char text[32];
    // For example, 30000 ms gives "30.0 s".
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    return text;
}

}  // namespace

bool ReplayControl::Running() const {
    recording::RecordingControl* recording = dlg_.Recording();
    return buffer_ && recording && recording->Job().Replay == buffer_ && recording->Job().Running;
}

std::string ReplayControl::Held() const {
    if (!Running()) return {};
    const recording::ReplayHeld held = buffer_->Store().Held();
    return "the last " + Seconds(held.toMs - held.fromMs) + " (" + Megabytes(held.memoryBytes) + " in memory, " +
           Megabytes(held.spilledBytes) + " on disk)";
}

ReplayAnswer ReplayControl::Start() {
    recording::RecordingControl* recording = dlg_.Recording();
    if (Running()) return {false, "the replay buffer runs already"};
    if (!recording) return {false, "the recorder is still starting"};
    if (dlg_.Flags().IsRecording) return {false, "a recording runs: stop it before starting the replay buffer"};
    if (recording->Job().ThreadActive) return {false, "the last recording is still being closed: try again in a moment"};
    const settings::RecordSettings& settings = dlg_.Settings();
    // A result of 0 means the buffer is turned off in the settings.
    const int seconds = settings::ReplayKeepSeconds(settings.ReplaySeconds);
    if (seconds == 0)
        return {false, "the replay buffer is off: set how many seconds it keeps on the Output page "
                       "([Output Settings] ReplaySeconds, 5 to 3600)"};
    recording::ReplayOptions options;
    options.keepMs = std::int64_t{seconds} * 1000;
    // The budget is never under 16 MB: a setting of 8 gives 16 << 20 = 16777216 bytes, and 256
    // gives 268435456.
    options.memoryBudget = static_cast<std::size_t>(std::max(16, settings.ReplayMemoryMB)) << 20;
    options.spillFolder = platform::GetTempFolder();
    buffer_ = std::make_shared<recording::ReplayBuffer>(options);
    recording->StartReplay(buffer_);
    // A failed StartReplay shows only as Running staying false; the buffer is then released.
    if (!Running()) {
        buffer_.reset();
        return {false, "the replay buffer did not start: the recorder's window or log says why"};
    }
    WriteLogLine("Replay buffer started: it keeps the last " + std::to_string(seconds) + " s");
    return {true, "replay buffer started: it keeps the last " + std::to_string(seconds) + " s"};
}

ReplayAnswer ReplayControl::Stop() {
    if (!Running()) return {false, "the replay buffer is not running"};
    dlg_.RunCommand(resources::main_window::IDC_STOP);
    // Checked afterwards because the Stop command reports no result of its own.
    if (Running()) return {false, "the replay buffer did not stop"};
    buffer_.reset();
    WriteLogLine("Replay buffer stopped");
    return {true, "replay buffer stopped"};
}

ReplayAnswer ReplayControl::Save(int seconds) {
    if (!Running()) return {false, "the replay buffer is not running"};
    // A late cut does not abort the save: it ends at the last fragment already closed.
    if (!buffer_->Cut(kCutWaitMs))
        WriteLogLine("The replay writer did not end its fragment in time: the save ends at the last one");
    std::string folder = dlg_.Settings().AutoSaveDir;
    if (folder.empty()) folder = settings::DefaultAutoSaveDir();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string path = finishing::FreeOutputPath(folder, settings::kVideoMp4);
    const finishing::ReplaySaved saved =
        finishing::SaveReplay(buffer_->Store(), std::int64_t{std::max(0, seconds)} * 1000, path,
                              platform::GetTempFolder());
    if (!saved.ok) {
        // The buffer is left untouched, so Held() still reports its contents for another try.
        const std::string text = "the replay could not be saved: " + saved.why + "; the buffer still holds " +
                                 Held() + ", ready for another save";
        WriteLogLine("Replay save failed: " + text);
        return {false, text};
    }
    const std::string text = "replay saved: " + path + " (" + Seconds(saved.span.toMs - saved.span.fromMs) + ")";
    WriteLogLine(text);
    // The path lets RemoteControl report the saved file to the bus.
    return {true, text, path};
}

}  // namespace app
