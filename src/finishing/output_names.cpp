/*
 * Maps an output format code to its name pattern, extension and Save As filter through one table.
 * An unknown code falls back to the first row. Default names are the pattern formatted by strftime
 * with a local time. FreeOutputPath then probes the folder with lstat and numbers the name until
 * neither the name nor its companion .wav exists.
 */
#include "finishing/output_names.h"

#include <ctime>
#include <string>
#include <sys/stat.h>

namespace finishing {

namespace {

struct FormatNames {
    std::int32_t videoType;
    const char* pattern;
    const char* extension;
    const char* filter;
};

constexpr FormatNames kFormats[] = {
    {100, "Recorder-%m-%d_%H%M%S.avi", ".avi", "AVI - Audio Video Interleaved(*.avi)|*.avi||"},
    {101, "Recorder-%m-%d_%H%M%S.flv", ".flv", "FLV - Flash Video Format(*.flv)|*.flv||"},
    {102, "Recorder-%m-%d_%H%M%S.mp4", ".mp4", "MP4 - MPEG-4 Video(*.mp4)|*.mp4||"},
    {103, "Recorder-%m-%d_%H%M%S.mpg", ".mpg", "MPEG-1 Movie(*mpg)|*.mpg||"},
    {104, "Recorder-%m-%d_%H%M%S.wmv", ".wmv", "WMV - Windows Media Video(*.wmv)|*.wmv||"},
    {105, "Recorder-%m-%d_%H%M%S.mpg", ".mpg", "MPEG-2 Movie(*mpg)|*.mpg||"},
    {106, "Recorder-%m-%d_%H%M%S.swf", ".swf", "SWF - SWF Video Format(*.swf)|*.swf||"},
};

bool Taken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

const FormatNames& Find(std::int32_t videoType) {
    for (const FormatNames& f : kFormats)
        if (f.videoType == videoType) return f;
    // Every code, known or not, yields a row, so callers always get a non-null pattern, extension
    // and filter.
    return kFormats[0];
}

}  // namespace

const char* FormatExtension(std::int32_t videoType) { return Find(videoType).extension; }
const char* SaveAsFilter(std::int32_t videoType) { return Find(videoType).filter; }

std::string DefaultFileName(std::int32_t videoType, const std::tm& localTime) {
    char name[128] = {};
    // A zero result from strftime means the formatted name did not fit in the 128-byte buffer; an
    // empty string is returned in that case.
    if (std::strftime(name, sizeof name, Find(videoType).pattern, &localTime) == 0) return {};
    return name;
}

std::string DefaultFileName(std::int32_t videoType) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    return DefaultFileName(videoType, local);
}

std::string FreeOutputPath(const std::string& folder, std::int32_t videoType, const std::tm& localTime) {
    const std::string name = DefaultFileName(videoType, localTime);
    const std::string ext = FormatExtension(videoType);
    // The stem is the default name with its extension cut off. For example,
    // "Recorder-…_142501.avi" gives the stem folder + "/Recorder-…_142501", and the second
    // candidate is that stem + "-2.avi".
    const std::string stem = folder + "/" + name.substr(0, name.size() - ext.size());
    std::string path = folder + "/" + name;
    // Numbering starts at 2. The loop stops at the first candidate where both the video name and
    // that name + ".wav" are free.
    for (int n = 2; Taken(path) || Taken(path + ".wav"); ++n) path = stem + "-" + std::to_string(n) + ext;
    return path;
}

std::string FreeOutputPath(const std::string& folder, std::int32_t videoType) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    return FreeOutputPath(folder, videoType, local);
}

}  // namespace finishing
