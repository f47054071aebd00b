#include "capture_harness.h"

#include "companions/phrasebook/phrasebook.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>
#include <cstdlib>

namespace audiotest {

void Pump(int ms) {
    testsupport::WaitUntil([] { return false; }, std::chrono::milliseconds(ms));
}

SinePlayer::SinePlayer(const std::string& folder, bool warmUp, int seconds, double hz, int latencyMs,
                       const std::string& sink) {
    // A module left by a test that ended abnormally would play on under this one; each test runs
    // in a process of its own, whose first player removes them.
    static const bool cleared = [] {
        testsupport::Shell("pactl list short modules 2>/dev/null | awk '$2 == \"module-sine\" {print $1}' | "
                           "xargs -r -n1 pactl unload-module");
        return true;
    }();
    (void)cleared;
    module_ = std::atoi(testsupport::Shell("pactl load-module module-sine sink=" + sink + " frequency=" +
                                           std::to_string(std::lround(hz)) + " 2>/dev/null")
                            .c_str());
    // module-sine plays at half of full scale; the tests' levels are those of the players they
    // had before, at 12000 of 32768.
    if (module_ > 0) {
        const std::string inputs = testsupport::Shell("pactl list sink-inputs 2>/dev/null");
        const std::string owner = "Owner Module: " + std::to_string(module_) + "\n";
        const std::size_t at = inputs.find(owner);
        const std::size_t head = at == std::string::npos ? std::string::npos : inputs.rfind("Sink Input #", at);
        if (head != std::string::npos)
            testsupport::Shell("pactl set-sink-input-volume " + std::to_string(std::atoi(inputs.c_str() + head + 12)) +
                               " 0.73242");  // linear
    }
    if (latencyMs > 0) {
        // Silence from a player that asks for a short latency; should it underrun, nothing is missed.
        const std::string path = folder + "silence-" + sink + ".raw";
        testsupport::WriteFile(path, std::string(std::size_t{44100} * 2 * (seconds + 5), '\0'));
        holder_.start("pacat", {"--playback", QString::fromStdString("--device=" + sink), "--format=s16le",
                                "--rate=44100", "--channels=1", QString("--latency-msec=%1").arg(latencyMs),
                                QString::fromStdString(path)});
        holder_.waitForStarted(5000);
    }
    if (warmUp)
        WarmUpSink();
    else
        Pump(300);
}

ToneMicrophone::ToneMicrophone(const std::string& folder, double hz) {
    const std::string out = testsupport::Shell(
        "pactl load-module module-null-sink sink_name=rz_mic sink_properties=device.description=Tone_microphone "
        "2>/dev/null");
    module_ = std::atoi(out.c_str());
    if (module_ <= 0) return;
    testsupport::Shell("pactl set-default-source rz_mic.monitor");
    tone_ = std::make_unique<SinePlayer>(folder, false, 60, hz, 100, "rz_mic");
}

ToneMicrophone::~ToneMicrophone() {
    Unload();
    testsupport::Shell("pactl set-default-source rz_null.monitor");
}

void ToneMicrophone::Unload() {
    tone_.reset();
    if (module_ > 0) testsupport::Shell("pactl unload-module " + std::to_string(module_));
    module_ = 0;
}

// A null sink that was idle has rendered up to two seconds ahead; a player that has just started
// is heard, and a new record stream on the monitor is served, only once that is played out. Waits
// until the sink runs at the latency the player asked for.
void SinePlayer::WarmUpSink() { WaitForShortSinkLatency(); }

void WaitForShortSinkLatency() {
    testsupport::WaitUntil(
        [] {
            const std::string sinks = testsupport::Shell("pactl list sinks 2>/dev/null");
            const std::size_t at = sinks.find("Latency: ");
            return at != std::string::npos && std::atol(sinks.c_str() + at + 9) < 40000;
        },
        std::chrono::seconds(5));
}

SinePlayer::~SinePlayer() {
    if (module_ > 0) testsupport::Shell("pactl unload-module " + std::to_string(module_) + " 2>/dev/null");
    holder_.kill();
    holder_.waitForFinished(5000);
}

bool SinePlayer::Playing() const { return module_ > 0; }

testsupport::StimulusVerdict ToneReference::Verdict() {
    const std::string why = testsupport::ToneDropout(monitor_.Stop(), testsupport::MonitorReference::kRate, hz_);
    return {!why.empty(), why};
}

CaptureHarness::CaptureHarness(int bits, int channels, int rate, std::string tempFolder, bool keepReady) {
    settings.RecordAudio = keepReady ? 1 : 0;
    settings.Audio_bits_per_sample = bits;
    settings.Audio_num_channels = channels;
    settings.Audio_samples_per_seconds = rate;
    capture = std::make_unique<audio::CWaveInCapture>(
        window.Handle(), settings, running, platform::SystemWaveIn(),
        [tempFolder] { return tempFolder; });
}

CaptureHarness::~CaptureHarness() {
    if (thread_.joinable()) {
        running = 0;
        running.notify_all();
        thread_.join();
    }
}

void CaptureHarness::Start() {
    running = 1;
    thread_ = std::thread([this] {
        capture->OpenSoundFile();
        capture->StartAudioRecording();
        started = std::chrono::steady_clock::now();
        startedFlag_ = 1;
        running.wait(1);
        capture->StopAudioRecording();
        capture->DestroySoundFile();
        finished_ = 1;
    });
    testsupport::WaitUntil([this] { return startedFlag_.load() == 1; }, std::chrono::seconds(10));
}

namespace {
std::uint32_t MsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}
}  // namespace

ToneRun Measured(CaptureHarness& h, ToneReference& reference) {
    ToneRun r;
    r.stimulus = reference.Verdict();
    r.w = ReadWave(h.capture->TempWavPath());
    r.wall = std::chrono::duration<double>(h.stopped - h.started).count();
    return r;
}

void CaptureHarness::Pause() { capture->PauseAt(MsSince(started)); }
void CaptureHarness::Resume() { capture->ResumeAt(MsSince(started)); }

void CaptureHarness::Stop() {
    running = 0;
    stopped = std::chrono::steady_clock::now();
    running.notify_all();
    testsupport::WaitUntil([this] { return finished_.load() == 1; }, std::chrono::seconds(10));
    thread_.join();
}

void SoundServerTest::SetUp() {
    if (platform::SystemWaveIn().waveInGetNumDevs() == 0)
        GTEST_SKIP() << "no sound server with a capture source (run under scripts/session)";
    LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
    SelectLanguage("English");
}

}  // namespace audiotest
