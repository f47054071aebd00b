// The live MP4 writer: preset steps when the encoder falls behind, frame timestamps with skipped
// positions, the fragment interval, and the sound taken from a WAVE file still being written.
#include "platform/media/live_mp4_writer.h"
#include "platform/media/mp4_remux.h"
#include "platform/media/preset_ladder.h"
#include "platform/media/yuv_picture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <thread>

namespace {

using platform::media::FrameRows;
using platform::media::LiveMp4Options;
using platform::media::LiveMp4Writer;
using platform::media::PresetLadder;
using platform::media::VideoEncoder;

// ---- preset ladder --------------------------------------------------------------------------

// Each frame takes the encoder `encodeMs`; the ladder is judged on the mean once a second has
// been spent encoding.
struct LadderCase {
    const char* name;
    std::vector<std::pair<int, std::uint32_t>> frames;  // (count, ms each) in turn
    const char* expected;
};

// Frames are fed to a ladder with a 33 ms period, about 30 frames a second. For example, 18 frames
// of 50 ms make 900 ms of encoding, under a second, so there is no step. 20 such frames make 1000
// ms at a mean of 50 ms, over 33, so the ladder steps to superfast, and 200 of them step again to
// ultrafast. Fast frames after a step leave it at superfast.
TEST(PresetLadder, StepsWhenTheMeanTimePerFrameLeavesNoRoom) {
    // In the one-slow-frame case, 10 x 20 + 300 + 29 x 20 makes 1080 ms over 40 frames, a mean of
    // 27 ms, within the 33 ms period, so no step is expected.
    const LadderCase cases[] = {
        {"well within the period", {{300, 20}}, "veryfast"},
        {"just within", {{300, 29}}, "veryfast"},
        {"one slow frame a second", {{10, 20}, {1, 300}, {29, 20}, {1, 300}, {29, 20}}, "veryfast"},
        {"over the period for under a second of encoding", {{18, 50}}, "veryfast"},
        {"over the period for a second of encoding", {{20, 50}}, "superfast"},
        {"over the period throughout", {{200, 50}}, "ultrafast"},
        {"slow, then fast enough", {{20, 50}, {300, 20}}, "superfast"},
    };
    for (const LadderCase& c : cases) {
        // A fresh ladder for each case, with no start given; the cases expect it to begin at
        // veryfast.
        PresetLadder ladder(platform::media::LivePresets(), 33);
        for (const auto& [count, ms] : c.frames)
            for (int i = 0; i < count; ++i) ladder.Observe(ms);
        EXPECT_EQ(ladder.Current(), c.expected) << c.name;
    }
}

TEST(PresetLadder, StartsWhereTheSizeAndRateLeaveRoomAndStopsAtTheFastest) {
    struct Case {
        int width, height, rate;
        const char* first;
    } cases[] = {
        {1280, 720, 30, "veryfast"},  {1920, 1080, 30, "veryfast"},  {2560, 1440, 30, "superfast"},
        {3840, 2160, 30, "ultrafast"}, {1920, 1080, 60, "ultrafast"}, {640, 480, 60, "veryfast"},
    };
    for (const Case& c : cases) {
        // FirstLivePreset picks the start from width, height and rate: 1920x1080 at 30 starts at
        // veryfast, 2560x1440 at 30 at superfast, and 3840x2160 at 30 or 1920x1080 at 60 at
        // ultrafast.
        const std::size_t first = platform::media::FirstLivePreset(c.width, c.height, c.rate);
        // The period is 1000 / rate in whole milliseconds: 33 at 30 frames a second and 16 at 60.
        PresetLadder ladder(platform::media::LivePresets(), 1000 / c.rate, first);
        EXPECT_EQ(ladder.Current(), c.first) << c.width << "x" << c.height << "@" << c.rate;
        // 500 frames of 200 ms, over every period here, must step all the way down and stop at
        // ultrafast without going past it.
        for (int i = 0; i < 500; ++i) ladder.Observe(200);
        EXPECT_EQ(ladder.Current(), "ultrafast");
        EXPECT_TRUE(ladder.AtFastest());
    }
}

// ---- helpers --------------------------------------------------------------------------------

struct Picture {
    int width, height, stride;
    std::vector<std::uint8_t> rows;
    // Rows hold 3 bytes a pixel, padded to a multiple of 4: 65 wide gives 195 rounded up to 196,
    // and 64 wide gives 192 unchanged.
    Picture(int w, int h, std::uint8_t shade) : width(w), height(h), stride((w * 3 + 3) & ~3) {
        rows.assign(static_cast<std::size_t>(stride * h), shade);
    }
    // Every byte holds the one shade, so row order does not matter to the tests that use it.
    FrameRows Rows() const { return {rows.data(), width, height, stride, 24}; }
};

struct Probe {
    std::vector<std::pair<std::string, std::vector<double>>> streams;  // codec, packet times
};

// Opens a media file with libavformat and lists, for each stream, its codec name and each packet's
// time in seconds (pts times the stream's time base) in read order; a file that cannot be opened
// gives no streams.
Probe ProbePackets(const std::string& path) {
    Probe probe;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return probe;
    avformat_find_stream_info(in, nullptr);
    for (unsigned i = 0; i < in->nb_streams; ++i)
        probe.streams.push_back({avcodec_get_name(in->streams[i]->codecpar->codec_id), {}});
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(in, p) >= 0) {
        // Each packet time goes to the entry of its own stream, indexed as the streams were listed
        // above.
        probe.streams[static_cast<std::size_t>(p->stream_index)].second.push_back(
            p->pts * av_q2d(in->streams[p->stream_index]->time_base));
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&in);
    return probe;
}

