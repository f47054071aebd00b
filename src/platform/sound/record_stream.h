#pragma once
// A record stream of the sound server for `spec`. Channels are mixed down by their mean, as
// PulseAudio does: PipeWire's pulse service otherwise adds them at -3 dB, so that a loud stereo
// output recorded in mono comes out 3 dB louder and clips.
#include <pulse/context.h>
#include <pulse/sample.h>
#include <pulse/stream.h>

namespace platform {

pa_stream* NewRecordStream(pa_context* context, const char* name, const pa_sample_spec& spec);

}  // namespace platform
