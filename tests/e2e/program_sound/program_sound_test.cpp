// One program's sound, chosen on the Audio page of the real recorder with the mouse and the
// keyboard: two programs play tones into the same output (two paplay with their own names), and
// the saved sound holds the chosen one's tone and not the other's, follows the program from one
// playback stream to the next, and mixes it with the microphone when asked.
#include "e2e/app/box_text.h"
#include "companions/phrasebook/phrasebook.h"
#include "support/desktop.h"
#include "support/stimulus.h"
#include "support/test_support.h"

#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <vector>

namespace {

using testsupport::WaitForWindows;

constexpr const char* kMainWindow = "^Velmora Zudodo Raridevi$";
constexpr const char* kSavedBox = "^Rivive Zuzuve$";
constexpr int kRate = 22050;
constexpr double kChosenHz = 440, kNextHz = 660, kOtherHz = 1100, kMicrophoneHz = 1500;

// Power of one frequency in a stretch of sound (Goertzel), as mean square.
template <typename Sample>
double Power(const std::vector<Sample>& sound, std::size_t from, std::size_t count, double hz, int rate = kRate) {
    const double w = 2 * std::numbers::pi * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = from; i < from + count && i < sound.size(); ++i) {
        const double s = sound[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (double(count) * count / 4 + 1e-12);
}

double Decibels(double a, double b) { return 10 * std::log10((a + 1e-15) / (b + 1e-15)); }

// The recording's sound, mono at kRate; empty when it cannot be decoded.
std::vector<float> DecodeSound(const std::string& file, const std::string& raw) {
    testsupport::Run("ffmpeg", {"-v", "error", "-y", "-i", file, "-vn", "-ac", "1", "-ar", std::to_string(kRate),
                                "-f", "f32le", raw});
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> sound(bytes.size() / sizeof(float));
    std::memcpy(sound.data(), bytes.data(), sound.size() * sizeof(float));
    return sound;
}

double Duration(const std::string& file, const char* stream) {
    return std::atof(testsupport::Run("ffprobe", {"-v", "error", "-select_streams", std::string(stream) + ":0",
                                                  "-show_entries", "stream=duration", "-of",
                                                  "default=noprint_wrappers=1:nokey=1", file})
                         .c_str());
}

// A program playing a tone: paplay under its own application name.
class TonePlayer {
public:
    TonePlayer(const std::string& dir, const char* name, double hz, double seconds) {
        const std::string file = dir + "/" + std::to_string(static_cast<int>(hz)) + "-" +
                                 std::to_string(static_cast<int>(seconds * 10)) + ".wav";
        testsupport::Run("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", file, "synth",
                                 std::to_string(seconds), "sine", std::to_string(hz), "vol", "0.5"});
        process_.start("paplay", {QString("--client-name=") + name, QString("--property=application.name=") + name,
                                  QString::fromStdString(file)});
        process_.waitForStarted();
    }
    ~TonePlayer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool WaitForEnd(int ms) { return process_.waitForFinished(ms); }

private:
    QProcess process_;
};

// A microphone hearing a tone, for the life of the object: a second null sink, whose monitor is
// made the default input, with the tone played into it; the session's default input comes back
// after.
class ToneMicrophone {
public:
    explicit ToneMicrophone(const std::string& dir) {
        previous_ = testsupport::Shell("pactl get-default-source");
        while (!previous_.empty() && previous_.back() == '\n') previous_.pop_back();
        module_ = std::atoi(testsupport::Shell("pactl load-module module-null-sink sink_name=rz_tone_mic "
                                               "sink_properties=device.description=Tone_microphone 2>/dev/null")
                                .c_str());
        if (module_ <= 0) return;
        testsupport::Shell("pactl set-default-source rz_tone_mic.monitor");
        const std::string file = dir + "/microphone.wav";
        testsupport::Run("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", file, "synth", "30", "sine",
                                 std::to_string(kMicrophoneHz), "vol", "0.5"});
        tone_.start("paplay", {"--device=rz_tone_mic", "--client-name=Microphone tone",
                               "--property=application.name=Microphone tone", QString::fromStdString(file)});
        tone_.waitForStarted();
    }
    ~ToneMicrophone() {
        tone_.kill();
        tone_.waitForFinished();
        if (module_ > 0) testsupport::Shell("pactl unload-module " + std::to_string(module_));
        if (!previous_.empty()) testsupport::Shell("pactl set-default-source " + previous_);
    }
    bool Loaded() const { return module_ > 0 && tone_.state() == QProcess::Running; }

private:
    int module_ = 0;
    std::string previous_;
    QProcess tone_;
};

class ProgramSoundEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
        if (std::system("pactl info >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs a sound server";
        testsupport::CopyProgramFolder(dir_.Path());
        saved_ = dir_.File("saved");
        std::filesystem::create_directories(saved_);
        WriteConfig(100, "");
    }
    // `videoType` 100 (AVI) or 102 (MP4, encoded while recording); `audio`: more [Audio Settings].
    void WriteConfig(int videoType, const std::string& audio) {
        testsupport::WriteFile(
            dir_.File("Config.ini"),
            "[Area Settings]\nRecordMode=0\nRecordLeft=0\nRecordTop=0\nRecordRight=160\nRecordBottom=120\n"
            "FlashingRect=0\n[Video Settings]\nFrameRate=10\nRecordMouse=0\nHighLightMouse=0\nVideoType=" +
                std::to_string(videoType) + "\nEncodeWhileRecording=1\n"
            "[Audio Settings]\nRecordAudio=1\nAudio_bits_per_sample=16\nAudio_num_channels=1\n"
            "Audio_samples_per_seconds=22050\nWaveInSelected=64\nAudio_Compress_Type=1\nnChannels=1\n"
            "nSamplesPerSec=22050\nnAvgBytesPerSec=44100\nnBlockAlign=2\nwBitsPerSample=16\ncbSize=0\n" + audio +
            "[Output Settings]\nAutoSave=1\nAutoSaveDir=" + saved_ + "\n"
            "[Global Options]\nStartMinimize=0\nPlayVideo=0\nTrayIcon=0\n");
    }
    void TearDown() override {
        if (recorder_.state() != QProcess::NotRunning) {
            recorder_.kill();
            recorder_.waitForFinished();
        }
    }
    void StartRecorder() {
        recorder_.setProcessChannelMode(QProcess::ForwardedChannels);
        recorder_.setWorkingDirectory(QString::fromStdString(dir_.Path()));
        recorder_.start(QString::fromStdString(dir_.File("RiviveZuzuve")), {});
        ASSERT_TRUE(recorder_.waitForStarted());
        const auto main = WaitForWindows(kMainWindow, 1, 20000);
        ASSERT_EQ(main.size(), 1u) << "the main window did not come up";
        main_ = main[0];
        testsupport::Run("xdotool", {"windowactivate", "--sync", main_});
        const testsupport::WindowRect rect = testsupport::WindowGeometry(main_);
        x_ = rect.x;
        y_ = rect.y;
    }
    void Click(int x, int y) {
        testsupport::Run("xdotool", {"mousemove", "--sync", std::to_string(x_ + x), std::to_string(y_ + y), "click",
                                     "1"});
        QThread::msleep(400);
    }
    void Keys(std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            testsupport::Run("xdotool", {"key", key});
            QThread::msleep(150);
        }
        QThread::msleep(300);
    }
    // On the Audio page, the "Sound from" list: the row found by typing `name`, `down` rows below.
    void ChooseSoundFrom(const char* name, int down) {
        Click(273, 91);           // the Audio page
        Click(54 + 354, 125 + 29);  // the "Sound from" list
        testsupport::Run("xdotool", {"type", "--delay", "60", name});
        for (int i = 0; i < down; ++i) Keys({"Down"});
        Keys({"Return"});
    }
    void Start() { Click(430, 401); }
    // Chooses `name` in the Audio page's "Sound from" list (`down` rows below its first match)
    // and starts. The recorder's log says where the sound comes from: a start without the program
    // is this test's clicks failing (the list not yet filled on a late machine), so the recording
    // is stopped and the choice made once more, said in the open. False when it never took.
    bool StartWithProgram(const char* name, int down) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0) {
                testsupport::NoteStimulusRetry(std::string("the Audio page did not choose ") + name);
                StopAndSave();
                for (const auto& entry : std::filesystem::directory_iterator(saved_))
                    std::filesystem::remove(entry.path());
                QThread::msleep(1000);
            }
            ChooseSoundFrom(name, down);
            const std::size_t before = Occurrences(Log(), "Sound from ");
            Start();
            if (!testsupport::WaitUntil([&] { return Occurrences(Log(), "Sound from ") > before; },
                                        std::chrono::seconds(20)))
                return false;
            const std::string log = Log();
            const std::size_t line = log.rfind("Sound from ");
            if (log.substr(line, log.find('\n', line) - line).find(std::string("program ") + name) !=
                std::string::npos)
                return true;
        }
        return false;
    }
    // Stops, waits for the saved-file message (its text into `message`, when asked) and gives the
    // saved file.
    std::string StopAndSave(std::string* message = nullptr) {
        Click(590, 401);
        const std::string text = e2eapp::AnswerBox(kSavedBox, "Recorder-", "Return");
        if (message) *message = text;
        if (text == "<no box>") return {};
        for (const auto& entry : std::filesystem::directory_iterator(saved_)) {
            const std::string extension = entry.path().extension().string();
            if ((extension == ".avi" || extension == ".mp4") && entry.path().filename().string()[0] != '.')
                return entry.path().string();
        }
        return {};
    }
    std::string Log() {
        std::string all;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(dir_.File("Diary"), ec), end; !ec && it != end;
             it.increment(ec)) {
            std::ifstream in(it->path());
            all += std::string((std::istreambuf_iterator<char>(in)), {});
        }
        return all;
    }
    // Waits until the recorder's log holds `text`; false after `ms`.
    bool WaitForLog(const std::string& text, int ms) {
        return testsupport::WaitUntil([&] { return Log().find(text) != std::string::npos; },
                                      std::chrono::milliseconds(ms));
    }
    static std::size_t Occurrences(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    testsupport::TempDir dir_;
    std::string saved_;
    QProcess recorder_;
    std::string main_;
    int x_ = 0, y_ = 0;
};

