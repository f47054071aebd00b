#pragma once
// The sound of a saved recording, as a reader that is not the recorder decodes it.
#include "wave_analysis.h"

#include <string>

namespace audiotest {

// The first sound stream of a media file, decoded by ffmpeg to mono 16 bits at 44.1 kHz; invalid
// when there is none.
WaveFile DecodedSound(const std::string& mediaPath, const std::string& folder);

}  // namespace audiotest
