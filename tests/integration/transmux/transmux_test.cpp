// The built converter (codes/Transmux) over the real ffmpeg: the probe line, progress while it
// converts, sound and picture kept in step, and every way a conversion fails: one line saying why, a non-zero status, and no
// file left behind.
#include "platform/core/process.h"
#include "support/av_sync.h"
#include "support/test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <signal.h>

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string kTransmux = RZ_BIN_DIR "/codes/Transmux";

struct Result {
    std::string output;
    platform::ExitStatus status;
};

Result RunTransmux(const Args& args) {
    Args argv{kTransmux};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = platform::SystemProcessLauncher().Start(argv, {}, nullptr);
    if (!child) return {};
    Result r;
    char buffer[1024];
    while (const std::size_t n = child->Read(buffer, sizeof buffer)) r.output.append(buffer, n);
    r.status = child->Terminate(std::chrono::seconds(30));
    return r;
}

// An AVI (Microsoft Video 1 as recorded, or Motion JPEG, quicker to make) and a PCM WAVE file of
// `seconds`.
void MakeInputs(const testsupport::TempDir& dir, int seconds, const std::string& size = "160x120",
                const std::string& codec = "msvideo1") {
    const std::string t = std::to_string(seconds);
    testsupport::Shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + size + ":rate=10 -t " + t +
                       " -c:v " + codec + " '" + dir.File("in.avi") + "'");
    testsupport::Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:r=22050 -t " + t +
                       " -c:a pcm_s16le '" + dir.File("in.wav") + "'");
    ASSERT_TRUE(fs::exists(dir.File("in.avi")) && fs::exists(dir.File("in.wav")));
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Transmux, ProbesAndConvertsWithProgress) {
    testsupport::TempDir dir;
    MakeInputs(dir, 3);
    const Result probe = RunTransmux({"-i", dir.File("in.avi")});
    EXPECT_TRUE(probe.status.Succeeded());
    EXPECT_TRUE(std::regex_search(probe.output, std::regex(R"(bitrate: [1-9]\d* kb/s)"))) << probe.output;

    const std::string out = dir.File("a 'b' $c.mp4");
    const Result convert = RunTransmux({"-i", dir.File("in.avi"), "-i", dir.File("in.wav"), "-y", "-b", "300000", out});
    EXPECT_TRUE(convert.status.Succeeded()) << convert.output;
    EXPECT_TRUE(std::regex_search(convert.output, std::regex(R"(time=3\.\d\d bitrate=\d+\.\dkbits/s)"))) << convert.output;
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"a 'b' $c.mp4", "in.avi", "in.wav"}));
}

