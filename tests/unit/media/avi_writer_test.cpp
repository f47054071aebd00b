// Writing AVI files in the call sequence of the recording thread, checked with
// ffprobe and libavformat/libavcodec.
#include "media_test_util.h"
#include "platform/media/avi_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <unistd.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace mediatest;
using namespace platform::media;

// The writer lives in its own block so it is destroyed before ffprobe opens the file; ten frames
// at 15 per second must come back as 10 frames at 15/1.
TEST(AviWriter, FfprobeReadsOurFile) {
    testsupport::TempDir dir;
    const std::string path = dir.File("a.avi");
    const int w = 160, h = 120;
    {
        Writer wr;
        ASSERT_EQ(wr.Open(path, w, h, 15), AVIERR_OK);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(wr.Write(i, NaturalDib(w, h, i * 2)), AVIERR_OK);
    }
    EXPECT_EQ(Probe(path, "codec_name"), "msvideo1");
    EXPECT_EQ(Probe(path, "codec_tag_string"), "MSVC");
    EXPECT_EQ(Probe(path, "width"), "160");
    EXPECT_EQ(Probe(path, "height"), "120");
    EXPECT_EQ(Probe(path, "r_frame_rate"), "15/1");
    EXPECT_EQ(Probe(path, "nb_frames"), "10");
    // Every frame decodes with ffmpeg itself.
    const std::string decoded = Shell("ffmpeg -v error -i '" + path + "' -f null - 2>&1 && echo OK");
    // "&& echo OK" prints OK only when ffmpeg exits successfully, so finding OK in the combined
    // output means every packet decoded without error.
    EXPECT_NE(decoded.find("OK"), std::string::npos) << decoded;
}

// Positions 0, 20 and 22 are written at 20 per second, leaving gaps at 1–19 and 21, yet the file
// must still hold 23 entries.
TEST(AviWriter, SkippedPositionsAreCountedAndHoldThePreviousFrame) {
    testsupport::TempDir dir;
    const std::string path = dir.File("gaps.avi");
    const int w = 64, h = 48;
    const Frame f0 = MakeDib(w, h, [](int, int) { return Rgb{255, 0, 0}; });
    const Frame f20 = MakeDib(w, h, [](int, int) { return Rgb{0, 255, 0}; });
    const Frame f22 = MakeDib(w, h, [](int, int) { return Rgb{0, 0, 255}; });
    {
        Writer wr;
        ASSERT_EQ(wr.Open(path, w, h, 20), AVIERR_OK);
        ASSERT_EQ(wr.Write(0, f0), AVIERR_OK);
        ASSERT_EQ(wr.Write(20, f20), AVIERR_OK);
        // Not beyond the last written position: refused.
        EXPECT_NE(wr.Write(20, f22), AVIERR_OK);
        // Position 5 lies before the last written position 20, so it is refused like the repeated
        // 20; neither refused call may add an entry, which keeps the count below at 23.
        EXPECT_NE(wr.Write(5, f22), AVIERR_OK);
        ASSERT_EQ(wr.Write(22, f22), AVIERR_OK);
    }
    // The last written position is 22, and counting from 0 gives 22 + 1 = 23 entries.
    EXPECT_EQ(Probe(path, "nb_frames"), "23");
    // 23 entries at 20 per second last 23 / 20 = 1.15 seconds.
    EXPECT_EQ(Probe(path, "duration"), "1.150000");

    // Decode position by position: an empty entry shows the previous frame again.
    int pw = 0, ph = 0;
    // pw and ph receive the stream's coded size, which must equal the written 64 × 48 before a
    // decoder of that size is built.
    const std::vector<Packet> packets = ReadVideoPackets(path, &pw, &ph);
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    Decoder dec(w, h);
    // Every slot starts at -1, so a position the loop never fills fails the colour check below.
    std::vector<Rgb> shown(23, Rgb{-1, -1, -1});
    Picture current;
    long expected = 0;
    // For each packet, the positions skipped since the previous one keep the current picture; a
    // packet with data is then decoded into current, and an empty packet leaves current unchanged.
    for (const Packet& p : packets) {
        ASSERT_GE(p.position, expected);
        // Positions the demuxer does not hand out at all are held as well.
        for (; expected < p.position; ++expected) shown[expected] = current.At(0, 0);
        if (!p.data.empty()) {
            ASSERT_TRUE(dec.Decode(p.data, &current));
        }
        shown[p.position] = current.At(0, 0);
        expected = p.position + 1;
    }
    // After the packet at position 22, expected is 23, so every position from 0 to 22 was filled
    // and none lay beyond.
    ASSERT_EQ(expected, 23);
    for (int i = 0; i < 23; ++i) {
        // Red for 0–19, green for 20–21, blue for 22; for example position 21 lies between the
        // green write at 20 and the blue write at 22, so it must show green.
        const Rgb want = i < 20 ? Rgb{255, 0, 0} : i < 22 ? Rgb{0, 255, 0} : Rgb{0, 0, 255};
        EXPECT_TRUE(shown[i].r == want.r && shown[i].g == want.g && shown[i].b == want.b) << "position " << i;
    }
    // ffmpeg at the stream's rate gives 23 pictures too.
    const std::string frames =
        Shell("ffmpeg -v error -i '" + path + "' -vsync cfr -f framemd5 - 2>/dev/null | grep -c '^0,'");
    // grep -c counts the framemd5 lines of stream 0, one per output picture; with -vsync cfr the
    // held positions are emitted as well, so 23 are expected.
    EXPECT_EQ(std::stoi(frames), 23);
}

