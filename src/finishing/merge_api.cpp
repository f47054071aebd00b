/*
 * Forwards each MergeApi call unchanged to the platform AVI function of the same name, passing
 * every argument and result straight through. RealMergeApi hands out one function-local
 * PlatformMergeApi, so every caller that asks for the real calls shares a single instance, built
 * on first use. The class has no fields, so sharing that instance adds no state between joins.
 */
#include "finishing/merge_api.h"

namespace finishing {

namespace media = platform::media;

void PlatformMergeApi::FileInit() { media::AVIFileInit(); }
void PlatformMergeApi::FileExit() { media::AVIFileExit(); }
AVIERR PlatformMergeApi::FileOpen(AviFile** file, const std::string& path, std::uint32_t mode) {
    return media::AVIFileOpen(file, path, mode);
}
AVIERR PlatformMergeApi::FileGetStream(AviFile* file, AviStream** stream, std::uint32_t type, long index) {
    return media::AVIFileGetStream(file, stream, type, index);
}
void PlatformMergeApi::FileRelease(AviFile* file) { media::AVIFileRelease(file); }
AVIERR PlatformMergeApi::StreamOpenFromFile(AviStream** stream, const std::string& path,
                                            std::uint32_t type, long index, std::uint32_t mode) {
    return media::AVIStreamOpenFromFile(stream, path, type, index, mode);
}
AVIERR PlatformMergeApi::CreateEditableStream(AviStream** editable, AviStream* source) {
    return media::CreateEditableStream(editable, source);
}

AVIERR PlatformMergeApi::EditStreamSetName(AviStream* stream, const std::string& name) {
    return media::EditStreamSetName(stream, name);
}

AVIERR PlatformMergeApi::StreamInfo(AviStream* stream, AVISTREAMINFO* info) {
    return media::AVIStreamInfo(stream, info);
}
long PlatformMergeApi::StreamStart(AviStream* stream) { return media::AVIStreamStart(stream); }
AVIERR PlatformMergeApi::StreamReadFormat(AviStream* stream, long position, void* format, long* size) {
    return media::AVIStreamReadFormat(stream, position, format, size);
}
AVIERR PlatformMergeApi::SaveV(const std::string& path, const AviSaveCallback& callback, int count,
                               AviStream* const* streams, AVICOMPRESSOPTIONS* const* options) {
    return media::AVISaveV(path, callback, count, streams, options);
}
void* PlatformMergeApi::AllocFormat(std::size_t size) { return media::AviAllocFormat(size); }
AVIERR PlatformMergeApi::SaveOptionsFree(int count, AVICOMPRESSOPTIONS* const* options) {
    return media::AVISaveOptionsFree(count, options);
}
void PlatformMergeApi::StreamRelease(AviStream* stream) { media::AVIStreamRelease(stream); }

// The static is built once, on the first call, and concurrent first calls wait for that one
// construction. It is destroyed at program exit, so the returned reference stays valid for the
// rest of the process.
MergeApi& RealMergeApi() {
    static PlatformMergeApi api;
    return api;
}

}  // namespace finishing
