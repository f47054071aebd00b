#pragma once
// Measuring picture against sound in a saved recording of the flash-and-beep window
// (flash_beep.cpp), by decoding it with ffmpeg: when each flash shows in the picture and when
// each beep begins in the sound.
#include "settings/record_settings.h"
#include "support/monitor_reference.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct AvEvents {
    std::vector<double> flashes;  // seconds: time of the first frame of each flash
    std::vector<double> before;   // seconds: time of the frame before each of them
    std::vector<double> beeps;    // seconds: onset of each beep
    double headLevel = 0;         // RMS of the first 200 ms of sound (full scale 1)
    double soundSeconds = 0;
};

// Empty lists when the file cannot be decoded. `crop` ("w:h:x:y") limits the flashes looked for
// to that part of the picture (the window's place in a full-screen recording).
AvEvents MeasureFlashesAndBeeps(const std::string& path, const std::string& crop = {});

struct AvPair {
    double flash, beep;
    double before;  // the frame before the flash: a loaded frame loop may leave positions out
    double Offset() const { return flash - beep; }  // positive: the picture is late
    // How much longer than one frame at 30 fps the flash may have waited for a frame.
    double FrameGap() const { return std::max(0.0, flash - before - 1.0 / 30); }
};

// Each flash with the beep nearest to it, when one lies within `window` seconds.
std::vector<AvPair> PairFlashesWithBeeps(const AvEvents& events, double window = 0.5);

struct AvFit {
    double mean = 0, largest = 0;  // seconds; largest: the offset furthest from zero
    double driftPerMinute = 0;     // seconds of offset gained per minute of recording
};
AvFit Fit(const std::vector<AvPair>& pairs);

// One recording of the flash-and-beep window through the real recorder, run from a copy of its
// program folder in `folder`: started with F8, paused with F9 and resumed with F8 after `pauseSeconds`
// (when not 0) from `pauseAfter` seconds on, stopped with F10 after `seconds` of recording, saved automatically
// in the format `videoType` (as VideoType in Config.ini) at 30 fps with 16-bit mono 22.05 kHz
// sound. Needs a desktop session with a sound server.
struct FlashBeepRun {
    std::string output;            // the saved recording; empty when none appeared
    std::vector<int> lateFlashes;  // numbers of the flashes the stimulus drew over 10 ms late
    // Numbers of the flashes whose beep the stimulus played over 10 ms off its instant, cut short or
    // not at all, by the sound server's monitor of the output recorded beside the recorder.
    std::vector<int> badBeeps;
    std::string beepFaults;          // what was wrong with each of them
    bool referenceRecorded = false;  // the monitor's reference holds sound
    double startAfterFirstFlash = 0, pauseAfter = 0, pauseSeconds = 0;  // seconds
    std::string log;               // the recorder's log
    double savedAfterStop = -1;    // seconds from the stop key to the saved file in place
    std::vector<std::string> replayOutputs;  // each replay save's file, empty where it failed
    std::string replayAnswers;               // what the commands answered
};
// How the recorder is set up beyond the format: the whole screen instead of the window's area,
// and more [Video Settings] lines ("Key=value\n"). The window lies at kFlashCrop.
inline constexpr const char* kFlashCrop = "160:120:200:200";
// `soundFrom`: the Audio page's "Sound from" (SoundFrom in Config.ini); with a program chosen, the
// stimulus is the program (kFlashBeepProgram, kFlashBeepBinary).
// `replaySeconds` (not 0): the replay buffer instead of a recording, keeping that many seconds,
// started with --replay-start and, after `seconds`, saved with --save-replay for each of
// `replaySaves` (0: all it keeps) into FlashBeepRun::replayOutputs, then stopped; needs a session
// bus. No pause then.
struct FlashBeepSetup {
    bool fullScreen = false;
    std::string videoSettings;
    std::int32_t soundFrom = settings::kSoundFromMicrophone;
    int replaySeconds = 0;
    std::vector<int> replaySaves;
};
inline constexpr const char* kFlashBeepProgram = "flash-beep";
inline constexpr const char* kFlashBeepBinary = "rz_flash_beep";
FlashBeepRun RecordFlashBeep(const std::string& folder, int seconds, double pauseAfter = 0,
                             double pauseSeconds = 0, std::int32_t videoType = settings::kVideoAvi,
                             const FlashBeepSetup& setup = {});

// Pairs whose flash the stimulus drew late or whose beep it played wrong (by the run's lists) are
// left out, as the fault is not the recorder's.
std::vector<AvPair> WithoutLateFlashes(const std::vector<AvPair>& pairs, const FlashBeepRun& run);

// The stimulus failed a part of the recording (`part` names it) when the pairs left there are
// fewer than `needed` because it drew flashes late or played beeps wrong, or when its reference
// recorded nothing. Not failed otherwise: too few pairs are then the recorder's.
StimulusVerdict FlashBeepStimulus(const FlashBeepRun& run, const std::vector<AvPair>& kept, std::size_t needed,
                                  const std::string& part);

// The beeps of a recording of the stimulus's sound (mono, `rate`) that are not where they should
// be: numbers of the flashes whose beep lies over 10 ms off the 2 s grid the others keep (a third
// of what the tests allow the recording on average), lasts
// other than 100 ms, or is missing between the first and the last. `firstAt`: seconds from the
// first flash to when the recording was asked for; its first sample may come up to 1.9 s later.
// `faults`, when given, receives what was wrong with each.
std::vector<int> BadBeeps(const std::vector<double>& samples, int rate, double firstAt,
                          std::string* faults = nullptr);

}  // namespace testsupport
