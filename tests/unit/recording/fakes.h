/*
 * Test doubles that each record what they are asked to do in public fields and answer from values
 * a test sets beforehand. FakeFrameHost and FakeAvi append text entries to a call list, so a test
 * can check the order of steps by comparing plain strings. FakeClock and FakeSound hand out
 * scripted readings from queues and fall back to fixed answers once the queues are empty. The
 * onGrab, onSleep and onStep hooks run inside the call itself, so a test can change state in the
 * middle of an operation. LogTail notes the log's size when it is built, so later reads see only
 * the lines added since then.
 */
#pragma once
// Stand-ins for the screen, the frame window, the AVI calls, the clock and sound capture.
#include "platform/core/paths.h"
#include "platform/x11/frame_window_host.h"
#include "platform/screen/screen_source.h"
#include "recording/avi_api.h"
#include "recording/frame_capture.h"
#include "recording/record_clock.h"
#include "support/test_support.h"
#include "audio/sound_capture.h"
#include "companions/phrasebook/phrasebook.h"

#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rectest {

// A screen filled with one colour per pixel from `colour(x, y)` (0x00RRGGBB), 1920 × 1080.
class FakeScreen : public platform::ScreenSource {
public:
    // Every pixel is white by default. Tests replace this function so that the grabbed bytes show
    // which screen point they came from.
    std::function<std::uint32_t(int, int)> colour = [](int, int) { return 0xFFFFFFu; };
    // Starts at (-1000, -1000), outside every area the tests grab, so no cursor or halo lands in a
    // frame until a test moves the pointer.
    platform::Point pointer{-1000, -1000};
    // Runs at the start of each Grab, before any byte is written, so a test can log the grab's
    // place among the frame window's calls.
    std::function<void()> onGrab;
    // Counts every call, including grabs that read nothing.
    int grabs = 0;
    bool readable = true;  // false: nothing can be read, the rows come back black
    bool lost = false;     // with readable false: gone for good, as a cast the desktop ended

    // Writes 24-bit rows bottom-up: screen row top+y goes to buffer row height-1-y, so with height
    // 40, y=0 lands in row 39. The caller's stride covers any row padding. The result is false
    // only while readable is false.
    bool Grab(int left, int top, int width, int height, std::uint8_t* rows, int stride) override {
        ++grabs;
        if (onGrab) onGrab();
        if (!readable) {
            // Blackens all height × stride bytes, so the caller still gets a full frame of zeros.
            // The product is taken in size_t.
            std::memset(rows, 0, static_cast<std::size_t>(height) * stride);
            return false;
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = rows + static_cast<std::size_t>(height - 1 - y) * stride + x * 3;
                std::uint32_t c = colour(left + x, top + y);
                // Bytes are stored blue, green, red: 0x112233 becomes 33 22 11.
                p[0] = c & 0xFF;
                p[1] = (c >> 8) & 0xFF;
                p[2] = (c >> 16) & 0xFF;
            }
        return true;
    }
    platform::Point PointerPosition() override { return pointer; }
    bool Lost() const override { return lost; }
};

// Records what the frame window is asked to do, as text.
class FakeFrameHost : public platform::FrameWindowHost {
public:
    // Borrows the test's list without owning it, so the list must outlive this host.
    explicit FakeFrameHost(std::vector<std::string>* calls) : calls_(calls) {}
    // Keeps the rectangles for inspection but logs only the word "region", not their values.
    void SetRegion(std::vector<platform::Rect> rects) override {
        region = std::move(rects);
        calls_->push_back("region");
    }
    void Fill(platform::Rect r, std::uint32_t colour) override {
        char text[96];
        // Logs left, top, right and bottom, then the colour as six hex digits. For example,
        // Rect{92,42,171,121} with 0xB4FFFF gives "fill 92,42,171,121 B4FFFF".
        std::snprintf(text, sizeof text, "fill %d,%d,%d,%d %06X", r.left, r.top, r.right, r.bottom,
                      colour);
        calls_->push_back(text);
    }
    void Show() override { calls_->push_back("show"); }
    void Hide() override { calls_->push_back("hide"); }
    std::vector<platform::Rect> region;

private:
    std::vector<std::string>* calls_;
};

// A clock that only moves when slept on, or to the next scripted reading when read.
class FakeClock : public recording::RecordClock {
public:
    // Tests may set this directly. Otherwise it changes only through Sleep or a reading taken from
    // readings.
    std::uint32_t now = 0;
    std::deque<std::uint32_t> readings;
    std::vector<std::uint32_t> sleeps;
    std::function<void()> onSleep;
    // Each call uses up one scripted reading, if any are left, and keeps it as now. Once the queue
    // is empty, the last value repeats: readings {100, 250} give 100, 250, 250, and so on.
    std::uint32_t Now() override {
        if (!readings.empty()) {
            now = readings.front();
            readings.pop_front();
        }
        return now;
    }
    // Advances now before running onSleep, so the hook sees the later time.
    void Sleep(std::uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
        if (onSleep) onSleep();
    }
};

