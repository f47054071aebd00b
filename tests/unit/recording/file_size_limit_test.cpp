// A file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored) set one byte below a complete file's size:
// every write of the recording succeeds and only the close runs into the limit. The AVI writer
// and the WAVE file must both say so at the close. The limit is lifted again after each run, and
// the test's process is its own (tests/support/test_main.cpp), so it reaches no other test's files.
#include "audio/sound_file.h"
#include "fakes.h"
#include "recording/record_thread.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace recording;

namespace {

namespace fs = std::filesystem;

// The same grey frames every run, so that two runs write the same bytes.
class GreyFrames : public FrameSource {
public:
    std::uint8_t* CaptureFrame(RecordJob&, int, int, int width, int height) override {
        Bitmap b;
        b.width = width;
        b.height = height;
        b.stride = DibStride(width, 24);
        b.bits.assign(static_cast<std::size_t>(b.stride) * height, 0x80);
        return Bitmap2Dib(b, 24, {});
    }
    void FreeFrame(std::uint8_t* dib) override { std::free(dib); }
};

// The real AVI calls, noting whether any write before the close failed and how the close ended.
class WatchedAvi : public AviApi {
public:
    bool writeFailed = false;
    AVIERR closeResult = 0;
    int closeError = 0;
    AviApi& real = RealAviApi();
    AVIERR FileOpen(AviFile** f, const std::string& p) override { return Note(real.FileOpen(f, p)); }
    AVIERR FileCreateStream(AviFile* f, AviStream** s, const platform::media::AVISTREAMINFO& i) override {
        return Note(real.FileCreateStream(f, s, i));
    }
    AVIERR MakeCompressedStream(AviStream** c, AviStream* s,
                                const platform::media::AVICOMPRESSOPTIONS& o) override {
        return Note(real.MakeCompressedStream(c, s, o));
    }
    AVIERR StreamSetFormat(AviStream* s, long p, const void* f, std::size_t n) override {
        return Note(real.StreamSetFormat(s, p, f, n));
    }
    AVIERR StreamWrite(AviStream* s, long p, long n, const void* d, std::size_t size,
                       std::uint32_t flags) override {
        return Note(real.StreamWrite(s, p, n, d, size, flags));
    }
    int FileWriteError(AviFile* f) override { return real.FileWriteError(f); }
    void StreamRelease(AviStream* s) override { real.StreamRelease(s); }
    AVIERR FileRelease(AviFile* f, int* error) override {
        closeResult = real.FileRelease(f, error);
        closeError = *error;
        return closeResult;
    }

private:
    AVIERR Note(AVIERR result) {
        if (result != 0) writeFailed = true;
        return result;
    }
};

// Records three frames into `path` with the real writer; exit code of a limited child run.
int RecordThreeFrames(const std::string& path) {
    RecordJob job;
    job.Running = 1;
    job.FrameRate = 10;
    job.MsPerFrame = 100;
    job.RecordMode = 1;
    rectest::FakeClock clock;
    GreyFrames grey;
    int grabs = 0;
    struct Counting : FrameSource {
        FrameSource& inner;
        RecordJob& job;
        int& grabs;
        Counting(FrameSource& i, RecordJob& j, int& g) : inner(i), job(j), grabs(g) {}
        std::uint8_t* CaptureFrame(RecordJob& j, int l, int t, int w, int h) override {
            if (++grabs == 4) job.Running = 0;
            return inner.CaptureFrame(j, l, t, w, h);
        }
        void FreeFrame(std::uint8_t* dib) override { inner.FreeFrame(dib); }
    } frames(grey, job, grabs);
    WatchedAvi avi;
    RecordEnvironment env;
    env.job = &job;
    env.avi = &avi;
    env.clock = &clock;
    env.writerQueue = 0;  // written in turn: the fake clock runs ahead of any writer thread
    RecordVideo(env, frames, path, 0, 0, 160, 120, job.FrameRate);
    if (avi.writeFailed) return 2;
    if (avi.closeResult == 0) return 3;
    return avi.closeError == EFBIG ? 0 : 4;
}

// Writes a WAVE file of 1001 sample bytes; exit code of a limited child run.
int WriteWave(const std::string& path) {
    platform::WAVEFORMATEX format{};
    format.wFormatTag = 1;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 8;
    format.nBlockAlign = 1;
    format.nAvgBytesPerSec = 8000;
    audio::CSoundFile file(path, format);
    if (file.GetMode() != audio::CSoundFile::Writing) return 2;
    const std::string samples(1001, '\x40');
    if (platform::mmioWrite(file.Handle(), samples.data(), 1001) != 1001) return 2;
    return file.Close() ? 3 : 0;
}

// Runs `body` with files limited to `limit` bytes and returns its result, or -1 when the limit
// could not be set. Only the soft limit is lowered, so that it can be lifted again. In this
// process rather than a forked child: a child forked from a process with threads may not start
// threads of its own under the thread sanitizer.
int RunLimited(std::uint64_t limit, const std::function<int()>& body) {
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) return -1;
    const rlimit limited{std::min(static_cast<rlim_t>(limit), old.rlim_max), old.rlim_max};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        std::signal(SIGXFSZ, oldHandler);
        return -1;
    }
    const int result = body();
    const bool lifted = setrlimit(RLIMIT_FSIZE, &old) == 0;
    std::signal(SIGXFSZ, oldHandler);
    return lifted ? result : -1;
}

}  // namespace

TEST(FileSizeLimit, HitAtTheCloseIsReportedByTheAviWriterAndTheWaveFile) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::function<int(const std::string&)> write;
    } cases[] = {{"video.avi", RecordThreeFrames}, {"sound.wav", WriteWave}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = dir.File(std::string("whole-") + c.name);
        const std::string limited = dir.File(std::string("limited-") + c.name);
        // Unlimited, the file is complete and its close says so.
        ASSERT_EQ(RunLimited(RLIM_INFINITY, [&] { return c.write(whole); }), 3);
        const std::uint64_t size = fs::file_size(whole);
        ASSERT_GT(size, 1000u);
        // One byte short: every write before the close succeeds, the close fails.
        EXPECT_EQ(RunLimited(size - 1, [&] { return c.write(limited); }), 0)
            << "2: a write before the close failed, 3: the close succeeded, 4: not EFBIG";
    }
}