// Writes a 16-bit mono WAVE header and `seconds` of a 440 Hz tone at 22050 Hz.
// `seconds` of a 440 Hz tone, 16-bit mono at 22050 Hz, as sound capture feeds it.
std::shared_ptr<platform::media::PcmFeed> ToneFeed(double seconds) {
    auto feed = std::make_shared<platform::media::PcmFeed>();
    feed->Begin({1, 22050, 16});
    // 3.0 seconds gives 66150 samples; each is appended as its 2 bytes, and the amplitude of 8000
    // stays well inside 16 bits.
    const auto frames = static_cast<std::uint32_t>(seconds * 22050);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 22050));
        feed->Append(&v, 2);
    }
    return feed;
}

// ---- the encoder's planes -------------------------------------------------------------------

// Bottom-up rows (the top of the picture last) reach the planes top first, an odd last column
// and row are left out, and the colours land in the planes each format keeps them in.
TEST(YuvConverter, TopOfThePictureComesFirstInPlanarAndNv12) {
    // 7 x 5 at 24 bits: the top two rows red, the rest blue; the last (odd) row, at the bottom,
    // green, which must not show.
    const int width = 7, height = 5, stride = (width * 3 + 3) & ~3;
    // Rows start zeroed, so the stride's padding bytes stay 0 (7 pixels take 21 bytes of a 24-byte
    // stride).
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y) {  // y counts rows from the top
        // Rows are stored bottom-up, so row y counted from the top is stored row height - 1 - y.
        std::uint8_t* row = rows.data() + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            // Bytes go blue, green, red: rows 2 and 3 get blue, row 4 gets green, and rows 0 and 1
            // get red.
            const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(y >= 2 && y < 4 ? 255 : 0),
                                         static_cast<std::uint8_t>(y == 4 ? 255 : 0),
                                         static_cast<std::uint8_t>(y < 2 ? 255 : 0)};
            std::memcpy(row + x * 3, bgr, 3);
        }
    }
    const FrameRows frame{rows.data(), width, height, stride, 24};
    // BT.601 limited range: red is Y 82, U 90, V 240; blue is Y 41, U 240, V 110.
    for (const bool nv12 : {false, true}) {
        SCOPED_TRACE(nv12 ? "NV12" : "planar");
        platform::media::YuvConverter converter(width, height, nv12);
        AVFrame* picture = converter.NewPicture();
        ASSERT_TRUE(picture);
        // The picture keeps even sizes only: 7 x 5 becomes 6 x 4, which leaves out the last column
        // and the green bottom row.
        EXPECT_EQ(picture->width, 6);
        EXPECT_EQ(picture->height, 4);
        ASSERT_TRUE(converter.Convert(frame, picture));
        // Reads one byte of a plane through that plane's own linesize, which may be wider than the
        // picture.
        const auto at = [&](int plane, int x, int y) { return int{picture->data[plane][y * picture->linesize[plane] + x]}; };
        for (int x = 0; x < 6; ++x) {
            EXPECT_NEAR(at(0, x, 0), 82, 2);
            EXPECT_NEAR(at(0, x, 1), 82, 2);
            EXPECT_NEAR(at(0, x, 2), 41, 2);
            EXPECT_NEAR(at(0, x, 3), 41, 2);
        }
        // Chroma rows: 0 for the red rows, 1 for the blue; NV12 interleaves U and V in plane 1.
        const int u0 = at(1, 0, 0), v0 = nv12 ? at(1, 1, 0) : at(2, 0, 0);
        const int u1 = at(1, 0, 1), v1 = nv12 ? at(1, 1, 1) : at(2, 0, 1);
        EXPECT_NEAR(u0, 90, 3);
        EXPECT_NEAR(v0, 240, 3);
        EXPECT_NEAR(u1, 240, 3);
        EXPECT_NEAR(v1, 110, 3);
        // Rows smaller than the pictures are refused.
        EXPECT_FALSE(converter.Convert({rows.data(), 5, 5, stride, 24}, picture));
        // The test frees each picture that NewPicture gave it.
        av_frame_free(&picture);
    }
}