TEST(AviWriter, KeyFramesEveryNWrittenFrames) {
    testsupport::TempDir dir;
    const std::string path = dir.File("keys.avi");
    const int w = 64, h = 64;
    {
        Writer wr;
        // Open takes 10 per second and then 6500 and 4; the check below shows that the last
        // argument sets the key-frame spacing in written frames.
        ASSERT_EQ(wr.Open(path, w, h, 10, 6500, 4), AVIERR_OK);
        for (int i = 0; i < 12; ++i) ASSERT_EQ(wr.Write(i, NaturalDib(w, h, i)), AVIERR_OK);
    }
    const std::vector<Packet> packets = ReadVideoPackets(path);
    ASSERT_EQ(packets.size(), 12u);
    // i % 4 == 0 marks frames 0, 4 and 8 as key frames and the other nine as not.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(packets[i].key, i % 4 == 0) << "frame " << i;
}

TEST(AviWriter, OddSizeIsPaddedInTheStream) {
    testsupport::TempDir dir;
    const std::string path = dir.File("odd.avi");
    {
        Writer wr;
        ASSERT_EQ(wr.Open(path, 101, 75, 25), AVIERR_OK);
        ASSERT_EQ(wr.Write(0, NaturalDib(101, 75)), AVIERR_OK);
    }
    // 101 becomes 104 and 75 becomes 76, each rounded up to the next multiple of 4 (104 = 26 × 4,
    // 76 = 19 × 4).
    EXPECT_EQ(Probe(path, "width"), "104");
    EXPECT_EQ(Probe(path, "height"), "76");
    EXPECT_EQ(Probe(path, "nb_frames"), "1");
}

TEST(AviWriter, ZeroFramesGiveAValidFile) {
    testsupport::TempDir dir;
    const std::string path = dir.File("empty.avi");
    {
        Writer wr;
        ASSERT_EQ(wr.Open(path, 320, 240, 20), AVIERR_OK);
    }
    EXPECT_EQ(Probe(path, "codec_name"), "msvideo1");
    const std::string frames = Probe(path, "nb_frames");
    // With no frames ffprobe may report either 0 or N/A as the frame count, so both are accepted.
    EXPECT_TRUE(frames == "0" || frames == "N/A") << frames;
    EXPECT_EQ(Probe(path, "width"), "320");
    // Even without a format.
    const std::string bare = dir.File("bare.avi");
    AviFile* file = nullptr;
    // The file is opened and released at once, with no stream and no format, and ffprobe must
    // still find a video stream in it.
    ASSERT_EQ(AVIFileOpen(&file, bare), AVIERR_OK);
    AVIFileRelease(file);
    EXPECT_EQ(Probe(bare, "codec_type"), "video");
}

TEST(AviWriter, UnwritablePathFailsTheOpen) {
    AviFile* file = nullptr;
    EXPECT_NE(AVIFileOpen(&file, "/nonexistent-folder/x/temp.avi"), AVIERR_OK);
    // After a failed open the out-pointer stays null, so a caller has no half-made file to
    // release.
    EXPECT_EQ(file, nullptr);
}

