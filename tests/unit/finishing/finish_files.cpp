/*
 * Builds real media files and filesystem helpers for the finishing tests. WriteVideo writes a
 * video through the AVI writer, using a compressed stream, and can save the bytes as they stood
 * before the file was closed. WriteWave builds a PCM WAVE file byte by byte from the format that
 * Pcm22050Mono returns. LogMark stores the log's length when it is made, so Since returns only
 * what was added later. ReadOnlyFolder keeps a folder unwritable until it is destroyed.
 * IsWrittenBeside and LeftBeside recognise the hidden ".name.saving-" files that a save writes
 * next to its target.
 */
#include "finish_files.h"

#include "../media/media_test_util.h"
#include "platform/core/paths.h"
#include "platform/media/avi_writer.h"
#include "support/test_support.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace finishtest {

using namespace platform::media;

namespace {
std::string LogPath() { return platform::GetProgramFolder() + "Diary/RiviveZuzuve.log"; }
}  // namespace

void WriteVideo(const std::string& path, int frames, bool closed) {
    AviFile* file = nullptr;
    AviStream *stream = nullptr, *compressed = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path), AVIERR_OK);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = kVideoRate;
    info.rcFrame = platform::Rect{0, 0, kVideoWidth, kVideoHeight};
    ASSERT_EQ(AVIFileCreateStream(file, &stream, info), AVIERR_OK);
    AVICOMPRESSOPTIONS o;
    o.fccType = streamtypeVIDEO;
    o.fccHandler = MakeFourCC('M', 'S', 'V', 'C');
    o.dwKeyFrameEvery = 10;
    o.dwQuality = 6500;
    o.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
    ASSERT_EQ(AVIMakeCompressedStream(&compressed, stream, o), AVIERR_OK);
    BITMAPINFOHEADER b{};
    b.biSize = 40;
    b.biWidth = kVideoWidth;
    b.biHeight = kVideoHeight;
    b.biPlanes = 1;
    b.biBitCount = 24;
    // The image size counts padded rows: Stride(width) bytes per row times the height.
    b.biSizeImage = static_cast<std::uint32_t>(mediatest::Stride(kVideoWidth) * kVideoHeight);
    ASSERT_EQ(AVIStreamSetFormat(compressed, 0, &b, sizeof b), AVIERR_OK);
    for (int i = 0; i < frames; ++i) {
        const mediatest::Frame f = mediatest::NaturalDib(kVideoWidth, kVideoHeight, i);
        // The frame index is the sample position, one sample per frame; NaturalDib gets i, so the
        // frames differ.
        ASSERT_EQ(AVIStreamWrite(compressed, i, 1, f.data(), f.size(), 0), AVIERR_OK);
    }
    // Every write reaches the file at once: what is there now is what a crash would leave.
    const std::string unclosed = closed ? std::string() : testsupport::ReadFile(path);
    // Releasing writes the index and header lengths; for an unclosed file the bytes captured
    // before the release are written back afterwards.
    AVIFileRelease(file);
    AVIStreamRelease(stream);
    AVIStreamRelease(compressed);
    if (!closed) testsupport::WriteFile(path, unclosed);
}

// nBlockAlign = 1 channel × 16 bits / 8 = 2, and nAvgBytesPerSec = 22050 × 2 = 44100.
platform::WAVEFORMATEX Pcm22050Mono() {
    platform::WAVEFORMATEX f{};
    f.wFormatTag = platform::WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 22050;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = 44100;
    return f;
}

void WriteWave(const std::string& path, double seconds) {
    const platform::WAVEFORMATEX f = Pcm22050Mono();
    // Truncated toward zero: 2.0 s gives 44100 frames, which is 88200 data bytes.
    const auto frames = static_cast<std::uint32_t>(seconds * f.nSamplesPerSec);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / f.nSamplesPerSec));
        // Each sample is written low byte first, as WAVE requires.
        data.push_back(static_cast<char>(s & 0xFF));
        data.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
    };
    // The first 16 bytes of the struct become the fmt chunk body, so its leading fields must be
    // laid out as in a WAVE fmt chunk.
    const std::string fmt(reinterpret_cast<const char*>(&f), 16);
    // The RIFF size counts everything after its own 8-byte header: "WAVE" (4) + fmt header (8) +
    // 16 + data header (8) + data, so 36 + 88200 = 88236 for 2 s.
    const std::string file = "RIFF" + le32(static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size())) + "WAVE" +
                             "fmt " + le32(16) + fmt + "data" + le32(static_cast<std::uint32_t>(data.size())) + data;
    std::ofstream(path, std::ios::binary) << file;
}

LogMark::LogMark() : start_(testsupport::ReadFile(LogPath()).size()) {}

std::string LogMark::Since() const {
    const std::string log = testsupport::ReadFile(LogPath());
    // If the log is now shorter than the mark, the whole log is returned, since substr past the
    // end would throw.
    return log.size() >= start_ ? log.substr(start_) : log;
}

ReadOnlyFolder::ReadOnlyFolder(const std::string& path) : path_(path) {
    std::filesystem::create_directories(path);
    // Root ignores permission bits, so for root only a read-only tmpfs mount stops writes.
    if (::geteuid() == 0) {
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0;
        EXPECT_TRUE(mounted_) << "a read-only tmpfs on " << path;
    } else {
        ::chmod(path.c_str(), 0555);
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // A lazy detach lets the unmount proceed even while something still uses the mount; otherwise
    // write permission is given back.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    else ::chmod(path_.c_str(), 0755);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports an unreachable path as false instead of throwing.
    return std::filesystem::exists(path, ec);
}

// Example: target "/o/clip.avi" gives folder "/o/", extension ".avi" and head
// "/o/.clip.avi.saving-", so path must be head, exactly 6 characters, then ".avi". A target
// without a slash gives npos+1 = 0, so the folder is empty.
bool IsWrittenBeside(const std::string& path, const std::string& target) {
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = target.substr(0, slash + 1), name = target.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::string head = folder + "." + name + ".saving-";
    return path.size() == head.size() + 6 + extension.size() && path.rfind(head, 0) == 0 &&
           path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

// Any name containing ".saving-" is matched, and full paths are returned in directory order, which
// is unspecified.
std::vector<std::string> LeftBeside(const std::string& folder) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".saving-") != std::string::npos)
            left.push_back(entry.path().string());
    return left;
}

}  // namespace finishtest