// Where the chosen program's first tone ends and its next begins in a stretch of sound, in 50 ms
// windows. A tone counts where it is within 20 dB of full scale for three windows on end, so that
// a click (the server's, on a loaded machine), which is heard at every frequency for a window, is
// not taken for one.
struct StreamTones {
    double firstEnd = -1, nextStart = -1;  // seconds; -1 when not found
    double chosen = 0, next = 0, other = 0;  // summed power
};

template <typename Sample>
StreamTones FindStreamTones(const std::vector<Sample>& sound, int rate) {
    const std::size_t window = rate / 20;
    constexpr double kHeard = 1e-2;
    constexpr int kRun = 3;
    StreamTones t;
    int firstRun = 0, nextRun = 0;
    for (std::size_t at = 0; at + window <= sound.size(); at += window) {
        const double a = Power(sound, at, window, kChosenHz, rate), b = Power(sound, at, window, kOtherHz, rate),
                     n = Power(sound, at, window, kNextHz, rate);
        t.chosen += a;
        t.other += b;
        t.next += n;
        firstRun = a > kHeard ? firstRun + 1 : 0;
        nextRun = n > kHeard ? nextRun + 1 : 0;
        if (firstRun >= kRun) t.firstEnd = double(at + window) / rate;
        if (nextRun == kRun && t.nextStart < 0) t.nextStart = double(at - (kRun - 1) * window) / rate;
    }
    return t;
}

struct StreamsRun {
    testsupport::StimulusVerdict stimulus;
    std::string file;
    std::vector<float> sound;
    StreamTones recorded, played;  // in the recording; in the output's monitor
};

