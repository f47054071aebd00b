// Where the sound comes from, against the session's sound server: a 440 Hz tone played into the
// null sink is the computer's sound, and an 1100 Hz tone heard by the default input is the
// microphone. Each choice records the tones it should, at the levels set.
#include "audio/wave_in_capture.h"
#include "capture_harness.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/sound/wave_in.h"
#include "support/test_support.h"
#include "wave_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <QProcess>
#include <string>

namespace {

using namespace audiotest;

constexpr double kComputerHz = 440;
constexpr double kMicrophoneHz = 1100;

struct Levels {
    double computer, microphone;
    double leastComputer = 0, leastMicrophone = 0;  // the quietest 50 ms of each
};

class SoundSourcesTest : public SoundServerTest {
protected:
    void SetUp() override {
        SoundServerTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(microphone.Loaded()) << "the microphone's null sink could not be made";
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
        // In quarter seconds: a compensation that holds the sources together moves the pitch a
        // little, which a longer window would take for a lower level.
        Levels levels{0, 0, 1, 1};
        const std::size_t window = wave.rate / 4;
        int windows = 0;
        for (std::size_t at = first; at + window <= wave.samples.size(); at += window, ++windows) {
            levels.computer += ToneLevel(wave, kComputerHz, at, window);
            levels.microphone += ToneLevel(wave, kMicrophoneHz, at, window);
        }
        levels.computer /= std::max(windows, 1);
        levels.microphone /= std::max(windows, 1);
        const std::size_t least = wave.rate / 20;
        for (std::size_t at = first; at + least <= wave.samples.size(); at += least) {
            levels.leastComputer = std::min(levels.leastComputer, ToneLevel(wave, kComputerHz, at, least));
            levels.leastMicrophone = std::min(levels.leastMicrophone, ToneLevel(wave, kMicrophoneHz, at, least));
        }
        return levels;
    }

    ToneMicrophone microphone{dir.Path()};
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
        std::printf("%s at 100 %%: 440 Hz %.4f (quietest 50 ms %.4f), 1100 Hz %.4f (%.4f)\n", c.name, at100.computer,
                    at100.leastComputer, at100.microphone, at100.leastMicrophone);
        // A tone that should be there is loud throughout; one that should not is 40 dB below it.
        if (c.computer) {
            EXPECT_GT(at100.leastComputer, 0.05);
        } else {
            EXPECT_LT(at100.computer, at100.microphone / 100);
        }
        if (c.microphone) {
            EXPECT_GT(at100.leastMicrophone, 0.05);
        } else {
            EXPECT_LT(at100.microphone, at100.computer / 100);
        }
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
    const std::string description = ToneMicrophone::Description();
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

// A program playing a tone under its own application name (paplay), for the life of the object.
class NamedTone {
public:
    NamedTone(const std::string& folder, const char* name, double hz) {
        const std::string file = folder + "/" + name + ".wav";
        testsupport::Shell("sox -n -r 44100 -c 1 -b 16 '" + file + "' synth 30 sine " + std::to_string(hz) +
                           " vol 0.5");
        process_.start("paplay", {QString("--client-name=") + name, QString("--property=application.name=") + name,
                                  QString::fromStdString(file)});
        process_.waitForStarted();
    }
    ~NamedTone() {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

// One program's sound, through the device alone: the chosen program's tone, alone or with the
// microphone, and another program's tone 20 dB lower at least. The choice names the program
// without its binary, as a hand-edited Config.ini may.
TEST_F(SoundSourcesTest, OneProgramIsRecordedAloneOrWithTheMicrophoneAndNotTheOther) {
    constexpr double kOtherHz = 1700;
    NamedTone chosen(dir.Path(), "Quartz tone", kComputerHz);
    NamedTone other(dir.Path(), "Jade tone", kOtherHz);
    Pump(500);
    for (std::int32_t soundFrom : {settings::kSoundFromProgram, settings::kSoundFromProgramAndMicrophone}) {
        SCOPED_TRACE(soundFrom);
        CaptureHarness h(16, 1, 44100, dir.Path());
        h.settings.SoundFrom = soundFrom;
        h.settings.SoundProgram = "Quartz tone";
        h.Start();
        Pump(2500);
        h.Stop();
        const WaveFile wave = ReadWave(h.capture->SoundFilePath());
        ASSERT_TRUE(wave.valid);
        EXPECT_NEAR(Seconds(wave), 2.5, 0.3);
        const std::size_t first = wave.rate / 2, count = wave.samples.size() - first;
        const double program = ToneLevel(wave, kComputerHz, first, count),
                     others = ToneLevel(wave, kOtherHz, first, count),
                     mic = ToneLevel(wave, kMicrophoneHz, first, count);
        std::printf("measured: program %.4f, other program %.4f (%.1f dB lower), microphone %.4f\n", program, others,
                    Db(program / std::max(others, 1e-9)), mic);
        EXPECT_GT(program, 0.05);
        EXPECT_GE(Db(program / std::max(others, 1e-9)), 20.0);
        if (soundFrom == settings::kSoundFromProgramAndMicrophone)
            EXPECT_GT(mic, 0.05);
        else
            EXPECT_LT(mic, program / 10);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
