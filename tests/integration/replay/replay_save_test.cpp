// The replay buffer below the recorder: the live writer without a file feeding a ReplayStore while
// pictures and sound come, a cut and a save as the Save replay command makes them while recording
// goes on, and the saved MP4 decoded by ffmpeg: its length, its first frame, and picture against
// sound at both ends (a white picture and a beep together every 2 s of the stream).
#include "e2e/faults/recorder_process.h"
#include "finishing/replay_save.h"
#include "platform/media/live_mp4_writer.h"
#include "platform/media/mp4_remux.h"
#include "recording/replay_buffer.h"
#include "support/av_sync.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::media::FrameRows;
using platform::media::LiveMp4Options;
using platform::media::LiveMp4Writer;
using platform::media::PcmFeed;

constexpr int kRate = 30, kWidth = 320, kHeight = 240, kSoundRate = 22050;
constexpr int kFlashEvery = 2 * kRate;  // positions
constexpr int kFlashFrames = 3;
constexpr int kQueueFrames = 64;

std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, got);
    return out;
}

// The stream as the recorder would hand it: a dark picture, white for kFlashFrames at each flash,
// and quiet sound with a 100 ms beep of half full scale starting with each flash.
class Stimulus {
public:
    Stimulus() {
        const int stride = (kWidth * 3 + 3) & ~3;
        dark_.assign(static_cast<std::size_t>(stride * kHeight), 20);
        white_.assign(dark_.size(), 235);
        feed_->Begin({1, kSoundRate, 16});
    }
    std::shared_ptr<PcmFeed> Feed() const { return feed_; }