// Two programs play into one output; the chosen one's stream ends a second into the recording and
// a new stream of it starts a second later. The recording holds its first tone, then silence for
// the quiet second, then its new tone from at most half a second after it began; the other program
// is at least 20 dB lower. When the new stream began is read from the output's monitor, recorded
// beside the recorder: a player that started late is not the recorder's fault.
TEST_F(ProgramSoundEndToEnd, TheChosenProgramAloneIsRecordedAcrossItsStreams) {
    StartRecorder();
    ASSERT_FALSE(HasFatalFailure());
    TonePlayer other(dir_.Path(), "Jade tone", kOtherHz, 60);
    int attempt = 0;
    const StreamsRun run = testsupport::RetryIfStimulusFailed([&] {
        StreamsRun r;
        const std::string folder = dir_.File("attempt" + std::to_string(++attempt));
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(saved_)) std::filesystem::remove(entry.path());
        testsupport::MonitorReference reference(folder);
        auto first = std::make_unique<TonePlayer>(folder, "Quartz tone", kChosenHz, 30);
        QThread::msleep(1200);  // the list shows the programs playing within a second
        const std::size_t before = Occurrences(Log(), "Quartz tone plays");
        if (!StartWithProgram("Quartz", 0)) {
            ADD_FAILURE() << "the Audio page did not choose the program; log:\n" << Log();
            return r;
        }
        // However long the clicks took, the first stream ends only once its sound is being recorded.
        if (!testsupport::WaitUntil([&] { return Occurrences(Log(), "Quartz tone plays") > before; },
                                    std::chrono::seconds(10))) {
            ADD_FAILURE() << "the recording did not start; log:\n" << Log();
            return r;
        }
        QThread::msleep(1000);
        first.reset();
        QThread::msleep(1000);
        TonePlayer next(folder, "Quartz tone", kNextHz, 1.5);
        EXPECT_TRUE(next.WaitForEnd(10000));
        QThread::msleep(300);
        r.file = StopAndSave();
        r.played = FindStreamTones(reference.Stop(), testsupport::MonitorReference::kRate);
        if (r.played.firstEnd < 0 || r.played.nextStart < 0)
            r.stimulus = {true, "the output's monitor lacks a tone of the chosen program"};
        if (!r.file.empty()) r.sound = DecodeSound(r.file, folder + "/sound.raw");
        r.recorded = FindStreamTones(r.sound, kRate);
        return r;
    });
    ASSERT_FALSE(run.file.empty()) << "no saved recording; log:\n" << Log();
    ASSERT_GT(run.sound.size(), static_cast<std::size_t>(kRate));
    const StreamTones& t = run.recorded;
    const double playedGap = run.played.nextStart - run.played.firstEnd;
    std::printf("measured: %.2f s of sound, %.2f s of picture; ", double(run.sound.size()) / kRate,
                Duration(run.file, "v"));
    std::printf("first tone ends at %.2f s, the next begins at %.2f s (%.2f s later; in the output's monitor "
                "%.2f s later), the other program %.1f dB below the chosen one\n",
                t.firstEnd, t.nextStart, t.nextStart - t.firstEnd, playedGap, Decibels(t.chosen, t.other));
    EXPECT_GE(Decibels(t.chosen, t.other), 20.0) << "the other program is in the recording";
    EXPECT_GE(Decibels(t.next, t.other), 20.0);
    ASSERT_GT(t.firstEnd, 0) << "the chosen program's tone is missing";
    ASSERT_GT(t.nextStart, 0) << "the program's new stream is missing";
    EXPECT_LE(t.nextStart - t.firstEnd - playedGap, 0.5) << "the new stream joined late";
    EXPECT_GE(t.nextStart - t.firstEnd - playedGap, -0.1);
    // The quiet second is silence of its length: picture and sound are as long as each other.
    EXPECT_NEAR(double(run.sound.size()) / kRate, Duration(run.file, "v"), 0.3);
    // A new stream that the server gives its output only after announcing it has not moved.
    EXPECT_EQ(Log().find("moved its sound"), std::string::npos);
    if (HasFailure()) {
        const std::vector<float>& sound = run.sound;
        const std::size_t window = kRate / 20;
        std::printf("every 50 ms, dB of the first, the next and the other tone:\n");
        for (std::size_t at = 0; at + window <= sound.size(); at += window)
            std::printf("  %.2f s: %.0f %.0f %.0f\n", double(at) / kRate,
                        Decibels(Power(sound, at, window, kChosenHz, kRate), 1),
                        Decibels(Power(sound, at, window, kNextHz, kRate), 1),
                        Decibels(Power(sound, at, window, kOtherHz, kRate), 1));
        std::printf("recorder log:\n%s\n", Log().c_str());
    }
}