// ---- the writer ------------------------------------------------------------------------------

// Takes `encodeMs` of wall time for each frame and writes no packets.
class SlowEncoder final : public VideoEncoder {
public:
    explicit SlowEncoder(int encodeMs) : encodeMs_(encodeMs) {}
    // Only spends the time, so the writer sees encodes that take encodeMs each while the file gets
    // no video packets.
    bool Encode(AVFrame&, std::int64_t, const PacketSink&) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(encodeMs_));
        return true;
    }
    bool Flush(const PacketSink&) override { return true; }
    // Fills the AVCodecParameters as 64 x 48 H.264 video, so the writer has a video stream to
    // describe even though no packet follows.
    bool Describe(void* parameters) const override {
        auto* p = static_cast<AVCodecParameters*>(parameters);
        p->codec_type = AVMEDIA_TYPE_VIDEO;
        p->codec_id = AV_CODEC_ID_H264;
        p->width = 64;
        p->height = 48;
        return true;
    }

private:
    int encodeMs_;
};

// At 30 frames a second the period is about 33 ms. The first encoder's 66 ms per frame must make
// the writer ask for a second encoder at superfast, and the sound must still reach about 3 s in
// the file.
TEST(LiveMp4Writer, SlowEncoderStepsToAFasterPresetAndKeepsTheSound) {
    testsupport::TempDir dir;
    std::vector<std::string> made, lines;
    std::mutex linesMutex;
    LiveMp4Options options;
    options.width = 64;
    options.height = 48;
    options.frameRate = 30;
    // Records each preset asked for; the first encoder made takes 66 ms a frame and any later one
    // takes 10 ms.
    options.makeEncoder = [&made](const std::string& preset, std::string* note) {
        made.push_back(preset);
        *note = "fake encoder at " + preset;
        // Twice the frame period at the first preset; on time at the faster one.
        return std::make_unique<SlowEncoder>(made.size() == 1 ? 66 : 10);
    };
    // The log callback appends under a mutex, so calls made from a thread other than the test's
    // cannot clash over lines.
    options.log = [&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    };
    int error = 0;
    auto writer = LiveMp4Writer::Create(dir.File("out.mp4"), options, &error);
    ASSERT_TRUE(writer);
    writer->SetSound(ToneFeed(3.0));
    const Picture picture(64, 48, 100);
    const auto start = std::chrono::steady_clock::now();
    for (int position = 0; position < 90; ++position) {
        // Frames are paced as a live source feeds them: position n is written n * 1000 / 30 ms
        // after the start, in whole ms, so the 90 frames take 3 s.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(position * 1000 / 30));
        ASSERT_TRUE(writer->WriteFrame(position, picture.Rows()));
    }
    EXPECT_EQ(writer->Close(), 0);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1], "superfast");
    EXPECT_EQ(writer->Preset(), "superfast");
    bool logged = false;
    // Some logged line must name the superfast preset.
    for (const std::string& line : lines) logged = logged || line.find("preset superfast") != std::string::npos;
    EXPECT_TRUE(logged);
    // Whatever the picture lost, the sound is all there.
    const Probe probe = ProbePackets(dir.File("out.mp4"));
    ASSERT_EQ(probe.streams.size(), 2u);
    EXPECT_EQ(probe.streams[1].first, "aac");
    ASSERT_FALSE(probe.streams[1].second.empty());
    // The last sound packet lies near 3.0 s, the tone's full length, even though the picture's
    // encodes fell behind.
    EXPECT_NEAR(probe.streams[1].second.back(), 3.0, 0.1);
}