    // Frame `position`, and the sound up to the end of its period, once the encoder has taken the
    // frames before: as in a recording, the sound is no further ahead than the picture being
    // encoded, and no frame finds the queue full.
    bool Write(LiveMp4Writer& writer, int position) {
        while (writer.FramesQueued() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::int64_t until = std::int64_t{position + 1} * kSoundRate / kRate;
        for (; samples_ < until; ++samples_) {
            const std::int64_t into = samples_ % (std::int64_t{kSoundRate} * kFlashEvery / kRate);
            const double beep = into < kSoundRate / 10 ? 0.5 * std::sin(2 * M_PI * 1000.0 * into / kSoundRate) : 0;
            const auto v = static_cast<std::int16_t>(32767 * beep);
            feed_->Append(&v, 2);
        }
        const int stride = (kWidth * 3 + 3) & ~3;
        const auto& rows = position % kFlashEvery < kFlashFrames ? white_ : dark_;
        return writer.WriteFrame(position, FrameRows{rows.data(), kWidth, kHeight, stride, 24});
    }

private:
    std::vector<std::uint8_t> dark_, white_;
    std::shared_ptr<PcmFeed> feed_ = std::make_shared<PcmFeed>();
    std::int64_t samples_ = 0;
};

struct ReplayCase {
    const char* name;
    int keepSeconds;
    int recordFrames;  // before the save; off the key frames' second, so the cut makes one
    int saveSeconds;   // 0: all that is kept
};

TEST(ReplaySave, SavesTheLastSecondsAskedNeverShortFromAKeyFrameWithPictureAndSoundTogether) {
    const ReplayCase cases[] = {
        {"the whole 30 s buffer", 30, 40 * kRate + 15, 0},
        {"the last 10 s of a 60 s buffer", 60, 70 * kRate + 7, 10},
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        recording::ReplayBuffer buffer({c.keepSeconds * 1000, std::size_t{256} << 20, dir.Path(), 8u << 20});
        LiveMp4Options options;
        options.width = kWidth;
        options.height = kHeight;
        options.frameRate = kRate;
        options.tryVaapi = false;
        options.queueFrames = kQueueFrames;
        recording::ReplayStore& store = buffer.Store();
        options.stream.header = [&](std::vector<std::uint8_t> header) { store.SetHeader(std::move(header)); };
        options.stream.fragment = [&](std::vector<std::uint8_t> bytes, std::int64_t from, std::int64_t to) {
            store.Add(std::move(bytes), from, to);
        };
        int error = 0;
        std::shared_ptr<LiveMp4Writer> writer = LiveMp4Writer::Create("", options, &error);
        ASSERT_TRUE(writer) << error;
        buffer.Attach([writer](int timeoutMs) { return writer->Cut(timeoutMs); });
        Stimulus stimulus;
        writer->SetSound(stimulus.Feed());

        int position = 0;
        auto writeOne = [&] { ASSERT_TRUE(stimulus.Write(*writer, position++)); };
        while (position < c.recordFrames) writeOne();
        // The save's moment, a little after a flash so that the end shows one; frames go on
        // coming while the cut waits for the next.
        // The encoder has caught up, as it keeps up in a recording.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return writer->FramesQueued() == 0; }));
        const int askedAt = position;
        auto cut = std::async(std::launch::async, [&] { return buffer.Cut(3000); });
        while (cut.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) writeOne();
        ASSERT_TRUE(cut.get());
        const int cutAt = position;
        const double askedSeconds = double(askedAt) / kRate;

        const std::string saved = dir.File("saved/replay.mp4");
        fs::create_directories(dir.File("saved"));
        const finishing::ReplaySaved result = finishing::SaveReplay(store, c.saveSeconds * 1000, saved, dir.Path());
        ASSERT_TRUE(result.ok) << result.why;
        for (int i = 0; i < kRate; ++i) writeOne();  // the buffer goes on after the save
        buffer.Detach();
        EXPECT_EQ(writer->Close(), 0);
        EXPECT_EQ(writer->FramesLeftOut(), 0);

        const double asked = c.saveSeconds ? c.saveSeconds : c.keepSeconds;
        const double span = (result.span.toMs - result.span.fromMs) / 1000.0;
        EXPECT_GE(span, asked);
        EXPECT_LE(span, asked + 1.0);
        // It holds every frame handed before the save was asked for, and ends before the frames
        // handed once it was done.
        EXPECT_GE(result.span.toMs / 1000.0, askedSeconds - 0.5 / kRate);
        EXPECT_LE(result.span.toMs / 1000.0, double(cutAt) / kRate + 0.5 / kRate);
        const double seconds = platform::media::Mp4Seconds(saved);
        EXPECT_GE(seconds, asked - 0.5 / kRate);
        // The sound may reach a frame or two past the last picture.
        EXPECT_LE(seconds, asked + 1.0 + 2.5 / kRate);

        const std::string first = Output("ffprobe -v error -select_streams v -read_intervals %+#1 -show_entries "
                                         "frame=key_frame,pict_type,pts_time -of csv=p=0 '" + saved + "'");
        // key_frame, pts_time, pict_type: a key frame at zero.
        EXPECT_EQ(first, "1,0.000000,I\n");

        const testsupport::AvEvents events = testsupport::MeasureFlashesAndBeeps(saved);
        // A stretch begins at a key frame, every second, so on a flash every other time: the sound
        // there starts within a packet of it and its beep is cut, no onset to pair with.
        std::vector<testsupport::AvPair> pairs;
        for (const testsupport::AvPair& pair : testsupport::PairFlashesWithBeeps(events))
            if (pair.flash >= 0.2) pairs.push_back(pair);
        ASSERT_GE(pairs.size(), static_cast<std::size_t>(asked / 2 - 1));
        EXPECT_NEAR(pairs.front().Offset(), 0, 0.020) << "at the start";
        EXPECT_NEAR(pairs.back().Offset(), 0, 0.020) << "at the end";
        std::printf("%s: stream %lld-%lld ms, %.3f s saved (%.3f s of sound), %zu pairs, offsets %.4f s at the "
                    "start, %.4f s at the end\n",
                    c.name, static_cast<long long>(result.span.fromMs), static_cast<long long>(result.span.toMs),
                    seconds, events.soundSeconds, pairs.size(), pairs.front().Offset(), pairs.back().Offset());
        EXPECT_NEAR(events.soundSeconds, seconds, 0.1);
    }
}

// A buffer of 8 s, filled and then left as it is, saved three times.
class ReplayFailedSave : public ::testing::Test {
protected:
    void SetUp() override {
        LiveMp4Options options;
        options.width = kWidth;
        options.height = kHeight;
        options.frameRate = kRate;
        options.tryVaapi = false;
        options.queueFrames = kQueueFrames;
        recording::ReplayStore& store = buffer_.Store();
        options.stream.header = [&](std::vector<std::uint8_t> header) { store.SetHeader(std::move(header)); };
        options.stream.fragment = [&](std::vector<std::uint8_t> bytes, std::int64_t from, std::int64_t to) {
            store.Add(std::move(bytes), from, to);
        };
        int error = 0;
        auto writer = LiveMp4Writer::Create("", options, &error);
        ASSERT_TRUE(writer) << error;
        Stimulus stimulus;
        writer->SetSound(stimulus.Feed());
        for (int position = 0; position < 12 * kRate; ++position) ASSERT_TRUE(stimulus.Write(*writer, position));
        ASSERT_EQ(writer->Close(), 0);
    }

