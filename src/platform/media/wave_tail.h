#pragma once
// Follows a WAVE file another thread is still writing: once its format and the start of its data
// chunk are on disk, each Read hands over the whole sample frames added since the last one.
// Thread contract: none of its own; one thread at a time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::media {

struct PcmFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed, little-endian)
    int BlockAlign() const { return channels * (bitsPerSample / 8); }
};

class WaveTail {
public:
    explicit WaveTail(std::string path) : path_(std::move(path)) {}
    ~WaveTail();
    WaveTail(const WaveTail&) = delete;
    WaveTail& operator=(const WaveTail&) = delete;

    // True once the header has been read; false while it is not (yet) on disk. A header that
    // cannot be PCM of 8 or 16 bits makes Failed() true.
    bool Ready();
    bool Failed() const { return failed_; }
    const PcmFormat& Format() const { return format_; }
    // Appends the whole sample frames written since the last call to `out`; their count.
    std::size_t Read(std::vector<std::uint8_t>& out);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    PcmFormat format_;
    bool ready_ = false;
    bool failed_ = false;
    long long next_ = 0;  // file offset of the next unread byte of the data chunk
};

}  // namespace platform::media
