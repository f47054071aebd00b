/*
 * Creates a record stream whose properties ask for channel normalization, and returns null if
 * either the property list or the stream cannot be created.
 */
#include "platform/sound/record_stream.h"

#include <pulse/proplist.h>

namespace platform {

pa_stream* NewRecordStream(pa_context* context, const char* name, const pa_sample_spec& spec) {
    pa_proplist* properties = pa_proplist_new();
    if (!properties) return nullptr;
    // Read by PipeWire's channel mixer; PulseAudio ignores it.
    pa_proplist_sets(properties, "channelmix.normalize", "true");
    pa_stream* stream = pa_stream_new_with_proplist(context, name, &spec, nullptr, properties);
    // Freed whether or not the stream was created.
    pa_proplist_free(properties);
    return stream;
}

}  // namespace platform
