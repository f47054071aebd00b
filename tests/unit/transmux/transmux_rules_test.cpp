// The converter's rules: which command lines it takes, what it asks of ffmpeg for each output,
// and the lines it prints back.
#include "ffmpeg_args.h"
#include "finishing/converter_command.h"
#include "progress.h"
#include "request.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace transmux;
using Args = std::vector<std::string>;

// The value following `flag`, or "(absent)".
std::string After(const Args& args, const std::string& flag) {
    // std::find stops at the first match, so when a flag appears twice only the value after its
    // first occurrence is reported.
    const auto it = std::find(args.begin(), args.end(), flag);
    // A flag that is the last element also reads as "(absent)", so a flag with no value and a
    // missing flag look the same and nothing past the end is dereferenced.
    return it == args.end() || it + 1 == args.end() ? "(absent)" : *(it + 1);
}

// Matches whole elements only: "1:a:0" is found only as an argument of its own, never inside a
// longer one.
bool Has(const Args& args, const std::string& word) { return std::find(args.begin(), args.end(), word) != args.end(); }

// Every recorder type code, with and without sound, is turned into the converter's command and
// parsed back, so the two sides must agree on each line.
TEST(TransmuxCommandLine, TakesEveryLineTheRecorderGives) {
    struct Row {
        std::int32_t type;
        OutputKind kind;
        const char* extension;
    };
    // MPEG-1 and MPEG-2 share the ".mpg" extension, so the parsed kind cannot come from the
    // extension alone.
    const Row rows[] = {{101, OutputKind::Flv, ".flv"},   {102, OutputKind::Mp4, ".mp4"},
                        {103, OutputKind::Mpeg1, ".mpg"}, {104, OutputKind::Wmv, ".wmv"},
                        {105, OutputKind::Mpeg2, ".mpg"}, {106, OutputKind::Swf, ".swf"}};
    for (const Row& row : rows) {
        for (bool sound : {false, true}) {
            // The space and double quotes in the path check that the parser gets the output back
            // as one unchanged argument.
            const std::string out = std::string("/home/u/My \"Videos\"/clip") + row.extension;
            const finishing::ConverterCommand c = finishing::ConvertCommand(
                {row.type, sound, "/opt/rz/", "/tmp/v.avi", "/tmp/s.wav", 1000000, out});
            Request r;
            std::string error;
            // argv[0] is the program itself and is skipped; on failure the printable c.text is
            // shown with the parser's reason.
            ASSERT_TRUE(ParseCommandLine(Args(c.argv.begin() + 1, c.argv.end()), &r, &error)) << c.text << ": " << error;
            EXPECT_EQ(r.kind, row.kind) << c.text;
            // With sound, the WAV mix becomes the second input after the video.
            EXPECT_EQ(r.inputs, sound ? Args({"/tmp/v.avi", "/tmp/s.wav"}) : Args({"/tmp/v.avi"}));
            EXPECT_EQ(r.output, out);
            // Every converter command asks to replace an existing output.
            EXPECT_TRUE(r.overwrite);
            EXPECT_EQ(r.videoBitrate, 1000000);
            // Only FLV (101), WMV (104) and SWF (106) with sound set an audio rate and sample
            // rate; every other line leaves both unset.
            const bool lowRateSound = sound && (row.type == 101 || row.type == 104 || row.type == 106);
            // AudioBitsPerSecond returns bits per second, here 56000.
            EXPECT_EQ(r.AudioBitsPerSecond(), lowRateSound ? std::optional<long>(56000) : std::nullopt) << c.text;
            EXPECT_EQ(r.sampleRate, lowRateSound ? std::optional<long>(22050) : std::nullopt) << c.text;
        }
    }
    Request probe;
    std::string error;
    // A lone input with no output file parses as a probe request.
    ASSERT_TRUE(ParseCommandLine({"-i", "/tmp/v.avi"}, &probe, &error));
    EXPECT_TRUE(probe.Probe());
}

