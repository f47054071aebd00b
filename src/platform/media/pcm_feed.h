#pragma once
// PcmFeed: the sound of a recording handed from sound capture to an encoder in memory, in the
// order it was written to the sound file. Begin gives the format; each Append adds sample bytes;
// Read takes the whole sample frames added since the last Read. Besides the mix, the feed may
// carry named tracks of the same format (each source's own sound), appended frame for frame with
// the mix (AppendTrack) and read the same way (ReadTrack).
// Thread contract: one thread writes (Begin, Append, AppendTrack), another reads (Ready, Format,
// Tracks, Read, ReadTrack); both under the feed's lock. Nothing is dropped: the reader is expected to keep up.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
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
    // `tracks`: the names of the tracks that follow the mix.
    void Begin(const PcmFormat& format, std::vector<std::string> tracks = {});
    void Append(const void* data, std::size_t bytes);
    // Sample bytes of track `index` (of those named at Begin); others are dropped.
    void AppendTrack(std::size_t index, const void* data, std::size_t bytes);

    // True once Begin has been called with a usable format.
    bool Ready() const;
    bool Failed() const;
    PcmFormat Format() const;
    // Appends the whole sample frames added since the last call to `out`; their count.
    std::size_t Read(std::vector<std::uint8_t>& out);
    // The names given at Begin, in track order.
    std::vector<std::string> Tracks() const;
    // Read for track `index`.
    std::size_t ReadTrack(std::size_t index, std::vector<std::uint8_t>& out);

private:
    std::size_t Take(std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& out);

    mutable std::mutex mutex_;
    PcmFormat format_;
    bool ready_ = false;
    bool failed_ = false;
    std::vector<std::uint8_t> pending_;
    std::vector<std::string> tracks_;
    std::vector<std::vector<std::uint8_t>> trackPending_;
};

}  // namespace platform::media