// The program with the microphone (a tone heard by the default input): both tones, and the
// other program at least 20 dB lower.
TEST_F(ProgramSoundEndToEnd, TheChosenProgramWithTheMicrophoneHasBothTones) {
    ToneMicrophone microphone(dir_.Path());
    ASSERT_TRUE(microphone.Loaded());
    StartRecorder();
    ASSERT_FALSE(HasFatalFailure());
    TonePlayer other(dir_.Path(), "Jade tone", kOtherHz, 30);
    TonePlayer chosen(dir_.Path(), "Quartz tone", kChosenHz, 30);
    QThread::msleep(1200);
    ASSERT_TRUE(StartWithProgram("Quartz", 1)) << "\"Quartz tone with the microphone\" not chosen; log:\n" << Log();
    ASSERT_TRUE(WaitForLog("Quartz tone plays", 10000)) << "the recording did not start; log:\n" << Log();
    QThread::msleep(3000);
    const std::string file = StopAndSave();
    ASSERT_FALSE(file.empty()) << "no saved recording; log:\n" << Log();
    const std::vector<float> sound = DecodeSound(file, dir_.File("sound.raw"));
    ASSERT_GT(sound.size(), static_cast<std::size_t>(kRate)) << "log:\n" << Log();
    const std::size_t from = kRate / 2, count = sound.size() - from;  // past the start's first moments
    const double program = Power(sound, from, count, kChosenHz), mic = Power(sound, from, count, kMicrophoneHz),
                 others = Power(sound, from, count, kOtherHz);
    std::printf("measured: program %.1f dB, microphone %.1f dB, other program %.1f dB (full scale 0 dB)\n",
                Decibels(program, 1), Decibels(mic, 1), Decibels(others, 1));
    EXPECT_GT(Decibels(program, 1), -30.0) << "the program's tone is missing";
    EXPECT_GT(Decibels(mic, 1), -40.0) << "the microphone's tone is missing";
    EXPECT_GE(Decibels(program, others), 20.0) << "the other program is in the recording";
}

// One sound stream of a saved file, mono at kRate (`index` among its sound streams).
std::vector<float> DecodeTrack(const std::string& file, int index, const std::string& raw) {
    testsupport::Run("ffmpeg", {"-v", "error", "-y", "-i", file, "-map", "0:a:" + std::to_string(index), "-ac", "1",
                                "-ar", std::to_string(kRate), "-f", "f32le", raw});
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> sound(bytes.size() / sizeof(float));
    std::memcpy(sound.data(), bytes.data(), sound.size() * sizeof(float));
    return sound;
}

