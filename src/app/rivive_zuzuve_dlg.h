#pragma once
// CRiviveZuzuveDlg: the recorder's one main window, caption-less and skinned. It owns the
// settings, the recording control (with the recording thread) and the finishing stage (with its
// workers), holds the four page slots, receives every private message through its dispatch table
// and closes the recorder in one order (Shutdown). The flags the threads share live in the
// application's RecorderSession, which outlives the window.
// Thread contract: lives on the user-interface thread; other threads reach it only through
// PostMessage/SendMessage on Handle() and the atomic flags of Flags().
#include "app/recorder_session.h"
#include "platform/core/messages.h"
#include "recording/recording_host.h"
#include "settings/record_settings.h"
#include "skin/bitmap_ex.h"

#include <QBrush>
#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class QLabel;

namespace audio {
class CWaveInCapture;
class SoundCapture;
}
namespace recording {
class CFlashingWnd;
class RecordingControl;
}
namespace skin {
class CBmpButton;
}

namespace app {

class HelpMenu;
class MainRecordingHost;
class MainTray;
class ReplayControl;
struct ReplayAnswer;

class CRiviveZuzuveDlg : public QDialog {
    Q_OBJECT
public:
    // Without a session (tests) the window keeps one of its own.
    explicit CRiviveZuzuveDlg(QWidget* parent = nullptr, RecorderSession* session = nullptr);
    ~CRiviveZuzuveDlg() override;

    platform::WindowHandle Handle() const { return messages_.Handle(); }
    settings::RecordSettings& Settings() { return settings_; }
    MainFlags& Flags() { return session_.flags; }
    audio::SharedCompressedFormat& CompressedFormat() { return session_.compressedFormat; }
    std::string ConfigPath() const;

    // The dispatch table: other parts install their handlers for the private messages here
    // (a later On() for the same message replaces the earlier handler).
    platform::MessageWindow& Messages() { return messages_; }
    // Commands of buttons and menus (control or command id -> handler); replaces any earlier one.
    void OnCommand(int id, std::function<void()> handler);
    // Runs the handler of a command; false when there is none.
    bool RunCommand(int id);
    // Replaces where click marks go (1 left, 2 right); by default the recording control's job.
    void SetClickMarkHandler(std::function<void(int)> handler) { clickMark_ = std::move(handler); }
    // Replaces the recorder's own sound capture (for tests); set before the window is first shown.
    void SetSoundCapture(audio::SoundCapture* sound) { sound_ = sound; }
    // The recorder's own sound capture; null when another one was set or before initialisation.
    audio::CWaveInCapture* WaveInCapture() const { return capture_.get(); }
    // Created when the window initialises; null before.
    recording::RecordingControl* Recording() const { return recording_.get(); }
    MainRecordingHost* RecordingHost() const { return recordingHost_.get(); }
    ReplayControl& Replay() { return *replay_; }
    recording::CFlashingWnd* FlashingFrame() const { return flashing_.get(); }

    // Page slots 0-3 (Select Area, Video, Audio, Output): placeholders until a page is installed.
    // InstallPage puts the page in the slot's place and state; the placeholder is deleted.
    QWidget* Page(int index) const;
    void InstallPage(int index, QWidget* page);
    // Windows that the main window shows or hides for others; null until they exist.
    void SetStatusWindow(QWidget* window) { statusWindow_ = window; }
    void SetProgressWindow(QWidget* window) { progressWindow_ = window; }
    QWidget* StatusWindow() const { return statusWindow_; }
    QWidget* ProgressWindow() const { return progressWindow_; }
    // The tray icon with its menu, and the Help menu.
    MainTray* Tray() const { return tray_.get(); }
    HelpMenu* Help() const { return help_.get(); }

