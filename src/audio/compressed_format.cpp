/*
 * Holds a compressed sound format record in 8-byte-aligned storage and fills it through
 * replaceable compression-manager calls. AllocCompressedFormat sizes the record from the manager's
 * largest reported format size, and SuggestCompressedFormat then asks the manager for a format
 * that the PCM capture format converts to. It tries the tag already in the record first, then
 * three fixed tags. Have() tells whether a suggestion succeeded, and Size() is the reported size,
 * passed back to the manager as the destination's room. SystemCompressionCalls wires the calls to
 * the platform's ACM functions.
 */
#include "audio/compressed_format.h"

#include "audio/sound_formats.h"
#include "platform/core/message_box.h"
#include "platform/media/acm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace audio {

platform::WAVEFORMATEX* CompressedSoundFormat::Format() {
    return record_.empty() ? nullptr : reinterpret_cast<platform::WAVEFORMATEX*>(record_.data());
}

const platform::WAVEFORMATEX* CompressedSoundFormat::Format() const {
    return record_.empty() ? nullptr : reinterpret_cast<const platform::WAVEFORMATEX*>(record_.data());
}

bool CompressedSoundFormat::Assign(const platform::WAVEFORMATEX* format, std::uint32_t size,
                                   std::int32_t have) {
    // Copies only into a record that is already allocated and at least `size` bytes long by its
    // reported size. On success the reported size becomes `size`, so a later Assign can take only
    // as many bytes or fewer.
    if (!Format() || size_ < size) return false;
    size_ = size;
    have_ = have;
    std::memcpy(record_.data(), format, size);
    return true;
}

bool CompressedSoundFormat::Allocate(std::uint32_t reportedSize, std::size_t bytes) {
    try {
        // Rounds up to whole 8-byte words: 50 bytes give 7 words (56 bytes). assign zero-fills the
        // words and replaces any earlier record.
        record_.assign((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    } catch (const std::bad_alloc&) {
        // Size() keeps its earlier value when there is no memory.
        return false;
    }
    size_ = reportedSize;
    return true;
}

CompressionCalls SystemCompressionCalls() {
    CompressionCalls calls;
    calls.maxFormatSize = [](std::uint32_t* size) { return platform::media::AcmMetricsMaxSizeFormat(size); };
    calls.allocate = [](CompressedSoundFormat& format, std::uint32_t reportedSize, std::size_t bytes) {
        return format.Allocate(reportedSize, bytes);
    };
    calls.suggest = [](const platform::WAVEFORMATEX* src, platform::WAVEFORMATEX* dst,
                       std::uint32_t dstSize, std::uint32_t flags) {
        return platform::media::AcmFormatSuggest(src, dst, dstSize, flags);
    };
    return calls;
}

void AllocCompressedFormat(CompressedSoundFormat& format) { AllocCompressedFormat(format, SystemCompressionCalls()); }

void AllocCompressedFormat(CompressedSoundFormat& format, const CompressionCalls& calls) {
    // An existing record is kept as it is, its size included.
    if (format.Format()) return;
    char text[64];
    std::uint32_t reported = 0;
    // A nonzero result is the manager's error code; it is shown, and the record stays unallocated.
    if (std::uint32_t result = calls.maxFormatSize(&reported)) {
        std::snprintf(text, sizeof text, "Metrics failed mmresult=%u!", result);
        platform::MessageBox(0, text, "Note", platform::MB_ICONWARNING);
        return;
    }
    // Never smaller than the base record the rest of the recorder reads.
    const std::size_t bytes = std::max<std::size_t>(reported, sizeof(platform::WAVEFORMATEX));
    // Size() becomes the reported size, not `bytes`. A report of 10 allocates 18 bytes, rounded to
    // 24, yet Size() is 10. The second check catches an allocate call that reports success without
    // storing a record.
    if (!calls.allocate(format, reported, bytes) || !format.Format()) {
        std::snprintf(text, sizeof text, "GlobalAllocPtr(%lu) failed!", static_cast<unsigned long>(reported));
        platform::MessageBox(0, text, "Note", platform::MB_ICONWARNING);
    }
}

void SuggestCompressedFormat(CompressedSoundFormat& format, const settings::RecordSettings& settings) {
    SuggestCompressedFormat(format, settings, SystemCompressionCalls());
}

void SuggestCompressedFormat(CompressedSoundFormat& format, const settings::RecordSettings& settings,
                             const CompressionCalls& calls) {
    // Have starts at 1 so that a success leaves it set; each failure path below clears it.
    format.SetHave(1);
    AllocCompressedFormat(format, calls);
    platform::WAVEFORMATEX* record = format.Format();
    if (!record) {
        format.SetHave(0);
        return;
    }
    const platform::WAVEFORMATEX capture = CaptureFormatOf(settings);
    // Each try writes into the record in place, with the reported size as its room. The flag makes
    // the manager keep the record's current wFormatTag.
    auto ask = [&] {
        return calls.suggest(&capture, record, format.Size(), platform::media::ACM_FORMATSUGGESTF_WFORMATTAG) == 0;
    };
    // The first try uses the tag the record already holds.
    if (ask()) return;
    for (std::uint16_t tag : {platform::WAVE_FORMAT_ADPCM, platform::WAVE_FORMAT_IMA_ADPCM,
                              platform::WAVE_FORMAT_PCM}) {
        // Only the tag is set before each retry.
        record->wFormatTag = tag;
        if (ask()) return;
    }
    format.SetHave(0);
}

}  // namespace audio
