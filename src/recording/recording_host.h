#pragma once
// What the recording control needs of the main window, the Select Area page and the status
// window, said as what the recording means (the state to show, the area typed), never as the
// windows' controls. The main window implements it; tests drive the control with a stand-in.
// Thread contract: every call comes from the user-interface thread.
#include "platform/core/types.h"
#include "recording/monitors.h"
#include "settings/record_settings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace recording {

class ReplayBuffer;

// What the Start, Pause and Stop buttons offer:
//   Idle        Start on, Pause off, Stop off
//   Recording   Start off, Pause on, Stop on
//   Paused      Start on (resumes), Pause off, Stop on
enum class RunState { Idle, Recording, Paused };

// The Left, Top, Width and Height of the Select Area page as typed.
struct AreaTexts {
    std::string left, top, width, height;
};

// The Select Area page's controls: all of them, or only the choice of what is recorded (Full
// Screen, Selected Region and the monitor list).
enum class AreaControls { All, ModeChoices };

// A window's size in screen pixels.
struct PixelSize {
    int width = 0, height = 0;
};

class RecordingHost {
public:
    virtual ~RecordingHost() = default;

    // --- main window
    virtual platform::WindowHandle MainWindow() = 0;
    virtual settings::RecordSettings& Settings() = 0;
    virtual std::atomic<std::int32_t>& IsRecording() = 0;
    virtual std::atomic<std::int32_t>& HookInstalled() = 0;
    virtual std::atomic<std::int32_t>& CancelConvert() = 0;
    virtual void InvalidateMain(bool erase) = 0;
    virtual void MinimizeMain() = 0;
    // Shows the main window in its normal state and brings it to the foreground.
    virtual void ShowMainForeground() = 0;
    // Gives the main window the focus, brings it to the top and restores it.
    virtual void RestoreMainToTop() = 0;
    // The Start, Pause and Stop buttons show `state` (see RunState).
    virtual void ShowRunState(RunState state) = 0;
    // Size of the primary screen in screen pixels (as every area, whatever scale the windows are
    // drawn at).
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    // Size of the whole desktop (every screen side by side) from its top-left corner; a region
    // is recorded where it lies on it.
    virtual int DesktopWidth() { return ScreenWidth(); }
    virtual int DesktopHeight() { return ScreenHeight(); }
    // The monitors of the desktop; none or one: Full Screen is the primary screen.
    virtual std::vector<Monitor> Monitors() { return {}; }
    // The name of the monitor the main window is on (empty when unknown).
    virtual std::string MainWindowMonitor() { return {}; }
    // Number of sound input devices.
    virtual int WaveInDeviceCount() = 0;
    // The temporary sound file of the last recording; empty when there is none.
    virtual std::string TempWavPath() { return {}; }
    // An interrupted recording: `text` says why it stopped and where its files are kept, and
    // `videoPath` (with `soundPath`, empty without sound) names what was kept, empty when nothing
    // was. True when the host has dealt with it (offered to finish it, or ended the recorder for a
    // quit that was waiting for it); false leaves the control to tell the user.
    virtual bool TakeInterrupted([[maybe_unused]] const std::string& text,
                                 [[maybe_unused]] const std::string& videoPath,
                                 [[maybe_unused]] const std::string& soundPath) {
        return false;
    }
    // A recording has started (true) or has gone back to idle (false): stopped or interrupted.
    virtual void RecordingRuns([[maybe_unused]] bool runs) {}
    // The click hook: SetHook / UninstallMyHook on the main window.
    virtual int InstallClickHook() = 0;
    virtual void RemoveClickHook() = 0;

    // --- Select Area page
    virtual AreaTexts TypedArea() = 0;
    virtual void EnableAreaControls(AreaControls which, bool enable) = 0;

    // --- status window
    // Sets its paused flag and gives its Pause button the look of Resume (paused) or Pause.
    virtual void StatusSetPaused(bool paused) = 0;
    virtual void StatusShow() = 0;
    virtual void StatusHide() = 0;
    // The size on the screen, in pixels, of the window given `width` × `height` in the units its
    // windows are drawn in (the same where they are not scaled).
    virtual PixelSize StatusPixelSize(int width, int height) { return {width, height}; }
    // Position and size in screen pixels, topmost.
    virtual void StatusPlace(int x, int y, int width, int height) = 0;
    // Starts (true) or stops its clock, which counts the seconds recorded.
    virtual void StatusRunClock(bool run) = 0;
    virtual std::int64_t StatusElapsedSeconds() = 0;
    virtual void StatusResetElapsed() = 0;
    // The recording stops after `seconds` (0: no time set): the window shows the time left.
    virtual void StatusSetCountdown([[maybe_unused]] std::int64_t seconds) {}
    // A replay recording keeps `buffer` (null: an ordinary recording): the window shows how much
    // it holds.
    virtual void StatusSetReplay([[maybe_unused]] std::shared_ptr<ReplayBuffer> buffer) {}
};

}  // namespace recording
