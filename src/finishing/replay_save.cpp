/*
 * Saves the newest stretch of a replay store as an MP4. WriteStretch copies the store's bytes to a
 * fresh scratch file, then SaveReplay remuxes that file through WriteFileBeside onto the target
 * and deletes it whether or not the remux worked. When placing fails, the cause is worked out
 * afterwards from the target's folder and name, so the result carries an errno and a reason for
 * the user.
 */
#include "finishing/replay_save.h"

#include "finishing/file_copy.h"
#include "platform/core/temp_names.h"
#include "platform/media/mp4_remux.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace finishing {

namespace {

// Writes the stretch to a new file at `path`; errno in `*error` when that fails.
bool WriteStretch(const recording::ReplayStore& store, std::int64_t ms, const std::string& path,
                  recording::ReplaySpan* span, int* error, bool* empty) {
    // O_EXCL makes the open fail if the scratch name is already taken, and 0600 leaves the file
    // readable by its owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    bool wrote = true;
    const bool taken = store.WriteLast(
        ms,
        [&](const std::uint8_t* data, std::size_t size) {
            // Loops until the chunk is fully written: a short write advances data and shrinks
            // size, EINTR retries, and a write that returns 0 is reported as ENOSPC.
            while (size > 0) {
                const ssize_t n = ::write(fd, data, size);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    *error = n < 0 ? errno : ENOSPC;
                    return wrote = false;
                }
                data += n;
                size -= static_cast<std::size_t>(n);
            }
            return true;
        },
        span);
    // A close error is recorded only when the writes went through, so the first failure's errno is
    // the one kept.
    if (::close(fd) != 0 && wrote) {
        *error = errno;
        wrote = false;
    }
    *empty = !taken && wrote;
    return taken && wrote;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // For example, "/a/b.mp4" gives "/a", "/b.mp4" gives "/", and "b.mp4" gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

ReplaySaved SaveReplay(const recording::ReplayStore& store, std::int64_t ms, const std::string& to,
                       const std::string& scratchFolder) {
    ReplaySaved result;
    std::string scratch;
    if (!platform::MakeTempPath(scratchFolder, ".replay.mp4", scratch)) {
        result.why = "no scratch file could be made in " + scratchFolder;
        return result;
    }
    bool empty = false;
    const bool written = WriteStretch(store, ms, scratch, &result.span, &result.error, &empty);
    if (!written) {
        DeleteFileQuietly(scratch);
        result.why = empty ? std::string("the replay buffer holds nothing yet")
                           : "the scratch file " + scratch + " could not be written: " + std::strerror(result.error);
        return result;
    }
    result.ok = WriteFileBeside(to, true, [&](const std::string& temp) {
        // Cleared so that a remux failing without setting errno leaves 0, which the diagnosis
        // below turns into EIO.
        errno = 0;
        if (platform::media::WriteMp4WithIndex(scratch, temp, true)) return true;
        result.error = errno;
        return false;
    });
    DeleteFileQuietly(scratch);
    if (result.ok) return result;
    struct stat st {};
    const std::string folder = FolderOf(to);
    // The cause is checked in order: a missing folder, then a name already taken, else the remux's
    // own errno.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        result.error = ENOENT;
        result.why = "the folder " + folder + " is not there";
    } else if (::access(to.c_str(), F_OK) == 0) {
        result.error = EEXIST;
        result.why = to + " exists already";
    } else {
        if (result.error == 0) result.error = EIO;
        result.why = to + " could not be written: " + std::strerror(result.error);
    }
    return result;
}

}  // namespace finishing
