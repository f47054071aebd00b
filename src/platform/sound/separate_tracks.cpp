/*
 * Gives two separate tracks only when they are requested and the kind is Both or
 * ProgramAndMicrophone, otherwise zero.
 */
#include "platform/sound/wave_in.h"

namespace platform {

int SeparateTrackCount(const SoundSources& sources) {
    using Kind = SoundSources::Kind;
    if (!sources.separateTracks) return 0;
    return sources.kind == Kind::Both || sources.kind == Kind::ProgramAndMicrophone ? 2 : 0;
}

}  // namespace platform