    testsupport::TempDir dir_;
    recording::ReplayBuffer buffer_{recording::ReplayOptions{8000, std::size_t{256} << 20, dir_.Path(), 8u << 20}};
};

// A folder gone or full: the save says which and why, leaves nothing there, and the buffer is
// whole: a save elsewhere afterwards holds the same seconds.
TEST_F(ReplayFailedSave, SaysWhyLeavesNothingAndASaveElsewhereHoldsTheSameSeconds) {
    const recording::ReplayHeld before = buffer_.Store().Held();
    const std::string gone = dir_.File("gone/replay.mp4");
    const finishing::ReplaySaved toGone = finishing::SaveReplay(buffer_.Store(), 0, gone, dir_.Path());
    EXPECT_FALSE(toGone.ok);
    EXPECT_NE(toGone.why.find(dir_.File("gone")), std::string::npos) << toGone.why;
    EXPECT_NE(toGone.why.find("not there"), std::string::npos) << toGone.why;

    faults::SmallTmpfs full;
    const std::string fullFolder = dir_.File("full");
    if (full.Mount(fullFolder, 1)) {
        {
            std::ofstream filler(fullFolder + "/filler", std::ios::binary);
            const std::vector<char> block(4096, 0);
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
        const finishing::ReplaySaved toFull =
            finishing::SaveReplay(buffer_.Store(), 0, fullFolder + "/replay.mp4", dir_.Path());
        EXPECT_FALSE(toFull.ok);
        EXPECT_EQ(toFull.error, ENOSPC) << toFull.why;
        EXPECT_NE(toFull.why.find(fullFolder + "/replay.mp4"), std::string::npos) << toFull.why;
        std::vector<std::string> there;
        for (const auto& entry : fs::directory_iterator(fullFolder)) there.push_back(entry.path().filename().string());
        EXPECT_EQ(there, std::vector<std::string>{"filler"}) << "a part of the file was left";
    } else {
        std::printf("no tmpfs could be mounted: the full folder is not tried\n");
    }

    const recording::ReplayHeld after = buffer_.Store().Held();
    EXPECT_EQ(after.fromMs, before.fromMs);
    EXPECT_EQ(after.toMs, before.toMs);
    const std::string elsewhere = dir_.File("elsewhere.mp4");
    const finishing::ReplaySaved saved = finishing::SaveReplay(buffer_.Store(), 0, elsewhere, dir_.Path());
    ASSERT_TRUE(saved.ok) << saved.why;
    EXPECT_EQ(saved.span.fromMs, before.fromMs);
    EXPECT_EQ(saved.span.toMs, before.toMs);
    EXPECT_GE(platform::media::Mp4Seconds(elsewhere), 8.0 - 0.5 / kRate);
    // Only the saved file and the spill folder's own remain: no scratch or half-written file.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
        if (entry.path().filename() != "full") left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"elsewhere.mp4"});
}

}  // namespace
