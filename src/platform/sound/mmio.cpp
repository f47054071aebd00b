/*
 * Writes RIFF-style files through a stdio stream over a descriptor that may be locked. mmioOpen
 * opens, locks and truncates in that order. mmioCreateChunk writes a chunk header and records the
 * chunk in the handle's open list. mmioWrite appends data and, when a refresh interval is set,
 * calls mmioRefreshSizes on a timer. mmioAscend patches the chunk's final size, adds a pad byte
 * after an odd length and drops the chunk from the open list. Both mmioRefreshSizes and mmioAscend
 * use each open entry's sizeOnDisk, so a size field is rewritten only when it changed.
 */
#include "platform/sound/mmio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

// The state behind an HMMIO. `buffer` is handed to stdio, so the handle is deleted only after its
// stream is closed.
struct MmioFile {
    // A chunk not yet ascended out of, and the size its header holds on disk.
    struct OpenChunk {
        // File offset of the chunk's first data byte; its size field is the 4 bytes just before
        // it.
        std::uint32_t dataOffset;
        // The value last written into the size field, so refreshes skip chunks whose length has
        // not changed.
        std::uint32_t sizeOnDisk;
    };
    std::FILE* stream = nullptr;
    char buffer[MMIO_DEFAULTBUFFER];
    std::vector<OpenChunk> open;
    // Zero means sizes are patched only by mmioAscend or an explicit mmioRefreshSizes.
    std::chrono::milliseconds refreshInterval{0};
    std::chrono::steady_clock::time_point lastRefresh;
};

namespace {

// Little-endian, as RIFF requires: 0x12345678 is written as the bytes 78 56 34 12.
bool WriteLe32(std::FILE* f, std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return std::fwrite(b, 1, 4, f) == 4;
}

// Writes `size` into the header of the chunk whose data starts at `dataOffset`, then returns to
// `end`.
MMRESULT PatchSize(std::FILE* f, std::uint32_t dataOffset, std::uint32_t size, long end) {
    // For a chunk whose header started at offset 0, dataOffset is 8, so the size field is
    // rewritten at offset 4.
    if (std::fseek(f, static_cast<long>(dataOffset) - 4, SEEK_SET) != 0) return MMIOERR_CANNOTSEEK;
    if (!WriteLe32(f, size)) return MMIOERR_CANNOTWRITE;
    // Returns to `end` so that later writes continue after the data rather than inside the header.
    if (std::fseek(f, end, SEEK_SET) != 0) return MMIOERR_CANNOTSEEK;
    return 0;
}

}  // namespace

HMMIO mmioOpen(const char* path, std::uint32_t flags) {
    // Only writing is supported; a handle without MMIO_WRITE is refused.
    if (!path || !(flags & MMIO_WRITE)) return nullptr;
    // Without MMIO_CREATE an existing file is opened at offset 0 with its contents kept, so new
    // writes overwrite it from the start.
    int oflags = O_WRONLY | O_CLOEXEC | ((flags & MMIO_CREATE) ? O_CREAT : 0);
    int fd = ::open(path, oflags, 0600);
    if (fd < 0) return nullptr;
    // Truncate only once the lock is ours, so a file held elsewhere keeps its contents.
    if ((flags & MMIO_EXCLUSIVE) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    if ((flags & MMIO_CREATE) && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    // On success the stream owns `fd`, and fclose in mmioClose closes it.
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        ::close(fd);
        return nullptr;
    }
    auto* file = new MmioFile;
    file->stream = stream;
    // setvbuf has to come before any I/O on the stream, which is why it runs right after fdopen.
    if (flags & MMIO_ALLOCBUF) std::setvbuf(stream, file->buffer, _IOFBF, sizeof file->buffer);
    return file;
}

MMRESULT mmioCreateChunk(HMMIO file, MMCKINFO* chunk, std::uint32_t flags) {
    if (!file || !chunk) return MMIOERR_CANNOTWRITE;
    // The header is written here, and the chunk's data offset is derived from this position.
    long at = std::ftell(file->stream);
    if (at < 0) return MMIOERR_CANNOTSEEK;
    // RIFF and LIST chunks also carry a form type, and the size field counts it as part of their
    // data.
    bool form = flags & (MMIO_CREATERIFF | MMIO_CREATELIST);
    if (flags & MMIO_CREATERIFF) chunk->ckid = MakeFourCC('R', 'I', 'F', 'F');
    if (flags & MMIO_CREATELIST) chunk->ckid = MakeFourCC('L', 'I', 'S', 'T');
    // Header at offset 0 gives dwDataOffset 8; for a RIFF chunk the form type then occupies bytes
    // 8 to 11.
    chunk->dwDataOffset = static_cast<std::uint32_t>(at) + 8;
    chunk->dwFlags = MMIO_DIRTY;
    // The caller's cksize, usually 0, is written as a placeholder for mmioAscend or a refresh to
    // correct.
    if (!WriteLe32(file->stream, chunk->ckid) || !WriteLe32(file->stream, chunk->cksize))
        return MMIOERR_CANNOTWRITE;
    if (form && !WriteLe32(file->stream, chunk->fccType)) return MMIOERR_CANNOTWRITE;
    // Recorded with the size just written, so a refresh knows what the header currently holds.
    file->open.push_back({chunk->dwDataOffset, chunk->cksize});
    return 0;
}

long mmioWrite(HMMIO file, const char* data, long length) {
    if (!file || !data || length < 0) return -1;
    std::size_t n = std::fwrite(data, 1, static_cast<std::size_t>(length), file->stream);
    // A partial fwrite still returns its short count; -1 only when nothing went out.
    if (n == 0 && length > 0) return -1;
    // The timer is checked only after a write, so a file that is not written to is not refreshed
    // either.
    if (file->refreshInterval.count() > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now - file->lastRefresh >= file->refreshInterval) {
            file->lastRefresh = now;
            // The data went into the buffer; a refused update of the lengths fails the write all
            // the same, since the file on disk no longer follows it.
            if (mmioRefreshSizes(file) != 0) return -1;
        }
    }
    return static_cast<long>(n);
}