// Each source on a track of its own after the mix, through the real recorder, into the AVI the
// recorder joins and the MP4 it encodes while recording, with the computer's sound or a chosen
// program beside the microphone. ffprobe and MediaInfo name the tracks; a player that chooses
// nothing plays the mix (ffprobe's default disposition where the container has one, and the
// sound ffmpeg takes by itself); each source's track holds its tone with the other 60 dB below.
TEST_F(ProgramSoundEndToEnd, EachSourceIsKeptOnANamedTrackAfterTheMix) {
    if (std::system("mediainfo --Version >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs mediainfo (scripts/setup)";
    ToneMicrophone microphone(dir_.Path());
    ASSERT_TRUE(microphone.Loaded());
    TonePlayer chosen(dir_.Path(), "Quartz tone", kChosenHz, 60);
    struct Case {
        int videoType;
        const char* audio;
        const char* second;  // the name of the second source's track
    } cases[] = {
        {100, "SoundFrom=2\nSeparateTracks=1\n", "Computer sound"},
        {102, "SoundFrom=2\nSeparateTracks=1\n", "Computer sound"},
        {100, "SoundFrom=5\nSoundProgram=Quartz tone\nSeparateTracks=1\n", "Quartz tone"},
        {102, "SoundFrom=5\nSoundProgram=Quartz tone\nSeparateTracks=1\n", "Quartz tone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.videoType << " " << c.second);
        for (const auto& entry : std::filesystem::directory_iterator(saved_)) std::filesystem::remove(entry.path());
        WriteConfig(c.videoType, c.audio);
        StartRecorder();
        ASSERT_FALSE(HasFatalFailure());
        QThread::msleep(800);
        const std::size_t started = Occurrences(Log(), "Start Record,");
        Start();
        // Timed from the recording's start: opening a screen cast may take seconds.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Occurrences(Log(), "Start Record,") > started; },
                                           std::chrono::seconds(20)))
            << "the recording did not start; log:\n" << Log();
        QThread::msleep(4000);
        const std::string file = StopAndSave();
        recorder_.kill();
        recorder_.waitForFinished();
        ASSERT_FALSE(file.empty()) << "no saved recording; log:\n" << Log();
        const std::string streams = testsupport::Run(
            "ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                        "stream=index,duration:stream_disposition=default:stream_tags=title,handler_name", "-of",
                        "compact=p=0", file});
        std::printf("ffprobe:\n%s", streams.c_str());
        const std::string info = testsupport::Run("mediainfo", {"--Inform=Audio;%StreamKindID%: %Title%\\n", file});
        std::printf("mediainfo:\n%s", info.c_str());
        std::istringstream rows(streams);
        std::vector<std::string> audio;
        for (std::string row; std::getline(rows, row);) audio.push_back(row);
        ASSERT_EQ(audio.size(), 3u) << streams;
        EXPECT_NE(audio[1].find("=Microphone"), std::string::npos) << audio[1];
        EXPECT_NE(audio[2].find(std::string("=") + c.second), std::string::npos) << audio[2];
        EXPECT_NE(info.find("1: Microphone"), std::string::npos) << info;
        EXPECT_NE(info.find(std::string("2: ") + c.second), std::string::npos) << info;
        if (c.videoType == 102) {
            EXPECT_NE(audio[0].find("default=1"), std::string::npos) << audio[0];
            EXPECT_NE(audio[1].find("default=0"), std::string::npos) << audio[1];
        }
        // The sound ffmpeg takes without being told which: both tones.
        const std::vector<float> played = DecodeSound(file, dir_.File("played.raw"));
        const std::vector<float> mix = DecodeTrack(file, 0, dir_.File("mix.raw"));
        const std::vector<float> own[2] = {DecodeTrack(file, 1, dir_.File("own1.raw")),
                                           DecodeTrack(file, 2, dir_.File("own2.raw"))};
        ASSERT_GT(mix.size(), static_cast<std::size_t>(2 * kRate)) << "log:\n" << Log();
        const std::size_t from = kRate, count = mix.size() - from;  // past the mixer's first second
        EXPECT_GT(Decibels(Power(played, from, count, kChosenHz), 1), -30.0);
        EXPECT_GT(Decibels(Power(played, from, count, kMicrophoneHz), 1), -40.0);
        EXPECT_NEAR(Decibels(Power(played, from, count, kChosenHz), Power(mix, from, count, kChosenHz)), 0, 0.5);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(own[i].size(), mix.size()) << i;
        const double micOwn = Power(own[0], from, count, kMicrophoneHz), micOther = Power(own[0], from, count, kChosenHz);
        const double secondOwn = Power(own[1], from, count, kChosenHz),
                     secondOther = Power(own[1], from, count, kMicrophoneHz);
        std::printf("Microphone: 1500 Hz %.1f dB, 440 Hz %.1f dB below; %s: 440 Hz %.1f dB, 1500 Hz %.1f dB below\n",
                    Decibels(micOwn, 1), Decibels(micOwn, micOther), c.second, Decibels(secondOwn, 1),
                    Decibels(secondOwn, secondOther));
        EXPECT_GE(Decibels(micOwn, micOther), 60.0);
        EXPECT_GE(Decibels(secondOwn, secondOther), 60.0);
    }
}

