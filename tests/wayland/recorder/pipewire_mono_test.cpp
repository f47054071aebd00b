// Sound through PipeWire's pulse service, read with the wave-in device: a stereo output recorded
// in mono keeps the level it has in each channel, as it does on PulseAudio.
#include "platform/core/messages.h"
#include "platform/sound/wave_in.h"
#include "support/desktop.h"
#include "support/test_support.h"

#include <QProcess>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace platform;

namespace {

TEST(PipeWireSound, AStereoToneRecordedInMonoKeepsItsLevel) {
    // Skipped unless the Wayland session is up and pactl can reach a sound server, since
    // std::system returns non-zero when pactl fails.
    if (!std::getenv("WAYLAND_DISPLAY") || std::system("pactl info >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs the Wayland session: scripts/session --wayland";
    ASSERT_NE(testsupport::Shell("pactl info").find("PipeWire"), std::string::npos)
        << "the sound server is not PipeWire's pulse service";
    testsupport::TempDir dir;
    const std::string tone = dir.File("stereo.wav");
    // A 20-second 440 Hz sine at half scale in both channels of 16-bit 44100 Hz audio, long enough
    // to outlast the two seconds of buffers read below.
    testsupport::Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "20", "sine", "440", "vol",
                             "0.5"});
    QProcess player;
    // Played onto the rz_null sink, so the default source, its monitor, carries the tone.
    player.start("paplay", {"-d", "rz_null", QString::fromStdString(tone)});
    ASSERT_TRUE(player.waitForStarted());

    // The default source is the monitor of rz_null (scripts/session).
    WaveInApi& waveIn = SystemWaveIn();
    MessageWindow window;
    std::vector<WAVEHDR*> handedBack;
    // With CALLBACK_WINDOW each filled buffer comes back as MM_WIM_DATA with its header in lParam;
    // the waits below count these.
    window.On(MM_WIM_DATA, [&](WPARAM, LPARAM l) {
        handedBack.push_back(reinterpret_cast<WAVEHDR*>(l));
        return 0;
    });
    // In field order: PCM, one channel, 22050 samples a second, 44100 bytes a second, 2-byte
    // blocks, 16 bits, no extra bytes.
    const WAVEFORMATEX mono{1, 1, 22050, 44100, 2, 16, 0};
    HWAVEIN device = 0;
    ASSERT_EQ(waveIn.waveInOpen(&device, WAVE_MAPPER, &mono, window.Handle(), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    // Eight quarters of a second; the first ones may begin with the monitor's silence.
    constexpr int kBuffers = 8;
    // A quarter second rounded down to whole blocks: 44100 / 4 = 11025 bytes, / 2 = 5512 blocks,
    // so 11024 bytes a buffer.
    std::vector<std::vector<char>> data(kBuffers, std::vector<char>(mono.nAvgBytesPerSec / 4 / mono.nBlockAlign * mono.nBlockAlign));
    // Each header lives on the heap so its address, which the device holds, does not move as the
    // vector grows.
    std::vector<std::unique_ptr<WAVEHDR>> headers;
    for (auto& bytes : data) {
        headers.push_back(std::make_unique<WAVEHDR>());
        headers.back()->lpData = bytes.data();
        headers.back()->dwBufferLength = static_cast<std::uint32_t>(bytes.size());
        ASSERT_EQ(waveIn.waveInPrepareHeader(device, headers.back().get(), sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveIn.waveInAddBuffer(device, headers.back().get(), sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveIn.waveInStart(device), MMSYSERR_NOERROR);
    // Kept rather than asserted, so the device is closed and the player stopped before a failure
    // ends the test.
    const bool filled = testsupport::WaitUntil([&] { return handedBack.size() == kBuffers; },
                                               std::chrono::seconds(10));
    waveIn.waveInReset(device);
    // Gives any buffer handed back after the reset time to arrive before its header is unprepared.
    testsupport::WaitUntil([&] { return handedBack.size() == kBuffers; });
    for (auto& h : headers) waveIn.waveInUnprepareHeader(device, h.get(), sizeof(WAVEHDR));
    EXPECT_EQ(waveIn.waveInClose(device), MMSYSERR_NOERROR);
    player.kill();
    player.waitForFinished();
    ASSERT_TRUE(filled);

    int peak = 0;
    // Only the last four buffers count, past any silence at the start.
    for (int i = kBuffers / 2; i < kBuffers; ++i) {
        const WAVEHDR& h = *headers[i];
        // Each sample is two bytes, copied out so lpData's alignment does not matter.
        for (std::uint32_t at = 0; at + 2 <= h.dwBytesRecorded; at += 2) {
            std::int16_t sample;
            std::memcpy(&sample, h.lpData + at, 2);
            peak = std::max(peak, std::abs(int{sample}));
        }
    }
    // Added at -3 dB instead, the two channels give 0.71.
    EXPECT_NEAR(peak / 32768.0, 0.5, 0.05);
}

}  // namespace