void mmioSetSizeRefresh(HMMIO file, std::uint32_t intervalMs) {
    if (!file) return;
    file->refreshInterval = std::chrono::milliseconds(intervalMs);
    // Starting the timer now puts the first refresh one full interval after this call.
    file->lastRefresh = std::chrono::steady_clock::now();
}

// Example: RIFF data at offset 8 and a nested chunk's data at 44, with the position at 1008, gives
// sizes 1000 and 964.
MMRESULT mmioRefreshSizes(HMMIO file) {
    if (!file) return MMIOERR_CANNOTWRITE;
    long end = std::ftell(file->stream);
    if (end < 0) return MMIOERR_CANNOTSEEK;
    for (MmioFile::OpenChunk& chunk : file->open) {
        // A chunk whose data starts after the current position, which happens when the position
        // was moved back, is left alone.
        if (static_cast<std::uint32_t>(end) < chunk.dataOffset) continue;
        const std::uint32_t size = static_cast<std::uint32_t>(end) - chunk.dataOffset;
        if (size == chunk.sizeOnDisk) continue;
        // PatchSize returns to `end` after each patch, so the next chunk's size is computed
        // against the same end.
        if (MMRESULT rc = PatchSize(file->stream, chunk.dataOffset, size, end)) return rc;
        chunk.sizeOnDisk = size;
    }
    // The flush pushes both the buffered data and the patched headers to the file.
    return std::fflush(file->stream) == 0 ? 0 : MMIOERR_CANNOTWRITE;
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, std::uint32_t) {
    if (!file || !chunk) return MMIOERR_CANNOTWRITE;
    long end = std::ftell(file->stream);
    // The position must not lie before the chunk's data, or the unsigned subtraction below would
    // wrap.
    if (end < 0 || static_cast<std::uint32_t>(end) < chunk->dwDataOffset) return MMIOERR_CANNOTSEEK;
    std::uint32_t size = static_cast<std::uint32_t>(end) - chunk->dwDataOffset;
    // The header holds cksize, unless a refresh has rewritten it since.
    std::uint32_t onDisk = chunk->cksize;
    // The open entry is found by its data offset, so the MMCKINFO passed in must be the one that
    // created the chunk.
    auto open = std::find_if(file->open.begin(), file->open.end(), [&](const MmioFile::OpenChunk& c) {
        return c.dataOffset == chunk->dwDataOffset;
    });
    if (open != file->open.end()) {
        // A refresh may already have written the final size; if so, the header is not rewritten.
        onDisk = open->sizeOnDisk;
        file->open.erase(open);
    }
    if ((chunk->dwFlags & MMIO_DIRTY) && size != onDisk) {
        if (MMRESULT rc = PatchSize(file->stream, chunk->dwDataOffset, size, end)) return rc;
    }
    if (chunk->dwFlags & MMIO_DIRTY) chunk->cksize = size;
    // The pad byte follows the data and is not counted: data of 1001 bytes gets the size 1001 and
    // then one zero byte.
    if (size & 1) {
        if (std::fputc(0, file->stream) == EOF) return MMIOERR_CANNOTWRITE;
    }
    // A second ascend with this MMCKINFO no longer rewrites the size.
    chunk->dwFlags &= ~MMIO_DIRTY;
    return 0;
}

MMRESULT mmioClose(HMMIO file, std::uint32_t) {
    if (!file) return MMIOERR_CANNOTCLOSE;
    // Closing the stream also drops the lock on the descriptor.
    int rc = std::fclose(file->stream);
    // Deleted only after fclose, because the stream's final flush may still use `buffer`.
    delete file;
    return rc == 0 ? 0 : MMIOERR_CANNOTCLOSE;
}

}  // namespace platform
