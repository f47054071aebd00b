/*
 * Reads a WAVE file that is still being written. Ready parses the RIFF header and the chunk list
 * up to the data chunk, retrying on each call until that part is on disk, and records where the
 * samples begin. Read then measures the file's current size rather than the data chunk's declared
 * length, and hands over each whole frame added since the previous Read.
 */
#include "platform/media/wave_tail.h"

#include <cstring>
#include <sys/stat.h>

namespace platform::media {

namespace {

std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

WaveTail::~WaveTail() {
    if (file_) std::fclose(file_);
}

bool WaveTail::Ready() {
    // Once settled either way the header is not parsed again; a short read leaves both flags false
    // so a later call retries.
    if (ready_ || failed_) return ready_;
    if (!file_) file_ = std::fopen(path_.c_str(), "rb");
    if (!file_) return false;
    std::uint8_t head[12];
    // Each attempt restarts at the top, since an earlier one may have stopped inside a header not
    // yet fully written.
    std::rewind(file_);
    if (std::fread(head, 1, sizeof head, file_) != sizeof head) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        failed_ = true;
        return false;
    }
    bool haveFormat = false;
    for (;;) {
        std::uint8_t chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, file_) != sizeof chunk) return false;
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::uint8_t fmt[16];
            if (size < sizeof fmt || std::fread(fmt, 1, sizeof fmt, file_) != sizeof fmt) return false;
            format_.channels = Le16(fmt + 2);
            format_.sampleRate = static_cast<int>(Le32(fmt + 4));
            format_.bitsPerSample = Le16(fmt + 14);
            failed_ = Le16(fmt) != 1 || format_.channels < 1 || format_.channels > 2 ||
                      (format_.bitsPerSample != 8 && format_.bitsPerSample != 16) || format_.sampleRate <= 0;
            if (failed_) return false;
            haveFormat = true;
            // Skips the rest of the format chunk and its pad byte: a size of 18 skips 2 bytes, and
            // an odd size adds one because RIFF chunks are padded to even length.
            if (std::fseek(file_, static_cast<long>(size - sizeof fmt + (size & 1)), SEEK_CUR) != 0) return false;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                failed_ = true;
                return false;
            }
            next_ = std::ftell(file_);
            ready_ = true;
            return true;
        } else if (std::fseek(file_, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
            return false;
        }
    }
}

std::size_t WaveTail::Read(std::vector<std::uint8_t>& out) {
    if (!Ready()) return 0;
    struct stat st {};
    if (::fstat(fileno(file_), &st) != 0) return 0;
    const int align = format_.BlockAlign();
    // Stereo 16-bit (align 4) with a 1000-byte file and next_ at 44 gives 956 / 4 = 239 frames,
    // 956 bytes.
    const long long frames = (static_cast<long long>(st.st_size) - next_) / align;
    if (frames <= 0) return 0;
    const std::size_t bytes = static_cast<std::size_t>(frames) * static_cast<std::size_t>(align);
    const std::size_t at = out.size();
    out.resize(at + bytes);
    if (std::fseek(file_, static_cast<long>(next_), SEEK_SET) != 0) {
        out.resize(at);
        return 0;
    }
    const std::size_t got = std::fread(out.data() + at, 1, bytes, file_);
    const std::size_t whole = got / static_cast<std::size_t>(align) * static_cast<std::size_t>(align);
    out.resize(at + whole);
    next_ += static_cast<long long>(whole);
    // Clears the end-of-file flag a short read leaves, so the next Read of the growing file
    // proceeds.
    std::clearerr(file_);
    return whole / static_cast<std::size_t>(align);
}

}  // namespace platform::media