TEST(AviWriter, WrongCallsAreRefused) {
    testsupport::TempDir dir;
    Writer wr;
    ASSERT_EQ(wr.Open(dir.File("w.avi"), 32, 32, 10), AVIERR_OK);
    Frame small(10);
    // A 10-byte buffer is far smaller than one 32 × 32 frame, so the write is refused with
    // AVIERR_BADSIZE specifically.
    EXPECT_EQ(AVIStreamWrite(wr.compressed, 0, 1, small.data(), small.size(), 0), AVIERR_BADSIZE);
    AviStream* other = nullptr;
    AVICOMPRESSOPTIONS opts;
    opts.fccType = streamtypeVIDEO;
    opts.fccHandler = MakeFourCC('c', 'v', 'i', 'd');
    // Asking for a compressor other than the one the writer produces ('cvid' here) yields
    // AVIERR_NOCOMPRESSOR.
    EXPECT_EQ(AVIMakeCompressedStream(&other, wr.stream, opts), AVIERR_NOCOMPRESSOR);
    BITMAPINFOHEADER b = Header(32, 32);
    b.biBitCount = 8;
    // A format header with 8 bits per pixel is refused on the compressed stream.
    EXPECT_NE(AVIStreamSetFormat(wr.compressed, 0, &b, sizeof b), AVIERR_OK);
}

TEST(AviWriter, FullDiskFailsAWrite) {
    testsupport::TempDir dir;
    const std::string path = dir.File("full.avi");
    const int w = 256, h = 256;
    // Seeded random noise barely compresses, so 256 × 256 frames reach the 1 MiB limit within the
    // 40 writes allowed below.
    std::mt19937 rng(1);
    std::vector<Frame> noise;
    for (int i = 0; i < 2; ++i)
        noise.push_back(MakeDib(w, h, [&](int, int) { return Rgb{int(rng() & 255), int(rng() & 255), int(rng() & 255)}; }));
    // A file size limit stands in for a full disk (EFBIG instead of ENOSPC).
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, going past the limit makes the write fail with EFBIG instead of ending
    // the test process.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    // 1 << 20 is 1,048,576 bytes, the largest file this process may write.
    lim.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    AVIERR failed = AVIERR_OK;
    int error = 0;
    {
        Writer wr;
        ASSERT_EQ(wr.Open(path, w, h, 10, 10000), AVIERR_OK);
        // The loop stops at the first failing write, so failed holds that write's code.
        for (int i = 0; i < 40 && failed == AVIERR_OK; ++i) failed = wr.Write(i, noise[i % 2]);
        // The error is read while the writer still exists, inside its block.
        error = AVIFileWriteError(wr.file);
    }
    // The old limit and handler come back only after the block, so the writer's closing writes
    // also run under the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    struct stat st{};
    stat(path.c_str(), &st);
    EXPECT_EQ(failed, AVIERR_FILEWRITE) << "file size " << st.st_size;
    EXPECT_EQ(error, EFBIG) << "the cause of the failed write is kept";
}

TEST(AviWriter, TheSystemErrorOfAFailedWriteIsKept) {
    // Every write to /dev/full fails as on a full disk.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    Writer wr;
    // The open on /dev/full may already fail; either the open or the first write must report
    // AVIERR_FILEWRITE.
    AVIERR rc = wr.Open("/dev/full", 64, 64, 10);
    if (rc == AVIERR_OK) rc = wr.Write(0, MakeDib(64, 64, [](int, int) { return Rgb{1, 2, 3}; }));
    EXPECT_EQ(rc, AVIERR_FILEWRITE);
    // ENOSPC is the error /dev/full gives for every write.
    EXPECT_EQ(AVIFileWriteError(wr.file), ENOSPC);
    Writer fine;
    testsupport::TempDir dir;
    ASSERT_EQ(fine.Open(dir.File("fine.avi"), 64, 64, 10), AVIERR_OK);
    // A second writer that never failed reports 0 while the first still reports ENOSPC, so each
    // file keeps its own error.
    EXPECT_EQ(AVIFileWriteError(fine.file), 0);
}