    // Close button (also the system close command).
    void OnCloseButton();
    // Tray menu Exit.
    void OnTrayExit();
    // What a replay command from the tray or the hot key did: a refusal or a failed save is shown
    // in a box (the buffer is kept), the rest is logged.
    void TellReplay(const ReplayAnswer& answer);
    // Escape on the progress window: while a recording is converted or saved, asks as Exit
    // does whether to stop it and quit (the recording kept); else nothing.
    void OnProgressEscape();
    // The exit routine: Shutdown with the settings saved.
    void OnCancel();
    // The one shutdown order of every way out (Close, tray Exit, a worker ending the recorder,
    // the deferred quit): refuses new starts, stops the recording and joins its thread, stops
    // and joins the copy and converter workers, saves the settings (unless told not to),
    // removes the frame, hook, tray icon and hot keys and ends the dialog. Message boxes asked
    // for by workers are dismissed meanwhile, so no wait hangs. Runs once; later calls do nothing.
    void Shutdown(bool saveSettings);
    // The desktop session ends (an exit signal, the login manager): the shutdown order, with the
    // recording that runs or waits to be finished saved without asking anyone. Dialogs and boxes
    // open on this thread are closed first (their recordings kept), and the shutdown runs once
    // their event loops have returned.
    void EndSession();
    bool EndingSession() const { return endingSession_; }
    // Told when a recording starts (true) and when it goes back to idle (false).
    void SetRecordingRunsHook(std::function<void(bool)> hook) { recordingRuns_ = std::move(hook); }
    void RecordingRuns(bool runs) {
        if (recordingRuns_) recordingRuns_(runs);
    }
    // Start, Pause and Stop enabled as the state wants them (see recording::RunState).
    void ShowRunState(recording::RunState state);
    // A quit has been decided (it may still wait for a worker): from now on Start is refused.
    void BeginQuit();
    bool Quitting() const { return session_.quitting; }

    // Page buttons 1052, 1053, 1055, 1056: check the chosen one and show its page only.
    void ShowPage(int command);
    void OnMini();
    void OnSysCommand(int command);
    // Minimise or restore for the program itself: not taken for the user's system command.
    void MinimizeQuietly();
    void ShowNormalQuietly();

    // Controls by id (buttons, status lines, the page area).
    QWidget* Control(int id) const;
    skin::CBmpButton* Button(int id) const;
    // The page area relative to the window's top-left corner.
    platform::Rect PageArea() const { return pageArea_; }
    bool Initialised() const { return initialised_; }

protected:
    bool OnInitDialog();
    void setVisible(bool visible) override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override {}  // Escape never closes the window; OnCancel does

private:
    void ApplySkin();
    void InstallMessageMap();
    void InstallTrayAndHelp();
    void ColourStatics();
    void UpdateStatusLines();
    void SetLineText(int id, const std::string& text);
    void WriteStartLine();
    void SaveSettingsOrLog();
    void ClickMark(int state);
    // While recording or converting a quit is refused (or the conversion asked to stop): true.
    bool QuitRefused();

    platform::MessageWindow messages_;
    settings::RecordSettings settings_;
    std::unique_ptr<RecorderSession> ownSession_;
    RecorderSession& session_;
    MainFlags& flags_;
    bool initialised_ = false;
    bool miniInProgress_ = false;  // the window's own state change, not a system command
    bool ending_ = false;
    bool shutDown_ = false;  // Shutdown has run
    bool endingSession_ = false;
    int endSessionTries_ = 0;

    skin::CBitmapEx background_;
    std::unordered_map<int, skin::CBmpButton*> buttons_;
    std::array<QWidget*, 4> pages_{};
    platform::Rect pageArea_{};
    QBrush staticBrush_;
    QWidget* statusWindow_ = nullptr;
    QWidget* progressWindow_ = nullptr;
    std::unordered_map<int, std::function<void()>> commands_;
    std::function<void(int)> clickMark_;
    std::function<void(bool)> recordingRuns_;
    audio::SoundCapture* sound_ = nullptr;
    // Destroyed in reverse order: the control before its sound capture, its host and the frame
    // it draws.
    std::unique_ptr<audio::CWaveInCapture> capture_;
    std::unique_ptr<recording::CFlashingWnd> flashing_;
    std::unique_ptr<MainRecordingHost> recordingHost_;
    std::unique_ptr<recording::RecordingControl> recording_;
    std::unique_ptr<ReplayControl> replay_;
    std::unique_ptr<MainTray> tray_;
    std::unique_ptr<HelpMenu> help_;
};

}  // namespace app