// A real encoder made slower than the frame rate.
class Slowed final : public VideoEncoder {
public:
    // Wraps a real encoder and sleeps extraMs before each Encode; Flush and Describe pass straight
    // through.
    Slowed(std::unique_ptr<VideoEncoder> inner, int extraMs) : inner_(std::move(inner)), extraMs_(extraMs) {}
    bool Encode(AVFrame& f, std::int64_t p, const PacketSink& out) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(extraMs_));
        return inner_->Encode(f, p, out);
    }
    bool Flush(const PacketSink& out) override { return inner_->Flush(out); }
    bool Describe(void* parameters) const override { return inner_->Describe(parameters); }

private:
    std::unique_ptr<VideoEncoder> inner_;
    int extraMs_;
};

TEST(LiveMp4Writer, StreamStaysDecodableAcrossAPresetStep) {
    testsupport::TempDir dir;
    int made = 0;
    LiveMp4Options options;
    options.width = 160;
    options.height = 120;
    options.frameRate = 30;
    // Counts the encoders made. The first is wrapped with 80 ms extra per frame, so the writer
    // falls behind and makes a second, unwrapped encoder. The seventh argument is true only for
    // the first encoder.
    options.makeEncoder = [&made](const std::string& preset, std::string* note) -> std::unique_ptr<VideoEncoder> {
        auto real = platform::media::MakeH264Encoder(160, 120, 30, 65, preset, false, made == 0, note);
        return ++made == 1 ? std::make_unique<Slowed>(std::move(real), 80) : std::move(real);
    };
    int error = 0;
    auto writer = LiveMp4Writer::Create(dir.File("step.mp4"), options, &error);
    ASSERT_TRUE(writer);
    const auto start = std::chrono::steady_clock::now();
    for (int position = 0; position < 90; ++position) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(position * 1000 / 30));
        ASSERT_TRUE(writer->WriteFrame(position, Picture(160, 120, static_cast<std::uint8_t>(position * 2)).Rows()));
    }
    ASSERT_EQ(writer->Close(), 0);
    EXPECT_EQ(made, 2);
    // The packets in the file plus the frames the writer reports as left out must account for all
    // 90 positions written.
    const std::size_t frames = ProbePackets(dir.File("step.mp4")).streams.at(0).second.size();
    EXPECT_EQ(frames + static_cast<std::size_t>(writer->FramesLeftOut()), 90u);
    // ffmpeg decoding the whole file to the null output must print no error, across the switch
    // from one encoder to the next.
    EXPECT_EQ(testsupport::Shell("ffmpeg -v error -i " + dir.File("step.mp4") + " -f null - 2>&1"), "");
    // ffprobe must decode as many video frames as the file has packets.
    EXPECT_EQ(testsupport::Shell("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 " +
                                 dir.File("step.mp4")),
              std::to_string(frames) + "\n");
}

LiveMp4Options SmallOptions(int frameRate) {
    LiveMp4Options options;
    options.width = 65;  // odd: the last column is left out
    options.height = 48;
    options.frameRate = frameRate;
    options.tryVaapi = false;
    // A queue of 1000 frames lets frames written without pacing wait to be encoded; the tests
    // using these options expect every written frame in the file.
    options.queueFrames = 1000;
    return options;
}

