#pragma once
// PcmFeed: the sound of a recording handed from sound capture to an encoder in memory, in the
// order it was written to the sound file. Begin gives the format; each Append adds sample bytes;
// Read takes the whole sample frames added since the last Read.
// Thread contract: one thread writes (Begin, Append), another reads (Ready, Format, Read); both
// under the feed's lock. Nothing is dropped: the reader is expected to keep up.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::media {

struct PcmFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed, little-endian)
    int BlockAlign() const { return channels * (bitsPerSample / 8); }
};

class PcmFeed {
public:
    // The format of what follows; once, before the first Append. Only 8- or 16-bit PCM is taken:
    // another format makes Failed() true and what is appended is dropped.
    void Begin(const PcmFormat& format);
    void Append(const void* data, std::size_t bytes);

    // True once Begin has been called with a usable format.
    bool Ready() const;
    bool Failed() const;
    PcmFormat Format() const;
    // Appends the whole sample frames added since the last call to `out`; their count.
    std::size_t Read(std::vector<std::uint8_t>& out);

private:
    mutable std::mutex mutex_;
    PcmFormat format_;
    bool ready_ = false;
    bool failed_ = false;
    std::vector<std::uint8_t> pending_;
};

}  // namespace platform::media
