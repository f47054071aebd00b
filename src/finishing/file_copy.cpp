/*
 * Saves a file under its final name only once it is whole. CreateBeside claims a fresh hidden name
 * in the target's folder, the caller's writer fills it, SyncFile forces it to disk, and PutInPlace
 * renames it onto the target, either replacing or refusing an existing file. WriteFileBeside runs
 * that sequence, keeps the temporary name registered with the platform's unfinished-file slot
 * meanwhile, and removes the temporary file on any failure; CopyFileWithProgress is the same
 * sequence with a chunked copy as the writer.
 */
#include "finishing/file_copy.h"

#include "platform/core/exit_signals.h"

#include "companions/diary/diary.h"
#include "platform/core/no_replace_rename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace finishing {

namespace {

// Each try that hits an existing name draws six new letters; after 100 collisions the save fails.
constexpr int kTempNameTries = 100;
// Room left in a 255-byte name for the temporary name's dot and suffix.
constexpr std::size_t kMaxTempBase = 200;
// An extension longer than this, dot included, is dropped rather than shortening the name further.
constexpr std::size_t kMaxExtension = 16;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Uses lstat, so a dangling symbolic link at the target still counts as present and is refused.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A new file beside `to` under a name of its own (its path in `temp`), with the permissions a
// new file gets.
File CreateBeside(const std::string& to, const std::string& defaultExtension, std::string* temp) {
    const std::size_t slash = to.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
    const std::string name = to.substr(slash == std::string::npos ? 0 : slash + 1);
    // Worked: "/v/out.mp4" becomes "/v/.out.mp4.saving-" plus six letters and ".mp4"; "clip" with
    // the default ".avi" becomes ".clip.saving-XXXXXX.avi" in the current folder.
    const std::string base = name.substr(0, kMaxTempBase);
    // The target's extension ends the name too, for writers that choose the format by it.
    const std::size_t dot = name.find_last_of('.');
    // A dot at the start of the name (as in ".x") is not an extension, so the default is used
    // instead.
    const std::string extension = dot == std::string::npos || dot == 0 ? defaultExtension.substr(0, kMaxExtension)
                                  : name.size() - dot > kMaxExtension ? std::string()
                                                                      : name.substr(dot);
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread, seeded once, so concurrent saves do not share its state.
    thread_local std::minstd_rand random(std::random_device{}());
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        std::string temp_name = folder + "." + base + ".saving-";
        for (int i = 0; i < 6; ++i) temp_name += kLetters[random() % (sizeof kLetters - 1)];
        temp_name += extension;
        // O_EXCL makes the open fail rather than reuse a file someone else made; mode 0666 is
        // narrowed by the umask as for any new file.
        const int fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a collision retries; any other open error, such as a read-only folder, ends the
            // search at once.
            if (errno == EEXIST) continue;
            return nullptr;
        }
        File file(::fdopen(fd, "wb"));
        if (!file) {
            ::close(fd);
            ::unlink(temp_name.c_str());
            return nullptr;
        }
        *temp = std::move(temp_name);
        return file;
    }
    return nullptr;
}

// Gives the finished copy the target's name.
bool PutInPlace(const std::string& temp, const std::string& to, bool failIfExists) {
    // A plain rename replaces an existing target in one step.
    if (!failIfExists) return std::rename(temp.c_str(), to.c_str()) == 0;
    const platform::NoReplaceRename result = platform::RenameNoReplace(temp, to);
    // When the platform had to fall back to another way of moving the file, that way is logged
    // together with the target.
    if (const char* fallback = platform::FallbackName(result); *fallback) {
        const std::string line = std::string("The file system refused a rename without replace; moved by ") +
                                 fallback + ": " + to;
        WriteLogLine(line);
    }
    // Only these three results count as placed; any other leaves the temporary file for
    // WriteFileBeside to remove.
    return result == platform::NoReplaceRename::kRenamed || result == platform::NoReplaceRename::kLinked ||
           result == platform::NoReplaceRename::kClaimed;
}

// Brings what was written to `path` onto the disk.
bool SyncFile(const std::string& path) {
    // Reopened by name because the writer returns only the name; both fsync and close must
    // succeed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Writes all of `in` to `out` in chunks, telling `progress`; false on an error or a cancel.
bool CopyChunks(std::FILE* in, std::FILE* out, std::uint64_t total, const CopyProgressRoutine& progress) {
    // The start report comes first, so the routine can set its bar range or cancel before any byte
    // is written.
    if (progress && progress(total, 0, kCopyStreamSwitch) != kCopyContinue) return false;
    std::vector<char> buffer(kCopyChunk);
    std::uint64_t copied = 0;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n > 0) {
            if (std::fwrite(buffer.data(), 1, n, out) != n) return false;
            copied += n;
            if (progress && progress(total, copied, kCopyChunkFinished) != kCopyContinue) return false;
        }
        // A short read ends the loop: end of file is success, a read error is failure. Worked:
        // 150000 bytes reads 65536, 65536 and 18928, giving three chunk reports.
        if (n < buffer.size()) return !std::ferror(in);
    }
}

}  // namespace

bool CopyFileWithProgress(const std::string& from, const std::string& to, bool failIfExists,
                          const CopyProgressRoutine& progress) {
    File in(std::fopen(from.c_str(), "rb"));
    if (!in) return false;
    struct stat st {};
    // Only regular files are copied; fstat on the open handle sizes the same file that will be
    // read.
    if (::fstat(::fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto total = static_cast<std::uint64_t>(st.st_size);
    return WriteFileBeside(to, failIfExists, [&](const std::string& temp) {
        File out(std::fopen(temp.c_str(), "wb"));
        // The writer reopens the empty temporary file and truncates it; the close is checked so
        // that a buffered write failing at flush still fails the save.
        return out && CopyChunks(in.get(), out.get(), total, progress) && std::fclose(out.release()) == 0;
    });
}

bool WriteFileBeside(const std::string& to, bool failIfExists,
                     const std::function<bool(const std::string& temp)>& write, const std::string& defaultExtension) {
    // Refused before any work; the rename at the end is what guarantees it.
    if (failIfExists && Exists(to)) return false;
    std::string temp;
    // The slot is reserved before the file exists and marked once it has a name, so the temporary
    // file is registered for its whole life; the slot is released whatever the outcome.
    const int place = platform::ReserveUnfinished();
    File made = CreateBeside(to, defaultExtension, &temp);
    if (!temp.empty()) platform::MarkUnfinished(place, temp);
    bool placed = false;
    // The claim handle is closed first because the writer gets only the name; each later step runs
    // only if the one before it succeeded.
    if (made && std::fclose(made.release()) == 0)
        placed = write(temp) && SyncFile(temp) && PutInPlace(temp, to, failIfExists);
    // Covers a failed writer, sync or rename; after a successful rename the temporary name no
    // longer exists.
    if (!placed && !temp.empty()) std::remove(temp.c_str());
    platform::UnmarkUnfinished(place);
    return placed;
}

void DeleteFileQuietly(const std::string& path) {
    if (!path.empty()) std::remove(path.c_str());
}

}  // namespace finishing
