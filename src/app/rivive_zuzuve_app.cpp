#include "app/rivive_zuzuve_app.h"

#include "app/log_lines.h"
#include "app/main_tray.h"
#include "app/remote_control.h"
#include "app/rivive_zuzuve_dlg.h"
#include "app/session_end.h"
#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/left_recordings.h"
#include "platform/core/exit_signals.h"
#include "platform/core/instance_lock.h"
#include "platform/session/logind_lock.h"
#include "platform/core/message_box.h"
#include "recording/temp_files.h"

#include <QTimer>

#include <string>

namespace app {

bool CRiviveZuzuveApp::InitInstance(bool tray) {
    LoadLanguageFiles("Languages\\*.xml");
    if (GetLanguageCount() > 0) SelectLanguage("English");

    // Held until the process ends, like a mutex that is never closed.
    static platform::InstanceLock lock(kAppName);
    if (!lock.Acquire()) {
        // The command that started this copy sends its command to the one that runs.
        if (tray) return false;
        platform::MessageBox(0, GetText("MsgBox", "RecordIsRuning"), kAppName, platform::MB_OK);
        return false;
    }
    lock.Leak();

    // Outlives the window: what the threads share stays valid until every thread has ended.
    RecorderSession session;
    {
        CRiviveZuzuveDlg dlg(nullptr, &session);  // window-modal without an owner: it blocks no other window
        // A logout, a shutdown or the closing of the terminal: the recording is saved first.
        platform::ExitSignals exitSignals([&dlg](int signal) {
            WriteLogLine(std::string(platform::SignalName(signal)) + " received: the recorder saves and ends");
            dlg.EndSession();
        });
        if (!exitSignals.Installed()) WriteLogLine("Exit signals cannot be watched: they end the recorder at once");
        // The login manager waits for a recording to be saved, and says when the machine goes down.
        platform::LogindDelayLock delayLock([](const std::string& line) { WriteLogLine(line); },
                                            [&dlg] { dlg.EndSession(); });
        dlg.SetRecordingRunsHook([&delayLock](bool runs) {
            if (runs) delayLock.Take();
            else delayLock.Release();
        });
        // Commands from outside, once the window is up and before any box it may show.
        RemoteControl remote(dlg);
        // Once the window is up: what the last session's end saved, and recordings an earlier run
        // left unfinished (no other copy runs).
        QTimer::singleShot(0, &dlg, [&dlg, &remote, tray] {
            remote.Register();
            if (tray) {
                if (dlg.Tray() && dlg.Tray()->CanHideWindow()) dlg.hide();
                else dlg.MinimizeQuietly();
            }
            CloseRecordingOnExit(&dlg);
            TellSessionEndSaves(dlg.Handle(), dlg.ConfigPath());
            finishing::OfferLeftRecordings(dlg.Handle(), dlg.Settings(), recording::GetTempFolder());
        });
        dlg.exec();
        remote.Close();  // no event loop answers from here on
        CloseRecordingOnExit(nullptr);
        dlg.SetRecordingRunsHook({});
    }
    return false;
}

}  // namespace app
