#pragma once
// The compressed sound format used when sound and video are joined: a WAVEFORMATEX and its extra
// bytes, allocated once at the largest size the compression manager reports, and whether it
// holds a usable format. The recorder session owns the one the recorder uses
// (SharedCompressedFormat); the Audio page commits into it and every join takes a copy of it.
// Thread contract: a CompressedSoundFormat is used by one thread at a time; the shared one only
// under its lock (start-up and the Audio page write it on the user-interface thread, a join copies
// it), never held across a message box.
#include "platform/core/guarded.h"
#include "platform/core/wave_format.h"
#include "settings/record_settings.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace audio {

class CompressedSoundFormat {
public:
    // Null until allocated.
    platform::WAVEFORMATEX* Format();
    const platform::WAVEFORMATEX* Format() const;
    // The record's size in bytes as the compression manager reported it (0 until allocated).
    std::uint32_t Size() const { return size_; }
    std::int32_t Have() const { return have_; }
    void SetHave(std::int32_t have) { have_ = have; }
    // Takes `size` bytes of `format` when the record holds at least that many; false otherwise.
    bool Assign(const platform::WAVEFORMATEX* format, std::uint32_t size, std::int32_t have);

    // Allocates the record (zero-filled) once; `reportedSize` is what Size() tells.
    bool Allocate(std::uint32_t reportedSize, std::size_t bytes);

private:
    std::vector<std::uint64_t> record_;  // 8-byte aligned storage for the record
    std::uint32_t size_ = 0;
    std::int32_t have_ = 1;
};

using SharedCompressedFormat = platform::Guarded<CompressedSoundFormat>;

// Allocates `format`'s record of the largest format size the compression manager reports; shows
// "Metrics failed mmresult=%u!" or "GlobalAllocPtr(%lu) failed!" when it cannot.
void AllocCompressedFormat(CompressedSoundFormat& format);

// After the settings have filled `format`: asks for a format the capture format converts to,
// first with the tag loaded from the settings, then 2 (Microsoft ADPCM), 0x11 (IMA ADPCM),
// 1 (PCM); Have() is 0 when every try fails.
void SuggestCompressedFormat(CompressedSoundFormat& format, const settings::RecordSettings& settings);

// The compression manager calls behind the two operations, replaceable for tests.
struct CompressionCalls {
    std::function<std::uint32_t(std::uint32_t* size)> maxFormatSize;
    // Allocates the record's `bytes`; false when there is no memory for them.
    std::function<bool(CompressedSoundFormat& format, std::uint32_t reportedSize, std::size_t bytes)> allocate;
    std::function<std::uint32_t(const platform::WAVEFORMATEX* src, platform::WAVEFORMATEX* dst,
                                std::uint32_t dstSize, std::uint32_t flags)> suggest;
};
CompressionCalls SystemCompressionCalls();
void AllocCompressedFormat(CompressedSoundFormat& format, const CompressionCalls& calls);
void SuggestCompressedFormat(CompressedSoundFormat& format, const settings::RecordSettings& settings,
                             const CompressionCalls& calls);

}  // namespace audio