// The sink input of the program of `name` (pactl's list), or -1.
int SinkInputOf(const std::string& name) {
    const std::string list = testsupport::Shell("pactl list sink-inputs");
    int index = -1;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Sink Input #", 0) == 0) index = std::atoi(line.c_str() + 12);
        if (line.find("application.name = \"" + name + "\"") != std::string::npos) return index;
    }
    return -1;
}

// The program's stream is moved to another output during the recording: the recording goes on,
// the program's sound is captured there. PulseAudio ends the capture of a stream that moves: the
// log names the move and the saved-file message says the program's sound was missing for part of
// the recording. PipeWire moves the capture along: nothing is missing, nothing is said.
TEST_F(ProgramSoundEndToEnd, AStreamMovedToAnotherOutputIsFollowedAndTheGapIsTold) {
    const int module = std::atoi(testsupport::Shell("pactl load-module module-null-sink sink_name=rz_other "
                                                    "sink_properties=device.description=Other_output 2>/dev/null")
                                     .c_str());
    ASSERT_GT(module, 0);
    struct Unload {
        int module;
        ~Unload() { testsupport::Shell("pactl unload-module " + std::to_string(module)); }
    } unload{module};
    StartRecorder();
    ASSERT_FALSE(HasFatalFailure());
    TonePlayer chosen(dir_.Path(), "Quartz tone", kChosenHz, 30);
    QThread::msleep(1200);
    ASSERT_TRUE(StartWithProgram("Quartz", 0)) << "the Audio page did not choose the program; log:\n" << Log();
    ASSERT_TRUE(WaitForLog("Quartz tone plays", 10000)) << "the recording did not start; log:\n" << Log();
    QThread::msleep(1000);
    const int input = SinkInputOf("Quartz tone");
    ASSERT_GE(input, 0);
    testsupport::Shell("pactl move-sink-input " + std::to_string(input) + " rz_other");
    // What the other output had already rendered ahead (up to two seconds: nothing asks it for a
    // short latency) never reaches a new record stream; its sound comes after that.
    QThread::msleep(3500);
    std::string message;
    const std::string file = StopAndSave(&message);
    ASSERT_FALSE(file.empty()) << "no saved recording; log:\n" << Log();
    std::string missing = GetText("MsgBox", "ProgramSoundMissing");
    missing.replace(missing.find("%1"), 2, "Quartz tone");
    const bool pipeWire = testsupport::Shell("pactl info").find("PipeWire") != std::string::npos;
    EXPECT_EQ(message.find(missing) != std::string::npos, !pipeWire) << message;
    if (!pipeWire) {
        EXPECT_NE(Log().find("Quartz tone moved its sound to another output"), std::string::npos) << Log();
    }
    const std::vector<float> sound = DecodeSound(file, dir_.File("sound.raw"));
    ASSERT_GT(sound.size(), static_cast<std::size_t>(3 * kRate));
    const double after = Power(sound, sound.size() - kRate, kRate / 2, kChosenHz);  // the last second
    std::printf("measured: the program's tone after the move at %.1f dB; every 250 ms:", Decibels(after, 1));
    for (std::size_t at = 0; at + kRate / 4 <= sound.size(); at += kRate / 4)
        std::printf(" %.0f", Decibels(Power(sound, at, kRate / 4, kChosenHz), 1));
    std::printf("\n");
    EXPECT_GT(Decibels(after, 1), -30.0) << "the program's sound was not captured on the other output; log:\n" << Log();
}

}  // namespace