// Positions jump from 2 to 5, from 6 to 30 and from 31 to 95. Each packet's time must be its
// position / 30, so position 95 lands at about 3.167 s. The file lasts 96 / 30 = 3.2 s: the last
// position plus one frame.
TEST(LiveMp4Writer, SkippedPositionsStayGapsInTime) {
    testsupport::TempDir dir;
    int error = 0;
    auto writer = LiveMp4Writer::Create(dir.File("gaps.mp4"), SmallOptions(30), &error);
    ASSERT_TRUE(writer);
    const std::int64_t positions[] = {0, 1, 2, 5, 6, 30, 31, 95};
    for (std::int64_t p : positions) ASSERT_TRUE(writer->WriteFrame(p, Picture(65, 48, static_cast<std::uint8_t>(p)).Rows()));
    ASSERT_EQ(writer->Close(), 0);
    const Probe probe = ProbePackets(dir.File("gaps.mp4"));
    ASSERT_EQ(probe.streams.size(), 1u);
    EXPECT_EQ(probe.streams[0].first, "h264");
    const std::vector<double>& times = probe.streams[0].second;
    ASSERT_EQ(times.size(), std::size(positions));
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], positions[i] / 30.0, 0.001) << i;
    EXPECT_NEAR(platform::media::Mp4Seconds(dir.File("gaps.mp4")), 96 / 30.0, 0.01);
}

// Base media decode times of the video track's fragments, in seconds.
std::vector<double> FragmentStarts(const std::string& path) {
    // Scans the raw bytes of the file; u32 reads a big-endian 32-bit value, the byte order MP4
    // boxes use.
    const std::string data = testsupport::ReadFile(path);
    auto u32 = [&data](std::size_t at) {
        return std::uint32_t{static_cast<std::uint8_t>(data[at])} << 24 | std::uint32_t{static_cast<std::uint8_t>(data[at + 1])} << 16 |
               std::uint32_t{static_cast<std::uint8_t>(data[at + 2])} << 8 | static_cast<std::uint8_t>(data[at + 3]);
    };
    std::uint32_t timescale = 0;
    std::vector<double> starts;
    // Takes the timescale from the first mdhd found. After the 4-byte type come a version byte and
    // 3 flag bytes. Version 1 has 8-byte creation and modification times, which puts the timescale
    // 20 bytes past the version; otherwise it is 12 bytes past.
    const std::size_t mdhd = data.find("mdhd");
    if (mdhd != std::string::npos) timescale = u32(mdhd + 4 + (data[mdhd + 4] == 1 ? 20 : 12));
    // Each tfdt holds its fragment's base decode time after the version and flags: 64 bits when
    // the version is 1, read as high and low halves, otherwise 32 bits.
    for (std::size_t at = 0; (at = data.find("tfdt", at)) != std::string::npos; at += 4) {
        const bool wide = data[at + 4] == 1;
        const double t = wide ? (double(u32(at + 8)) * 4294967296.0 + u32(at + 12)) : u32(at + 8);
        // Without a timescale no start can be turned into seconds, so none is listed.
        if (timescale) starts.push_back(t / timescale);
    }
    return starts;
}

TEST(LiveMp4Writer, FragmentsAtMostTwoSecondsApartAndReadableWithoutClosing) {
    testsupport::TempDir dir;
    LiveMp4Options options = SmallOptions(10);
    // Fragments are asked for every 2 s, which is shorter than the 4 s between the key frames set
    // up below.
    options.fragmentMs = 2000;
    int error = 0;
    auto writer = LiveMp4Writer::Create(dir.File("frag.mp4"), options, &error);
    ASSERT_TRUE(writer);
    // Every other position (so key frames, every 20 frames, come 4 s apart) for 9 s.
    for (std::int64_t p = 0; p < 90; p += 2) ASSERT_TRUE(writer->WriteFrame(p, Picture(65, 48, static_cast<std::uint8_t>(p * 2)).Rows()));
    // Before closing, a copy holds every fragment written so far.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return FragmentStarts(dir.File("frag.mp4")).size() >= 2; }, std::chrono::seconds(10)));
    std::filesystem::copy_file(dir.File("frag.mp4"), dir.File("crashed.mp4"));
    ASSERT_EQ(writer->Close(), 0);
    std::vector<double> starts = FragmentStarts(dir.File("frag.mp4"));
    // The 9 s of frames, in fragments at most 2 s apart, must give at least 4 fragments.
    ASSERT_GE(starts.size(), 4u);
    EXPECT_EQ(starts.front(), 0.0);
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_LE(starts[i] - starts[i - 1], 2.0 + 1e-6) << i;
    // The copy taken before closing must already read as longer than 3 s.
    EXPECT_GT(platform::media::Mp4Seconds(dir.File("crashed.mp4")), 3.0);
    // A copy with one index keeps every frame.
    ASSERT_TRUE(platform::media::WriteMp4WithIndex(dir.File("crashed.mp4"), dir.File("indexed.mp4")));
    EXPECT_EQ(ProbePackets(dir.File("indexed.mp4")).streams.at(0).second.size(),
              ProbePackets(dir.File("crashed.mp4")).streams.at(0).second.size());
}

