/*
 * Maps the recording settings' SoundFrom code and names to the device's SoundSources, and builds
 * and searches the Audio page's list of choices. SoundSourcesOf is the single translation.
 * HasTwoSources, ChoosesProgram and FindSoundFrom go through it, so a program or input choice with
 * an empty name is treated as the default kind in each. FindSoundFrom maps the resulting kind back
 * to a code and matches it against the list's rows. SoundFromName falls back to the stored names
 * when no row matches.
 */
#include "audio/sound_sources.h"

#include <algorithm>

namespace audio {

namespace {

// Levels outside 0-200 are clamped: -5 becomes 0 and 250 becomes 200.
int Level(std::int32_t percent) { return std::clamp<std::int32_t>(percent, 0, 200); }

}  // namespace

platform::SoundSources SoundSourcesOf(const settings::RecordSettings& s) {
    using Kind = platform::SoundSources::Kind;
    platform::SoundSources sources;
    sources.microphoneLevel = Level(s.MicrophoneLevel);
    sources.computerLevel = Level(s.ComputerSoundLevel);
    // The microphone code, and any code without a case here, leave the kind at its
    // default-constructed value.
    switch (s.SoundFrom) {
        case settings::kSoundFromComputer: sources.kind = Kind::ComputerSound; break;
        case settings::kSoundFromBoth: sources.kind = Kind::Both; break;
        case settings::kSoundFromProgram:
        case settings::kSoundFromProgramAndMicrophone:
            // A program choice without a program name keeps the default kind. Otherwise the binary
            // name goes with the name into the program identity.
            if (!s.SoundProgram.empty()) {
                sources.kind = s.SoundFrom == settings::kSoundFromProgram ? Kind::Program : Kind::ProgramAndMicrophone;
                sources.program = {s.SoundProgram, s.SoundProgramBinary};
            }
            break;
        case settings::kSoundFromInput:
            if (!s.SoundInput.empty()) {
                sources.kind = Kind::Input;
                sources.input = s.SoundInput;
            }
            break;
        default: break;
    }
    // Set from the setting whatever the kind is.
    sources.separateTracks = s.SeparateTracks != 0;
    return sources;
}

bool HasTwoSources(const settings::RecordSettings& s) {
    using Kind = platform::SoundSources::Kind;
    const Kind kind = SoundSourcesOf(s).kind;
    return kind == Kind::Both || kind == Kind::ProgramAndMicrophone;
}

bool ChoosesProgram(const settings::RecordSettings& s) {
    using Kind = platform::SoundSources::Kind;
    const Kind kind = SoundSourcesOf(s).kind;
    return kind == Kind::Program || kind == Kind::ProgramAndMicrophone;
}

void AddProgramChoices(std::vector<SoundFromChoice>& choices, const platform::SoundProgram& program) {
    const platform::ProgramIdentity& id = program.identity;
    // Program rows carry no input name. Their text is the program's name, alone or followed by "
    // with the microphone", and both rows share its identity and icon.
    choices.push_back({settings::kSoundFromProgram, "", id.name, id, program.iconName});
    choices.push_back({settings::kSoundFromProgramAndMicrophone, "", id.name + " with the microphone", id,
                       program.iconName});
}

std::vector<SoundFromChoice> SoundFromChoices(const std::vector<platform::SoundInput>& inputs,
                                              const std::vector<platform::SoundProgram>& programs) {
    // The three fixed rows come first, so their indices are 0 to 2 whatever inputs and programs
    // follow.
    std::vector<SoundFromChoice> choices = {
        {settings::kSoundFromMicrophone, "", "Microphone"},
        {settings::kSoundFromComputer, "", "Computer sound"},
        {settings::kSoundFromBoth, "", "Microphone and computer sound"},
    };
    for (const platform::SoundInput& input : inputs)
        choices.push_back({settings::kSoundFromInput, input.name, input.description});
    for (const platform::SoundProgram& program : programs) AddProgramChoices(choices, program);
    return choices;
}

int FindSoundFrom(const std::vector<SoundFromChoice>& choices, const settings::RecordSettings& s) {
    using Kind = platform::SoundSources::Kind;
    const platform::SoundSources sources = SoundSourcesOf(s);
    // The code is derived from the kind rather than read from s.SoundFrom. A program or input
    // choice with an empty name therefore looks for the microphone row.
    const std::int32_t code = sources.kind == Kind::ComputerSound          ? settings::kSoundFromComputer
                              : sources.kind == Kind::Both                 ? settings::kSoundFromBoth
                              : sources.kind == Kind::Input                ? settings::kSoundFromInput
                              : sources.kind == Kind::Program              ? settings::kSoundFromProgram
                              : sources.kind == Kind::ProgramAndMicrophone ? settings::kSoundFromProgramAndMicrophone
                                                                           : settings::kSoundFromMicrophone;
    // A row matches on code and input name, and on the program by BelongsTo rather than equality.
    // When no program is chosen, only rows without a program match. The first match wins.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].code == code && choices[i].input == sources.input &&
            (sources.program.Empty() ? choices[i].program.Empty() : platform::BelongsTo(sources.program, choices[i].program)))
            return static_cast<int>(i);
    return -1;
}

std::string SoundFromName(const settings::RecordSettings& s, const std::vector<SoundFromChoice>& choices) {
    const int row = FindSoundFrom(choices, s);
    if (row >= 0) return choices[static_cast<std::size_t>(row)].text;
    // When no row matches, a program choice is named by its stored program name and anything else
    // by its stored input name.
    if (ChoosesProgram(s)) return s.SoundProgram;
    return s.SoundInput;
}

}  // namespace audio
