// Where the sound comes from, against the session's sound server: a 440 Hz tone played into the
// null sink is the computer's sound, and a sine source of 1100 Hz made the default input is the
// microphone. Each choice records the tones it should, at the levels set.
#include "audio/wave_in_capture.h"
#include "capture_harness.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/sound/wave_in.h"
#include "support/test_support.h"
#include "wave_analysis.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace audiotest;

constexpr double kComputerHz = 440;
constexpr double kMicrophoneHz = 1100;

// The sine source as the default input for the life of the object; the session's default input
// (the null sink's monitor) comes back after.
class SineMicrophone {
public:
    SineMicrophone() {
        const std::string out = testsupport::Shell(
            "pactl load-module module-sine-source source_name=rz_mic frequency=1100 rate=44100 2>/dev/null");
        module_ = std::atoi(out.c_str());
        if (module_ > 0) testsupport::Shell("pactl set-default-source rz_mic");
    }
    ~SineMicrophone() {
        Unload();
        testsupport::Shell("pactl set-default-source rz_null.monitor");
    }
    bool Loaded() const { return module_ > 0; }
    void Unload() {
        if (module_ > 0) testsupport::Shell("pactl unload-module " + std::to_string(module_));
        module_ = 0;
    }
    static std::string Description() {
        std::string text =
            testsupport::Shell("pactl list sources | grep -A3 'Name: rz_mic' | sed -n 's/.*Description: //p'");
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }

private:
    int module_ = 0;
};

struct Levels {
    double computer, microphone;
};

class SoundSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (platform::SystemWaveIn().waveInGetNumDevs() == 0)
            GTEST_SKIP() << "no sound server with a capture source (run under scripts/session)";
        LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
        SelectLanguage("English");
        ASSERT_TRUE(microphone.Loaded()) << "module-sine-source could not be loaded";
    }

    // Records `seconds` from the choice and measures both tones over its last two seconds.
    Levels Record(std::int32_t soundFrom, int microphoneLevel, int computerLevel, int seconds = 3) {
        CaptureHarness h(16, 1, 44100, dir.Path());
        h.settings.SoundFrom = soundFrom;
        h.settings.MicrophoneLevel = microphoneLevel;
        h.settings.ComputerSoundLevel = computerLevel;
        h.Start();
        Pump(seconds * 1000);
        h.Stop();
        const WaveFile wave = ReadWave(h.capture->SoundFilePath());
        EXPECT_TRUE(wave.valid);
        EXPECT_NEAR(Seconds(wave), seconds, 0.3);
        const std::size_t count = 2 * wave.rate;
        const std::size_t first = wave.samples.size() > count ? wave.samples.size() - count : 0;
        return {ToneLevel(wave, kComputerHz, first, count), ToneLevel(wave, kMicrophoneHz, first, count)};
    }

    testsupport::TempDir dir;
    testsupport::MessageBoxRecorder boxes;
    SineMicrophone microphone;
};

double Db(double ratio) { return 20 * std::log10(ratio); }

TEST_F(SoundSourcesTest, EachChoiceRecordsItsSourcesAtTheirLevels) {
    SinePlayer tone(dir.Path(), true, 60, kComputerHz);
    ASSERT_TRUE(tone.Playing());
    struct Case {
        const char* name;
        std::int32_t soundFrom;
        bool computer, microphone;
    } cases[] = {
        {"Microphone", settings::kSoundFromMicrophone, false, true},
        {"Computer sound", settings::kSoundFromComputer, true, false},
        {"Microphone and computer sound", settings::kSoundFromBoth, true, true},
    };
    Levels full{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Levels at100 = Record(c.soundFrom, 100, 100);
        std::printf("%s at 100 %%: 440 Hz %.4f, 1100 Hz %.4f\n", c.name, at100.computer, at100.microphone);
        // A tone that should be there is loud; one that should not is at least 40 dB below it.
        if (c.computer) EXPECT_GT(at100.computer, 0.05);
        if (c.microphone) EXPECT_GT(at100.microphone, 0.05);
        if (!c.computer) EXPECT_LT(at100.computer, at100.microphone / 100);
        if (!c.microphone) EXPECT_LT(at100.microphone, at100.computer / 100);
        if (c.soundFrom == settings::kSoundFromBoth) full = at100;
    }
    // Each source at its own level in the mix, within 1 dB.
    for (auto [microphoneLevel, computerLevel] : {std::pair{50, 150}, std::pair{150, 50}}) {
        SCOPED_TRACE(testing::Message() << microphoneLevel << " % / " << computerLevel << " %");
        const Levels mixed = Record(settings::kSoundFromBoth, microphoneLevel, computerLevel);
        std::printf("mix at %d %% / %d %%: 440 Hz %.4f, 1100 Hz %.4f\n", microphoneLevel, computerLevel,
                    mixed.computer, mixed.microphone);
        EXPECT_NEAR(Db(mixed.microphone / full.microphone), Db(microphoneLevel / 100.0), 1.0);
        EXPECT_NEAR(Db(mixed.computer / full.computer), Db(computerLevel / 100.0), 1.0);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SoundSourcesTest, AMicrophoneUnloadedMidwayLeavesTheComputerSoundToTheEndAndIsNamed) {
    SinePlayer tone(dir.Path(), true, 60, kComputerHz);
    ASSERT_TRUE(tone.Playing());
    const std::string description = SineMicrophone::Description();
    ASSERT_FALSE(description.empty());
    CaptureHarness h(16, 1, 44100, dir.Path());
    h.settings.SoundFrom = settings::kSoundFromBoth;
    h.Start();
    Pump(2000);
    microphone.Unload();
    Pump(3000);
    h.Stop();
    const WaveFile wave = ReadWave(h.capture->SoundFilePath());
    ASSERT_TRUE(wave.valid);
    EXPECT_NEAR(Seconds(wave), 5, 0.3);
    const std::size_t second = wave.rate;
    // Both before; the computer's sound alone, without a break, from the loss to the end.
    EXPECT_GT(ToneLevel(wave, kMicrophoneHz, second / 2, second), 0.05);
    EXPECT_GT(ToneLevel(wave, kComputerHz, second / 2, second), 0.05);
    for (std::size_t at = 3 * second; at + second / 4 <= wave.samples.size(); at += second / 4) {
        EXPECT_GT(ToneLevel(wave, kComputerHz, at, second / 4), 0.05) << "at " << at / double(second) << " s";
        EXPECT_LT(ToneLevel(wave, kMicrophoneHz, at, second / 4), 0.005) << "at " << at / double(second) << " s";
    }
    EXPECT_EQ(h.capture->LostSources(), description);
    EXPECT_EQ(h.capture->MissingMs(), 0u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