// Each source's own track follows the mix, named as the feed names it and not played by default;
// all three are as long as the mix, and survive the copy that gives a left file its index.
TEST(LiveMp4Writer, TracksOfTheFeedFollowTheMixNamedAndNotDefault) {
    testsupport::TempDir dir;
    int error = 0;
    auto writer = LiveMp4Writer::Create(dir.File("tracks.mp4"), SmallOptions(10), &error);
    ASSERT_TRUE(writer);
    auto feed = std::make_shared<platform::media::PcmFeed>();
    // Begins a mono, 22050 Hz, 16-bit feed with two named source tracks beside the mix.
    feed->Begin({1, 22050, 16}, {"Microphone", "Computer sound"});
    writer->SetSound(feed);
    for (std::uint32_t i = 0; i < 2 * 22050; ++i) {
        const auto mic = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 1100 / 22050));
        const auto computer = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 22050));
        // The mix is the sum of the two sources; at 8000 each it peaks at 16000, inside 16 bits.
        const auto mix = static_cast<std::int16_t>(mic + computer);
        feed->Append(&mix, 2);
        // Each source gets its own samples for the same instants as the mix, so all three tracks
        // are fed the same length.
        feed->AppendTrack(0, &mic, 2);
        feed->AppendTrack(1, &computer, 2);
    }
    for (std::int64_t p = 0; p < 20; ++p) ASSERT_TRUE(writer->WriteFrame(p, Picture(65, 48, 40).Rows()));
    ASSERT_EQ(writer->Close(), 0);
    ASSERT_TRUE(platform::media::WriteMp4WithIndex(dir.File("tracks.mp4"), dir.File("indexed.mp4")));
    for (const char* file : {"tracks.mp4", "indexed.mp4"}) {
        SCOPED_TRACE(file);
        AVFormatContext* in = nullptr;
        ASSERT_GE(avformat_open_input(&in, dir.File(file).c_str(), nullptr, nullptr), 0);
        avformat_find_stream_info(in, nullptr);
        // Stream 0 is the video, 1 the mix, and 2 and 3 the sources, in the copy with an index as
        // well.
        ASSERT_EQ(in->nb_streams, 4u);
        const char* names[] = {nullptr, nullptr, "Microphone", "Computer sound"};
        for (unsigned i = 1; i < 4; ++i) {
            const AVStream* st = in->streams[i];
            EXPECT_EQ(st->codecpar->codec_type, AVMEDIA_TYPE_AUDIO) << i;
            // Only the mix, stream 1, may carry the default disposition.
            EXPECT_EQ((st->disposition & AV_DISPOSITION_DEFAULT) != 0, i == 1) << i;
            const AVDictionaryEntry* handler = av_dict_get(st->metadata, "handler_name", nullptr, 0);
            // Handler names are checked for the source tracks only; no name is expected for the
            // mix.
            if (names[i]) EXPECT_STREQ(handler ? handler->value : "", names[i]) << i;
        }
        avformat_close_input(&in);
        const Probe probe = ProbePackets(dir.File(file));
        ASSERT_EQ(probe.streams.size(), 4u);
        for (std::size_t i = 2; i < 4; ++i) {
            // Each source track must have as many packets as the mix and start at the same time.
            EXPECT_EQ(probe.streams[i].second.size(), probe.streams[1].second.size()) << i;
            EXPECT_EQ(probe.streams[i].second.front(), probe.streams[1].second.front()) << i;
        }
    }
}

// Create must fail at once for a path in a folder that does not exist, and must report a non-zero
// error.
TEST(LiveMp4Writer, UnwritableFolderFailsAtCreate) {
    int error = 0;
    EXPECT_FALSE(LiveMp4Writer::Create("/nonexistent-folder/x.mp4", SmallOptions(30), &error));
    EXPECT_NE(error, 0);
}

}  // namespace
