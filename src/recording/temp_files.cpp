/*
 * Keeps the current temporary video path in a global guarded by one mutex. MakeTempAviPath stores
 * whatever path MakeTempPath gave, even when that call reports failure, and passes its result on.
 */
#include "recording/temp_files.h"

#include <mutex>

namespace recording {

namespace {
std::mutex pathMutex;
std::string tempAviPath;
}  // namespace

std::string TempAviPath() {
    std::lock_guard lock(pathMutex);
    return tempAviPath;
}

void SetTempAviPath(const std::string& path) {
    std::lock_guard lock(pathMutex);
    tempAviPath = path;
}

bool MakeTempAviPath(const char* extension) {
    std::string path;
    bool found = MakeTempPath(GetTempFolder(), extension, path);
    SetTempAviPath(path);
    return found;
}

}  // namespace recording