// Each source's own sound after the mix, for the outputs that hold several sounds: MP4 names its
// tracks and marks the mix as the one to play; WMV and MPEG carry the tracks in order, unnamed
// (their containers have no names for them). Every track is as long as the mix.
TEST(Transmux, SourceTracksFollowTheMixInTheOutputsThatHoldThem) {
    testsupport::TempDir dir;
    MakeInputs(dir, 3, "160x120", "mjpeg");
    testsupport::Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=1100:r=22050 -t 3 -c:a pcm_s16le '" +
                       dir.File("mic.wav") + "'");
    struct Case {
        const char* output;
        Args extra;
        bool named;
    } cases[] = {
        {"out.mp4", {}, true},
        {"out.wmv", {"-ab", "56", "-ar", "22050"}, false},
        {"out.mpg", {"-vcodec", "mpeg2video"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        Args args = {"-i", dir.File("in.avi"), "-i", dir.File("in.wav"), "-track", dir.File("mic.wav"), "-name",
                     "Microphone", "-track", dir.File("in.wav"), "-name", "Computer sound", "-y", "-b", "300000"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(dir.File(c.output));
        const Result convert = RunTransmux(args);
        ASSERT_TRUE(convert.status.Succeeded()) << convert.output;
        const std::string streams = testsupport::Shell(
            "ffprobe -v error -select_streams a -show_entries "
            "stream=index,duration:stream_disposition=default:stream_tags=handler_name -of compact=p=0 '" +
            dir.File(c.output) + "'");
        std::printf("%s:\n%s", c.output, streams.c_str());
        std::vector<std::string> rows;
        std::istringstream lines(streams);
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        ASSERT_EQ(rows.size(), 3u) << streams;
        if (c.named) {
            EXPECT_NE(rows[0].find("default=1"), std::string::npos) << rows[0];
            EXPECT_NE(rows[1].find("default=0"), std::string::npos) << rows[1];
            EXPECT_NE(rows[1].find("handler_name=Microphone"), std::string::npos) << rows[1];
            EXPECT_NE(rows[2].find("handler_name=Computer sound"), std::string::npos) << rows[2];
        }
        // Every track as long as the mix (the muxers' own rounding aside).
        const auto duration = [](const std::string& row) {
            const std::size_t at = row.find("duration=");
            return at == std::string::npos ? -1.0 : std::atof(row.c_str() + at + 9);
        };
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (duration(rows[0]) > 0) EXPECT_NEAR(duration(rows[i]), duration(rows[0]), 0.1) << rows[i];
    }
}

// A converted recording keeps sound and picture in step from the first sample and frame: the
// encoders' delays (the sound encoder's priming, the picture's reordered frames) are taken back
// by the container, so both streams start together and every beep stays with its flash.
TEST(Transmux, ConvertedSoundAndPictureStayInStep) {
    testsupport::TempDir dir;
    // A window that turns white for 100 ms every 2 s from 1 s on, with a beep at the same instants
    // over a quiet tone, recorded as the recorder does: Microsoft Video 1 at 30 fps, 16-bit mono.
    const std::string flash = "between(mod(t\\,2)\\,1\\,1.1)";
    testsupport::Shell("ffmpeg -nostdin -v error -y -f lavfi -i \"color=black:size=160x120:rate=30,drawbox=c=white:"
                       "t=fill:enable='" + flash + "'\" -t 7 -c:v msvideo1 '" + dir.File("in.avi") + "'");
    testsupport::Shell("ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc='sin(2*PI*1000*t)*(0.03+0.47*" + flash +
                       ")':s=22050\" -t 7 -c:a pcm_s16le '" + dir.File("in.wav") + "'");
    ASSERT_TRUE(fs::exists(dir.File("in.avi")) && fs::exists(dir.File("in.wav")));

    struct Format {
        const char* name;
        bool bothStartAtZero;  // else the container shifts the picture by the sound decoder's delay
    } formats[] = {{"o.mp4", true}, {"o.flv", false}, {"o.wmv", false}};
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        const std::string out = dir.File(format.name);
        const Result r = RunTransmux({"-i", dir.File("in.avi"), "-i", dir.File("in.wav"), "-y", "-b", "300000", out});
        ASSERT_TRUE(r.status.Succeeded()) << r.output;
        if (format.bothStartAtZero) {
            EXPECT_EQ(testsupport::Shell("ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 '" +
                                         out + "'"),
                      "video,0.000000\naudio,0.000000\n");
        }

        const testsupport::AvEvents events = testsupport::MeasureFlashesAndBeeps(out);
        EXPECT_GT(events.headLevel, 0.005) << "sound missing from the start";
        const std::vector<testsupport::AvPair> pairs = testsupport::PairFlashesWithBeeps(events);
        EXPECT_EQ(pairs.size(), 3u);
        for (const testsupport::AvPair& p : pairs) EXPECT_NEAR(p.Offset(), 0, 0.010) << "at " << p.flash;
    }
}

TEST(Transmux, FailuresSayWhyAndLeaveNoFile) {
    testsupport::TempDir dir;
    MakeInputs(dir, 1);
    testsupport::WriteFile(dir.File("broken.avi"), "not a video");
    struct Row {
        const char* why;
        Args args;
        const char* path;  // PATH for the converter; null keeps it
    };
    const Row rows[] = {
        {"refused", {"-i", dir.File("in.avi"), "-z", dir.File("o.mp4")}, nullptr},
        {"input unreadable", {"-i", dir.File("broken.avi"), "-y", dir.File("o.mp4")}, nullptr},
        {"input unreadable", {"-i", dir.File("in.avi"), "-i", dir.File("none.wav"), "-y", dir.File("o.mp4")}, nullptr},
        {"output not writable", {"-i", dir.File("in.avi"), "-y", dir.File("no/such/folder/o.mp4")}, nullptr},
        {"ffmpeg is not installed", {"-i", dir.File("in.avi"), "-y", dir.File("o.mp4")}, "/nonexistent"},
        {"encoder failed", {"-i", dir.File("in.avi"), "-i", dir.File("in.avi"), "-y", dir.File("o.mp4")}, nullptr},
    };
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const Row& row : rows) {
        if (row.path) setenv("PATH", row.path, 1);
        const Result r = RunTransmux(row.args);
        setenv("PATH", savedPath.c_str(), 1);
        EXPECT_TRUE(r.status.exited) << row.why;
        EXPECT_NE(r.status.code, 0) << row.why;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << row.why << ": " << r.output;
        if (row.path == nullptr && std::string(row.why) != "refused") {
            EXPECT_NE(r.output.find(row.why), std::string::npos) << r.output;
        }
        EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"broken.avi", "in.avi", "in.wav"})) << row.why;
    }
}

TEST(Transmux, StoppedConversionEndsPromptlyAndRemovesItsPartialFile) {
    testsupport::TempDir dir;
    MakeInputs(dir, 60, "640x480", "mjpeg");  // some seconds of work for the encoder
    platform::StartOptions group;
    group.ownProcessGroup = true;  // as the recorder starts it
    auto child = platform::SystemProcessLauncher().Start(
        {kTransmux, "-i", dir.File("in.avi"), "-y", "-b", "2000000", dir.File("o.mp4")}, group, nullptr);
    ASSERT_TRUE(child);
    std::string seen;
    char buffer[1024];
    while (seen.find("time=") == std::string::npos)
        if (const std::size_t n = child->Read(buffer, sizeof buffer)) seen.append(buffer, n);
        else break;
    ASSERT_NE(seen.find("time="), std::string::npos);
    const auto start = std::chrono::steady_clock::now();
    const platform::ExitStatus s = child->Terminate(std::chrono::milliseconds(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "ended within the grace period";
    EXPECT_FALSE(s.Succeeded());
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"in.avi", "in.wav"}));
}

}  // namespace