// Sound-capture double: each lifecycle call is logged as a word in calls, and pause and resume are
// logged with their time, as in "pause@1500". startResult and complete decide what the start call
// and the completeness check report, and ClockMs answers from a queue of readings.
class FakeSound : public audio::SoundCapture {
public:
    std::vector<std::string> calls;
    void OpenSoundFile() override { calls.push_back("open"); }
    bool startResult = true;
    bool StartAudioRecording() override {
        calls.push_back("start");
        return startResult;
    }
    void PauseAt(std::uint32_t ms) override { calls.push_back("pause@" + std::to_string(ms)); }
    void ResumeAt(std::uint32_t ms) override { calls.push_back("resume@" + std::to_string(ms)); }
    // The device's clock: the next reading, none when the list is empty.
    std::deque<std::uint32_t> clockReadings;
    // Returns one reading per call. Once the queue is empty it returns false and leaves *ms
    // untouched.
    bool ClockMs(std::uint32_t* ms) override {
        if (clockReadings.empty()) return false;
        *ms = clockReadings.front();
        clockReadings.pop_front();
        return true;
    }
    void StopAudioRecording() override { calls.push_back("stop"); }
    void DestroySoundFile() override { calls.push_back("destroy"); }
    bool complete = true;
    bool SoundFileComplete() const override { return complete; }
};

// AVI calls that succeed unless told to fail at one step; records what it was given.
class FakeAvi : public recording::AviApi {
public:
    // kNone fails nothing. Every step except kWrite fails on each call while failAt names it;
    // kWrite is narrowed further by failOnWrite.
    enum Step { kNone, kOpen, kCreate, kCompress, kFormat, kWrite, kClose };
    Step failAt = kNone;
    // Counted from 1 among successful writes only. With failOnWrite 3, two positions are stored,
    // then the third write fails.
    int failOnWrite = 1;  // with kWrite: the n-th write fails
    // Runs inside Fail for each checked step before its result is decided, and after each
    // successful write. It is not run for a failed write.
    std::function<void(Step)> onStep;

    std::vector<long> positions;
    std::vector<std::size_t> sizes;
    std::vector<std::string> calls;
    platform::media::AVISTREAMINFO info{};
    platform::media::AVICOMPRESSOPTIONS options{};
    platform::media::BITMAPINFOHEADER format{};
    std::size_t formatSize = 0;
    std::string path;

    // Logs the call and saves the path before the failure check, so even a failed open records
    // what was asked. On success it hands back a private int's address as a handle that is only
    // compared.
    recording::AVIERR FileOpen(recording::AviFile** file, const std::string& p) override {
        calls.push_back("open");
        path = p;
        if (Fail(kOpen)) return -1;
        *file = reinterpret_cast<recording::AviFile*>(&fileToken_);
        return 0;
    }
    recording::AVIERR FileCreateStream(recording::AviFile*, recording::AviStream** s,
                                       const platform::media::AVISTREAMINFO& i) override {
        calls.push_back("create");
        info = i;
        if (Fail(kCreate)) return -1;
        *s = reinterpret_cast<recording::AviStream*>(&streamToken_);
        return 0;
    }
    recording::AVIERR MakeCompressedStream(recording::AviStream** c, recording::AviStream*,
                                           const platform::media::AVICOMPRESSOPTIONS& o) override {
        calls.push_back("compress");
        options = o;
        if (Fail(kCompress)) return -1;
        *c = reinterpret_cast<recording::AviStream*>(&compressedToken_);
        return 0;
    }
    // Copies exactly sizeof(BITMAPINFOHEADER) bytes from f, whatever size says, so f must hold at
    // least a full header. The real size is kept separately in formatSize.
    recording::AVIERR StreamSetFormat(recording::AviStream*, long, const void* f,
                                      std::size_t size) override {
        calls.push_back("format");
        std::memcpy(&format, f, sizeof format);
        formatSize = size;
        if (Fail(kFormat)) return -1;
        return 0;
    }
    recording::AVIERR StreamWrite(recording::AviStream*, long position, long, const void*,
                                  std::size_t size, std::uint32_t) override {
        // positions grows only on success, so its size+1 is this write's number. Because a failed
        // write adds nothing, every later write also fails once the chosen number is reached.
        if (failAt == kWrite && static_cast<int>(positions.size()) + 1 == failOnWrite) {
            calls.push_back("write-failed");
            return -1;
        }
        positions.push_back(position);
        sizes.push_back(size);
        if (onStep) onStep(kWrite);
        return 0;
    }
    // Only the compressed stream's token address logs "release-compressed"; any other stream logs
    // "release-stream".
    void StreamRelease(recording::AviStream* s) override {
        calls.push_back(s == reinterpret_cast<recording::AviStream*>(&compressedToken_)
                            ? "release-compressed"
                            : "release-stream");
    }
    // *error carries writeError only when the close is the failing step; otherwise it is 0.
    recording::AVIERR FileRelease(recording::AviFile*, int* error) override {
        calls.push_back("release-file");
        *error = failAt == kClose ? writeError : 0;
        return Fail(kClose) ? -1 : 0;
    }
    // Read by FileRelease on a failing close and by FileWriteError at any time.
    int writeError = 0;  // the system error a failed step reports
    int FileWriteError(recording::AviFile*) override { return writeError; }

private:
    // onStep runs first, so the hook also fires for the step that is about to fail.
    bool Fail(Step step) {
        if (onStep) onStep(step);
        return failAt == step;
    }
    // Only the addresses of these ints are used, as distinct handles; their values are never read.
    int fileToken_ = 0, streamToken_ = 0, compressedToken_ = 0;
};

// New lines of the program's log since construction.
class LogTail {
public:
    // Counts the log's bytes at construction; Text then skips that many.
    LogTail() : start_(testsupport::ReadFile(Path()).size()) {}
    std::string Text() const {
        std::string all = testsupport::ReadFile(Path());
        // A log now shorter than at construction is returned whole.
        return all.size() >= start_ ? all.substr(start_) : all;
    }
    bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }

private:
    static std::string Path() { return platform::GetProgramFolder() + "Diary/RiviveZuzuve.log"; }
    std::size_t start_;
};

}  // namespace rectest
