/*
 * Supplies the AviApi used in production, forwarding each call unchanged to the platform's AVI
 * writer through one process-wide instance. FileOpen starts the library with AVIFileInit and
 * FileRelease ends it with AVIFileExit after the file is released, so each file opened here is
 * expected to be released here once to keep the two paired.
 */
#include "recording/avi_api.h"

namespace recording {

namespace {

namespace media = platform::media;

// Forwards to the platform's AVI writer; the library's initialisation brackets the file.
class PlatformAviApi final : public AviApi {
public:
    AVIERR FileOpen(AviFile** file, const std::string& path) override {
        media::AVIFileInit();
        return media::AVIFileOpen(file, path);
    }
    AVIERR FileCreateStream(AviFile* file, AviStream** stream,
                            const media::AVISTREAMINFO& info) override {
        return media::AVIFileCreateStream(file, stream, info);
    }
    AVIERR MakeCompressedStream(AviStream** compressed, AviStream* source,
                                const media::AVICOMPRESSOPTIONS& options) override {
        return media::AVIMakeCompressedStream(compressed, source, options);
    }
    AVIERR StreamSetFormat(AviStream* stream, long position, const void* format,
                           std::size_t size) override {
        return media::AVIStreamSetFormat(stream, position, format, size);
    }
    AVIERR StreamWrite(AviStream* stream, long position, long samples, const void* data,
                       std::size_t size, std::uint32_t flags) override {
        return media::AVIStreamWrite(stream, position, samples, data, size, flags);
    }
    int FileWriteError(AviFile* file) override { return media::AVIFileWriteError(file); }
    void StreamRelease(AviStream* stream) override { media::AVIStreamRelease(stream); }
    AVIERR FileRelease(AviFile* file, int* systemError) override {
        // The result is taken before AVIFileExit so the release status survives the shutdown; the
        // exit runs whether or not the release succeeded.
        const AVIERR result = media::AVIFileRelease(file, systemError);
        media::AVIFileExit();
        return result;
    }
};

}  // namespace

// A function-local static, built on first use with initialisation that is thread-safe by the
// language, and shared by every caller; the class holds no state of its own.
AviApi& RealAviApi() {
    static PlatformAviApi api;
    return api;
}

}  // namespace recording
