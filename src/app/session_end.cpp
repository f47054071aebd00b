#include "app/session_end.h"

#include "app/rivive_zuzuve_dlg.h"
#include "recording/recording_control.h"

#include "companions/diary/diary.h"
#include "finishing/session_end_save.h"
#include "platform/core/message_box.h"
#include "recording/finished_recording.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace app {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int DefaultButton(unsigned type) {
    switch (type & 0xF) {
        case platform::MB_OK: return platform::IDOK;
        case platform::MB_YESNO: return platform::IDNO;
        default: return platform::IDCANCEL;
    }
}

std::atomic<CRiviveZuzuveDlg*> exitingWindow{nullptr};

// Runs inside an exit() called while the window runs (never after main's own return, which
// clears the window first).
void CloseRecordingAtExit() {
    CRiviveZuzuveDlg* dlg = exitingWindow.exchange(nullptr);
    if (!dlg) return;
    recording::RecordingControl* control = dlg->Recording();
    if (control && control->Job().ThreadActive) {
        WriteLogLine("The recorder is ending during a recording: it is closed and kept for the next start");
        // Nothing is shown any more: a box the recording thread asks for is answered at once.
        platform::DismissWorkerBoxes();
        recording::RecordJob& job = control->Job();
        job.Paused = 0;
        job.Running = 0;
        constexpr auto kSlice = std::chrono::milliseconds(50);
        for (int i = 0; i < 60 && job.ThreadActive; ++i) std::this_thread::sleep_for(kSlice);
    }
    // The threads of the sound server, the hot keys and the recording are still running: the
    // process ends here rather than destroy what they use under them.
    WriteLogLine("The recorder ends: its display is gone");
    std::_Exit(1);
}

}  // namespace

void CloseRecordingOnExit(CRiviveZuzuveDlg* dlg) {
    static const bool registered = std::atexit(CloseRecordingAtExit) == 0;
    if (!registered) return;
    exitingWindow = dlg;
}

void AnswerBoxesUnattended() {
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest& box) {
        std::string text = box.text;
        for (char& c : text)
            if (c == '\n') c = ' ';
        WriteLogLine("Not shown at the session's end: " + text);
        return DefaultButton(box.type);
    });
}

void CloseModalWindows(QWidget* keep) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == keep || !window->isVisible() || window->windowModality() == Qt::NonModal) continue;
        if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
        else window->close();
    }
}

void SaveRecordingsAtSessionEnd(const std::string& autoSaveDir, const std::string& configPath,
                                const audio::CompressedSoundFormat& joinFormat) {
    std::vector<std::string> saved;
    for (const recording::FinishedRecording& rec : recording::TakeAllFinished()) {
        for (std::string& path : finishing::SaveAtSessionEnd(rec, autoSaveDir, joinFormat))
            saved.push_back(std::move(path));
    }
    if (!finishing::NoteSessionEndSaves(FolderOf(configPath), saved))
        WriteLogLine("What was saved could not be noted for the next start: " +
                     finishing::SessionEndNotePath(FolderOf(configPath)));
}

void TellSessionEndSaves(platform::WindowHandle mainWindow, const std::string& configPath) {
    finishing::TellSessionEndSaves(mainWindow, FolderOf(configPath));
}

}  // namespace app
