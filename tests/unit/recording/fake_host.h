/*
 * Implements the RecordingHost hooks with public fields, so a test sets what the host reports
 * before a call and reads back what the recording code did. Calls with side effects append a tag
 * to events in the order they are made. Area-control changes go to areaCalls as "all on", "modes
 * off" and so on. Status calls update fields that mirror the status window. The three atomics are
 * handed out by reference, so the code under test and the test share the same counters.
 */
#pragma once
// A stand-in for the main window, the Select Area page and the status window.
#include "recording/recording_host.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rectest {

using namespace recording;

class FakeHost : public RecordingHost {
public:
    settings::RecordSettings settings;
    std::atomic<std::int32_t> isRecording{0}, hookInstalled{0}, cancelConvert{0};
    AreaTexts typed{"100", "100", "300", "200"};
    std::string shown = "-";  // the run state shown last: idle, recording, paused
    std::vector<std::string> areaCalls;  // "all off", "modes on", ...
    std::vector<std::string> events;
    // hookResult is what InstallClickHook returns, and waveIn is the device count
    // WaveInDeviceCount reports.
    int screenWidth = 1920, screenHeight = 1080, waveIn = 1, hookResult = 7;
    int statusX = 0, statusY = 0, statusW = 0, statusH = 0;
    bool statusPaused = false, statusVisible = false, clockRunning = false;
    std::int64_t elapsed = 0;

    platform::WindowHandle mainWindow = 42;
    platform::WindowHandle MainWindow() override { return mainWindow; }
    settings::RecordSettings& Settings() override { return settings; }
    std::atomic<std::int32_t>& IsRecording() override { return isRecording; }
    std::atomic<std::int32_t>& HookInstalled() override { return hookInstalled; }
    std::atomic<std::int32_t>& CancelConvert() override { return cancelConvert; }
    void InvalidateMain(bool erase) override { events.push_back(erase ? "invalidate-erase" : "invalidate"); }
    void MinimizeMain() override { events.push_back("minimize"); }
    void ShowMainForeground() override { events.push_back("show-main"); }
    void RestoreMainToTop() override { events.push_back("restore-main"); }
    void ShowRunState(RunState state) override {
        // Any state that is neither Idle nor Recording shows as "paused".
        shown = state == RunState::Idle ? "idle" : state == RunState::Recording ? "recording" : "paused";
    }
    int ScreenWidth() override { return screenWidth; }
    int ScreenHeight() override { return screenHeight; }
    // Zero makes DesktopWidth and DesktopHeight fall back to the screen size, which is 1920 × 1080
    // unless a test changes it.
    int desktopWidth = 0, desktopHeight = 0;  // 0: the screen's
    int DesktopWidth() override { return desktopWidth ? desktopWidth : screenWidth; }
    int DesktopHeight() override { return desktopHeight ? desktopHeight : screenHeight; }
    int WaveInDeviceCount() override { return waveIn; }
    std::string tempWav;
    std::string TempWavPath() override { return tempWav; }
    int InstallClickHook() override {
        events.push_back("hook");
        return hookResult;
    }
    void RemoveClickHook() override { events.push_back("unhook"); }
    AreaTexts TypedArea() override { return typed; }
    void EnableAreaControls(AreaControls which, bool enable) override {
        areaCalls.push_back(std::string(which == AreaControls::All ? "all" : "modes") + (enable ? " on" : " off"));
    }
    void StatusSetPaused(bool paused) override { statusPaused = paused; }
    void StatusShow() override {
        statusVisible = true;
        events.push_back("status-show");
    }
    void StatusHide() override {
        statusVisible = false;
        events.push_back("status-hide");
    }
    void StatusPlace(int x, int y, int w, int h) override {
        statusX = x, statusY = y, statusW = w, statusH = h;
        events.push_back("status-place");
    }
    void StatusRunClock(bool run) override {
        clockRunning = run;
        // Only stopping the clock is logged, so events shows where a clock stop falls among the
        // show, hide and place calls.
        if (!run) events.push_back("clock-stop");
    }
    std::int64_t StatusElapsedSeconds() override { return elapsed; }
    // Only this call and the test itself change elapsed; nothing here advances it.
    void StatusResetElapsed() override { elapsed = 0; }
    // Only the last value set is kept, in the countdown field declared below.
    void StatusSetCountdown(std::int64_t seconds) override { countdown = seconds; }
    std::int64_t countdown = 0;
    std::vector<recording::Monitor> monitors;
    std::string mainMonitor;
    std::vector<recording::Monitor> Monitors() override { return monitors; }
    std::string MainWindowMonitor() override { return mainMonitor; }
};

}  // namespace rectest
