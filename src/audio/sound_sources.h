#pragma once
// The settings' choice of where the sound comes from, as the wave-in device takes it, and as the
// Audio page and the status line name it.
#include "platform/sound/wave_in.h"
#include "settings/record_settings.h"

#include <string>
#include <vector>

namespace audio {

// Unknown codes, and a named input without a name, are the default input; levels are kept to
// 0-200 %.
platform::SoundSources SoundSourcesOf(const settings::RecordSettings& settings);

// One row of the Audio page's "Sound from" list.
struct SoundFromChoice {
    std::int32_t code;   // a settings::SoundFromCode
    std::string input;   // kSoundFromInput: the input's name
    std::string text;    // what the list shows
    platform::ProgramIdentity program = {};  // kSoundFromProgram(AndMicrophone)
    std::string icon = {};                   // the program's icon name, if it gives one
};

// The three fixed rows, then one per input the sound server lists, by its description, then two
// per program playing: the program alone and "with the microphone".
std::vector<SoundFromChoice> SoundFromChoices(const std::vector<platform::SoundInput>& inputs,
                                              const std::vector<platform::SoundProgram>& programs = {});

// The two rows of a program.
void AddProgramChoices(std::vector<SoundFromChoice>& choices, const platform::SoundProgram& program);

// True when the sound comes from two sources (the microphone with the computer's sound or with a
// program): only then can each also be kept on a track of its own.
bool HasTwoSources(const settings::RecordSettings& settings);

// True when the settings choose a program.
bool ChoosesProgram(const settings::RecordSettings& settings);

// The row of `choices` that the settings name; -1 when none (an input that is gone).
int FindSoundFrom(const std::vector<SoundFromChoice>& choices, const settings::RecordSettings& settings);

// The choice in the status line's words ("Microphone", "Computer sound", ...); a named input that
// the list does not hold is named by its server name.
std::string SoundFromName(const settings::RecordSettings& settings, const std::vector<SoundFromChoice>& choices);

}  // namespace audio
