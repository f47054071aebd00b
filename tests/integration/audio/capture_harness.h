#pragma once
// Plays the parts of the main window (the test's own thread, which owns the message boxes) and
// of the recording thread (a std::thread) around one CWaveInCapture, against the session's sound
// server.
#include "audio/wave_in_capture.h"
#include "platform/core/messages.h"
#include "settings/record_settings.h"
#include "support/stimulus.h"
#include "support/test_support.h"
#include "wave_analysis.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace audiotest {

// Lets the user-interface side handle messages for `ms` milliseconds.
void Pump(int ms);

// A sine (1 kHz unless told, whole hertz) played into a null sink for as long as the object
// lives. The sound server makes it itself (module-sine), so a late machine cannot make it underrun.
class SinePlayer {
public:
    // `warmUp`: see WarmUpSink. `latencyMs` 0: no player asks for a particular latency, and the
    // server then lets the sink render up to two seconds ahead; otherwise a silent player asks for
    // that latency, which holds the sink there. `sink`: the null sink it plays into.
    explicit SinePlayer(const std::string& folder, bool warmUp = true, int seconds = 30, double hz = 1000,
                        int latencyMs = 100, const std::string& sink = "rz_null");
    ~SinePlayer();
    bool Playing() const;

private:
    void WarmUpSink();
    int module_ = 0;
    QProcess holder_;
};

// A microphone hearing a tone (1100 Hz unless told): a second null sink, whose monitor is made
// the default input, with the tone played into it, for the life of the object; the session's
// default input (the first null sink's monitor) comes back after.
class ToneMicrophone {
public:
    explicit ToneMicrophone(const std::string& folder, double hz = 1100);
    ~ToneMicrophone();
    bool Loaded() const { return module_ > 0 && tone_ && tone_->Playing(); }
    // The tone stops first: the server would move it to the other null sink.
    void Unload();
    static std::string Description() { return "Monitor of Tone_microphone"; }

private:
    int module_ = 0;
    std::unique_ptr<SinePlayer> tone_;
};

// What the capture's input (the default source) carried, recorded beside the capture from
// construction on: a tone of `hz` that drops out there failed as a stimulus.
class ToneReference {
public:
    ToneReference(const std::string& folder, double hz, int latencyMs = 200)
        : monitor_(folder, "@DEFAULT_SOURCE@", latencyMs), hz_(hz) {}
    // Ends the reference and judges the tone in it.
    testsupport::StimulusVerdict Verdict();

private:
    testsupport::MonitorReference monitor_;
    double hz_;
};

// One recording of a tone and what its reference says of the tone.
struct ToneRun {
    WaveFile w;
    double wall = 0;  // seconds from Start to Stop
    std::string log;  // what the recorder's log gained meanwhile, when asked for
    testsupport::StimulusVerdict stimulus;
};

// Waits until the null sink renders no more than 40 ms ahead of what is heard.
void WaitForShortSinkLatency();

class CaptureHarness {
public:
    // `keepReady`: the settings' RecordAudio, so that the device is kept ready from construction.
    CaptureHarness(int bits, int channels, int rate, std::string tempFolder, bool keepReady = false);
    ~CaptureHarness();

    // Recording thread: OpenSoundFile and StartAudioRecording, then it waits for Stop.
    void Start();
    // Clears Running as Stop does and lets the recording thread finish its stop sequence.
    void Stop();

    // Pause and resume now, as the recording thread reports them.
    void Pause();
    void Resume();

    std::atomic<std::int32_t> running{0};
    settings::RecordSettings settings;
    platform::MessageWindow window;
    std::unique_ptr<audio::CWaveInCapture> capture;
    std::chrono::steady_clock::time_point started, stopped;

private:
    std::thread thread_;
    std::atomic<std::int32_t> startedFlag_{0};
    std::atomic<std::int32_t> finished_{0};
};

// After `h` stopped: what it recorded, and the reference's verdict on the tone.
ToneRun Measured(CaptureHarness& h, ToneReference& reference);

// A test that records from the session's sound server: skipped where it has no capture source;
// the texts in English, and every message box recorded instead of shown.
class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override;

    testsupport::TempDir dir;
    testsupport::MessageBoxRecorder boxes;
};

}  // namespace audiotest