// Each source's own sound goes after the mix, named, for the formats that hold several sounds;
// FLV and SWF keep the mix alone. ffmpeg is asked for the mix as the default sound.
TEST(TransmuxCommandLine, SourceTracksFollowTheMixWhereTheFormatHoldsSeveralSounds) {
    // The second track's name has quotes and spaces and its path has a space, so both must pass
    // through the command and ffmpeg's arguments unchanged.
    const std::vector<audio::SoundTrack> tracks = {{"Microphone", "/tmp/s.source-microphone.wav"},
                                                   {"Player \"beta\" 2", "/tmp/my s.source-program.wav"}};
    for (const std::int32_t type : {101, 102, 103, 104, 105, 106}) {
        SCOPED_TRACE(type);
        // 103 and 105 both fall through to ".mpg".
        const std::string out = std::string("/tmp/clip") + (type == 101   ? ".flv"
                                                            : type == 102 ? ".mp4"
                                                            : type == 104 ? ".wmv"
                                                            : type == 106 ? ".swf"
                                                                          : ".mpg");
        finishing::ConvertRequest request{type, true, "/opt/rz/", "/tmp/v.avi", "/tmp/s.wav", 1000000, out};
        request.soundTracks = tracks;
        const finishing::ConverterCommand c = finishing::ConvertCommand(request);
        Request r;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(Args(c.argv.begin() + 1, c.argv.end()), &r, &error)) << c.text << ": " << error;
        // Source tracks never join r.inputs, which keeps only the video and the mix.
        EXPECT_EQ(r.inputs, Args({"/tmp/v.avi", "/tmp/s.wav"}));
        EXPECT_EQ(r.output, out);
        // Every type but FLV (101) and SWF (106) holds several sounds, and HoldsSourceTracks must
        // say the same.
        const bool several = type != 101 && type != 106;
        EXPECT_EQ(finishing::HoldsSourceTracks(type), several);
        // For FLV and SWF the converter leaves the tracks out, since the parser refuses a track
        // for ".flv".
        ASSERT_EQ(r.tracks.size(), several ? 2u : 0u) << c.text;
        if (!several) continue;
        EXPECT_EQ(r.tracks[0].path, tracks[0].path);
        EXPECT_EQ(r.tracks[0].name, "Microphone");
        EXPECT_EQ(r.tracks[1].path, tracks[1].path);
        EXPECT_EQ(r.tracks[1].name, tracks[1].name);
        const Args a = ConvertArgs(r, {}, out + ".part");
        // Four maps: video 0:v:0, mix 1:a:0, then one per track, numbered as inputs 2 and 3 after
        // the video and the mix.
        EXPECT_EQ(std::count(a.begin(), a.end(), "-map"), 4);
        EXPECT_TRUE(Has(a, "2:a:0") && Has(a, "3:a:0"));
        // Audio stream 0 is the mix, so the first source track is stream 1 and takes its name as
        // title.
        EXPECT_EQ(After(a, "-metadata:s:a:1"), "title=Microphone");
        EXPECT_TRUE(Has(a, "handler_name=" + tracks[1].name));
        EXPECT_EQ(After(a, "-disposition:a:0"), "default");
        // Stream 2, the second source track, has its default flag cleared, so only the mix plays
        // by default.
        EXPECT_EQ(After(a, "-disposition:a:2"), "0");
    }
}

// Each refused line must fail with a non-empty reason on a single line.
TEST(TransmuxCommandLine, RefusesAnythingElseWithAReason) {
    // In order: nothing; no input; three inputs; an unknown option; an option after the output; a
    // bitrate with a suffix, a negative one, one with no value and one given twice; a zero sample
    // rate; an unsupported extension; no extension (the dot in the directory does not count); a
    // codec that does not fit the container either way; -y with no output; a track with one input;
    // a track with no name and a name with no track; an input after a track; a track for FLV.
    const Args refused[] = {
        {},
        {"-y", "x.mp4"},
        {"-i", "a", "-i", "b", "-i", "c", "x.mp4"},
        {"-i", "a", "-q", "x.mp4"},
        {"-i", "a", "x.mp4", "-y"},
        {"-i", "a", "-b", "12k", "x.mp4"},
        {"-i", "a", "-b", "-5", "x.mp4"},
        {"-i", "a", "-b"},
        {"-i", "a", "-b", "1", "-b", "2", "x.mp4"},
        {"-i", "a", "-ar", "0", "x.mp4"},
        {"-i", "a", "x.avi"},
        {"-i", "a", "/home/u.v/typed-without-extension"},
        {"-i", "a", "-vcodec", "mpeg2video", "x.mp4"},
        {"-i", "a", "-vcodec", "h264", "x.mpg"},
        {"-i", "a", "-y"},
        {"-i", "a", "-track", "t.wav", "-name", "Microphone", "x.mp4"},
        {"-i", "a", "-i", "b", "-track", "t.wav", "x.mp4"},
        {"-i", "a", "-i", "b", "-name", "Microphone", "x.mp4"},
        {"-i", "a", "-i", "b", "-track", "t.wav", "-name", "Microphone", "-i", "c", "x.mp4"},
        {"-i", "a", "-i", "b", "-track", "t.wav", "-name", "Microphone", "x.flv"},
    };
    for (const Args& args : refused) {
        Request r;
        std::string error;
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_FALSE(ParseCommandLine(args, &r, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
        // The reason has no newline, so it prints as one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << line;
    }
}

TEST(TransmuxFfmpegArgs, CodecsAndOptionsByOutput) {
    struct Row {
        OutputKind kind;
        const char* format;
        const char* video;
        const char* audio;
    };
    const Row rows[] = {
        {OutputKind::Mp4, "mp4", "libx264", "aac"},           {OutputKind::Wmv, "asf", "wmv2", "wmav2"},
        {OutputKind::Flv, "flv", "flv1", "libmp3lame"},       {OutputKind::Swf, "swf", "flv1", "libmp3lame"},
        {OutputKind::Mpeg1, "mpeg", "mpeg1video", "mp2"},     {OutputKind::Mpeg2, "vob", "mpeg2video", "mp2"},
    };
    for (const Row& row : rows) {
        Request r;
        r.kind = row.kind;
        r.inputs = {"/v.avi", "/s.wav"};
        r.videoBitrate = 800000;
        // 56 is read as kbit/s and becomes 56000 in -b:a.
        r.audioBitrate = 56;
        r.sampleRate = 22050;
        r.output = "/o/out";
        // The input is given at 10 fps, which the MPEG kinds raise to 24 through MpegFrameRate.
        const Args a = ConvertArgs(r, InputInfo{1000, 10.0}, "/o/out.tmp");
        EXPECT_EQ(a.front(), "ffmpeg");
        // The temporary path, not r.output, is written, with "file:" in front so ffmpeg takes it
        // as a plain file path.
        EXPECT_EQ(a.back(), "file:/o/out.tmp");
        EXPECT_EQ(After(a, "-f"), row.format);
        EXPECT_EQ(After(a, "-c:v"), row.video);
        EXPECT_EQ(After(a, "-c:a"), row.audio);
        EXPECT_EQ(After(a, "-b:v"), "800000");
        EXPECT_EQ(After(a, "-b:a"), "56000") << "56 means kbit/s";
        EXPECT_EQ(After(a, "-ar"), "22050");
        // The video map comes first, so it is the one After finds.
        EXPECT_EQ(After(a, "-map"), "0:v:0");
        EXPECT_TRUE(Has(a, "1:a:0")) << "the second input is the sound";
        // The pad filter rounds odd sizes up to even ones, e.g. 801x601 to 802x602, which yuv420p
        // needs.
        EXPECT_EQ(After(a, "-vf"), "pad=ceil(iw/2)*2:ceil(ih/2)*2");
        EXPECT_EQ(After(a, "-pix_fmt"), "yuv420p");
        // Progress goes to standard output as key=value lines, the form ProgressReader reads.
        EXPECT_EQ(After(a, "-progress"), "pipe:1");
        const bool mpeg = row.kind == OutputKind::Mpeg1 || row.kind == OutputKind::Mpeg2;
        // Only MPEG-1 and MPEG-2 get a forced frame rate.
        EXPECT_EQ(After(a, "-r"), mpeg ? "24" : "(absent)") << row.format;
        EXPECT_EQ(After(a, "-movflags"), row.kind == OutputKind::Mp4 ? "+faststart" : "(absent)");
    }

    Request silent;
    // A name starting with '-' checks that inputs get the "file:" prefix, so ffmpeg never reads
    // one as an option.
    silent.inputs = {"-odd name.avi"};
    silent.videoBitrate = 0;
    silent.audioBitrate = 64000;
    silent.output = "x.mp4";
    // With a single input there is no sound: -an and no audio codec, whatever audioBitrate holds.
    const Args a = ConvertArgs(silent, InputInfo{}, "x.tmp");
    EXPECT_TRUE(Has(a, "-an"));
    EXPECT_FALSE(Has(a, "-c:a"));
    EXPECT_FALSE(Has(a, "-b:v")) << "0 leaves the encoder's own rate";
    EXPECT_EQ(After(a, "-i"), "file:-odd name.avi");
}

// Rates up to 24, and the unknown 0, become 24; 25 and 30 stay; 29.97 rounds up to 30; 30.3 jumps
// to 50; 120 is capped at 60.
TEST(TransmuxFfmpegArgs, MpegFrameRatesAreOnesTheFormatCarries) {
    const std::pair<double, int> rows[] = {{0, 24}, {10, 24}, {15, 24}, {24, 24}, {25, 25},
                                           {29.97, 30}, {30, 30}, {30.3, 50}, {60, 60}, {120, 60}};
    for (const auto& [in, out] : rows) EXPECT_EQ(MpegFrameRate(in), out) << in;
}

TEST(TransmuxOutput, ProbeAndProgressLines) {
    // The frame rate comes from the video stream; the audio stream's 0/0 before it is not used,
    // and 30000/1001 gives about 29.97.
    const InputInfo info = ParseProbeOutput(
        "codec_type=audio\navg_frame_rate=0/0\ncodec_type=video\navg_frame_rate=30000/1001\nbit_rate=1250400\n");
    EXPECT_EQ(info.bitRate, 1250400);
    EXPECT_NEAR(info.frameRate, 29.97, 0.01);
    // The bitrate is divided by 1000 and truncated: 1250400 gives 1250 kb/s.
    EXPECT_EQ(BitrateLine(0, "/t/v.avi", info), "Input #0, /t/v.avi: bitrate: 1250 kb/s");
    // A bit_rate of N/A reads as 0.
    EXPECT_EQ(ParseProbeOutput("bit_rate=N/A\n").bitRate, 0);

    // The reader keeps the latest bitrate and time and prints a line only on progress=; N/A counts
    // as 0, 12400000 us prints as 12.40, a negative time is ignored, and lines that are not
    // key=value are skipped.
    ProgressReader reader;
    struct Row {
        const char* line;
        const char* printed;  // "" when nothing is printed
    };
    const Row rows[] = {
        {"frame=1", ""},
        {"bitrate=N/A", ""},
        {"out_time_us=N/A", ""},
        {"progress=continue", "time=0.00 bitrate=0.0kbits/s"},
        {"bitrate=2100.3kbits/s", ""},
        {"out_time_us=12400000", ""},
        {"progress=continue", "time=12.40 bitrate=2100.3kbits/s"},
        {"out_time_us=-23000", ""},  // a stray early time does not go back
        {"[libx264 @ 0x1] some message", ""},
        {"progress=end", "time=12.40 bitrate=2100.3kbits/s"},
    };
    // No printed line is an empty optional, compared here as "".
    for (const Row& row : rows) EXPECT_EQ(reader.Feed(row.line).value_or(""), row.printed) << row.line;
    EXPECT_TRUE(IsKeyValueLine("out_time_us=1"));
    // Holding '=' is not enough: a bracketed log line is not a key=value line.
    EXPECT_FALSE(IsKeyValueLine("[mp4 @ 0x1] a=b"));
    EXPECT_FALSE(IsKeyValueLine("Error: x"));
}

}  // namespace
