// The join of the temporary video and sound files: every result code, the retry in the recorded
// sound format, the boxes and log lines, and that each call gives back what it took.
#include "../media/media_test_util.h"
#include "finish_files.h"
#include "finishing/merge.h"
#include "finishing/progess_dlg.h"
#include "platform/media/acm.h"
#include "support/test_support.h"

#include <QProgressBar>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace finishing;
using namespace finishtest;
namespace media = platform::media;

// The platform's calls, counting what is held, with single steps replaced.
class CountingApi : public PlatformMergeApi {
public:
    // When set, it is called instead of the platform's CreateEditableStream; the override below
    // still counts and records a stream only when the result is AVIERR_OK, so a failure here
    // leaves nothing to release.
    std::function<AVIERR(AviStream**, AviStream*)> editable;  // replaces CreateEditableStream
    // Called after the platform has filled the info, with n the position of the queried stream in
    // editables, so 0 is the first editable stream made and 1 the second; streams never made
    // editable are not matched and report their info unchanged.
    std::function<void(AVISTREAMINFO*, int)> editInfo;        // alters the info of stream n
    // held rises on each successful FileOpen, FileGetStream, StreamOpenFromFile and
    // CreateEditableStream and falls on each FileRelease and StreamRelease, so it ends at 0 only
    // when every object obtained was released; saves counts every SaveV attempt, failed ones
    // included.
    int held = 0, inits = 0, exits = 0, saves = 0;
    // Editable streams in the order they were made; the failing tweaks read its size to tell which
    // creation is under way, and StreamInfo uses the position as the n passed to editInfo.
    std::vector<AviStream*> editables;

    void FileInit() override { ++inits; }
    void FileExit() override { ++exits; }
    // Only a successful open is counted, since a failed one hands back nothing the merge must
    // release.
    AVIERR FileOpen(AviFile** f, const std::string& p, std::uint32_t m) override {
        const AVIERR rc = PlatformMergeApi::FileOpen(f, p, m);
        if (rc == media::AVIERR_OK) ++held;
        return rc;
    }
    AVIERR FileGetStream(AviFile* f, AviStream** s, std::uint32_t t, long i) override {
        const AVIERR rc = PlatformMergeApi::FileGetStream(f, s, t, i);
        if (rc == media::AVIERR_OK) ++held;
        return rc;
    }
    // Decremented whatever is released, so releasing something never counted drives held below 0
    // and the final check fails.
    void FileRelease(AviFile* f) override {
        --held;
        PlatformMergeApi::FileRelease(f);
    }
    AVIERR StreamOpenFromFile(AviStream** s, const std::string& p, std::uint32_t t, long i,
                              std::uint32_t m) override {
        const AVIERR rc = PlatformMergeApi::StreamOpenFromFile(s, p, t, i, m);
        if (rc == media::AVIERR_OK) ++held;
        return rc;
    }
    AVIERR CreateEditableStream(AviStream** e, AviStream* s) override {
        const AVIERR rc = editable ? editable(e, s) : PlatformMergeApi::CreateEditableStream(e, s);
        if (rc == media::AVIERR_OK) {
            ++held;
            editables.push_back(*e);
        }
        return rc;
    }
    AVIERR StreamInfo(AviStream* s, AVISTREAMINFO* info) override {
        const AVIERR rc = PlatformMergeApi::StreamInfo(s, info);
        for (std::size_t n = 0; n < editables.size(); ++n)
            if (editables[n] == s && editInfo) editInfo(info, static_cast<int>(n));
        return rc;
    }
    AVIERR SaveV(const std::string& path, const AviSaveCallback& cb, int count, AviStream* const* streams,
                 AVICOMPRESSOPTIONS* const* options) override {
        ++saves;
        return PlatformMergeApi::SaveV(path, cb, count, streams, options);
    }
    void StreamRelease(AviStream* s) override {
        --held;
        PlatformMergeApi::StreamRelease(s);
    }
};

// Missing writes no file; NotSound writes a plain text file at the sound path.
enum class Sound { Good, Missing, NotSound };
// IsWave writes a WAV file at the video path, so the file opens but has no video stream.
enum class Video { Good, Missing, IsWave };

// One row of the result table: expected is what Merge_Video_And_Sound_File returns, saves the
// number of SaveV calls, logLine a substring that must appear in the log when set, and
// outputWritten whether the output file exists afterwards.
struct Case {
    const char* name;
    Video video;
    Sound sound;
    bool compressed;        // an unusable compressed format is passed
    // The output path lies under a folder that is never made, so every save attempt fails.
    bool outputInMissingDir;
    // Run on the fresh CountingApi before the merge, to replace one platform step.
    std::function<void(CountingApi&)> tweak;
    int expected;
    int saves;
    const char* logLine;
    bool outputWritten;
};

class MergeTest : public ::testing::Test {
protected:
    // Create hands back the one window of the process after its first call, so each test finds it
    // in place; the merge moves its bar.
    void SetUp() override { CProgessDlg::Create(1920, 1080); }
    // Each test gets its own folder; inside one test, file names are built from the case name so
    // cases never share inputs or outputs.
    testsupport::TempDir dir_;
};

TEST_F(MergeTest, ResultCodesBoxesAndLogLines) {
    // Fails the first CreateEditableStream, made while editables is still empty, and passes later
    // ones through; the qualified call reaches the platform directly, so it does not re-enter
    // editable.
    auto failEditableVideo = [](CountingApi& api) {
        api.editable = [&api](AviStream** e, AviStream* s) {
            return api.editables.empty() ? media::AVIERR_MEMORY : api.PlatformMergeApi::CreateEditableStream(e, s);
        };
    };
    // Lets the first creation through and fails the second, the one made while editables holds a
    // single stream.
    auto failEditableSound = [](CountingApi& api) {
        api.editable = [&api](AviStream** e, AviStream* s) {
            return api.editables.size() == 1 ? media::AVIERR_MEMORY : api.PlatformMergeApi::CreateEditableStream(e, s);
        };
    };
    // Builds a tweak giving the editable stream at the given position a type that is neither video
    // nor sound: retype(0) makes the video check fail with 3, retype(1) the sound check with 4.
    auto retype = [](int stream) {
        return [stream](CountingApi& api) {
            api.editInfo = [stream](AVISTREAMINFO* info, int n) {
                if (n == stream) info->fccType = media::MakeFourCC('t', 'x', 't', 's');
            };
        };
    };
    // Codes rise with the stage that fails: 1 for the video input, 2 for the sound input, 3 and 4
    // for the stream types and 5 for the save, and a failure before the save makes no save call.
    // In the last three rows the first save fails; only a passed compressed format brings a second
    // attempt in the recorded format, which fails too when the folder is missing and otherwise
    // succeeds, giving 0 and an output file.
    const std::vector<Case> cases = {
        {"joined", Video::Good, Sound::Good, false, false, nullptr, 0, 1, nullptr, true},
        {"video missing", Video::Missing, Sound::Good, false, false, nullptr, 1, 0, "Video File Open Error!,Video File Path is ", false},
        {"video without a video stream", Video::IsWave, Sound::Good, false, false, nullptr, 1, 0, "AVIFileGetStream Video Error!", false},
        {"video not editable", Video::Good, Sound::Good, false, false, failEditableVideo, 1, 0, "CreateEditableStream Video Error!", false},
        {"sound missing", Video::Good, Sound::Missing, false, false, nullptr, 2, 0, "Open Audio File Error!,Audio File Path is ", false},
        {"sound not a sound file", Video::Good, Sound::NotSound, false, false, nullptr, 2, 0, "Open Audio File Error!", false},
        {"sound not editable", Video::Good, Sound::Good, false, false, failEditableSound, 2, 0, "CreateEditableStream Audio Error!", false},
        {"first stream not video", Video::Good, Sound::Good, false, false, retype(0), 3, 0, "avis[0].fccType != streamtypeVIDEO", false},
        {"second stream not sound", Video::Good, Sound::Good, false, false, retype(1), 4, 0, "avis[1].fccType != streamtypeAUDIO", false},
        {"save fails without a format: no retry", Video::Good, Sound::Good, false, true, nullptr, 5, 1, "Merge The First Time Error!Try again use the default audio options", false},
        {"save fails with a format: retry fails too", Video::Good, Sound::Good, true, true, nullptr, 5, 2, "Merge The First Time Error!", false},
        {"unusable format: retry in the recorded format", Video::Good, Sound::Good, true, false, nullptr, 0, 2, "Merge The First Time Error!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string video = dir_.File(std::string(c.name) + ".avi");
        const std::string sound = dir_.File(std::string(c.name) + ".wav");
        if (c.video == Video::Good) WriteVideo(video);
        if (c.video == Video::IsWave) WriteWave(video);
        if (c.sound == Sound::Good) WriteWave(sound);
        if (c.sound == Sound::NotSound) testsupport::WriteFile(sound, "not a sound file at all");
        // The shared path under "missing" is used only by rows whose saves must fail, so nothing
        // is ever written there.
        const std::string out = c.outputInMissingDir ? dir_.File("missing/out.avi") : dir_.File(std::string(c.name) + "-out.avi");

        // MPEG Layer-3 at a rate it does not serve: a format the save cannot use.
        std::vector<std::uint8_t> bad(30, 0);
        // The header is written over the vector's first bytes and the rest stays zero; the length
        // passed to the merge is the vector's 30 bytes.
        auto* f = reinterpret_cast<platform::WAVEFORMATEX*>(bad.data());
        *f = Pcm22050Mono();
        f->wFormatTag = 0x1234;
        // cbSize declares 12 extra bytes after the header, all of them zero.
        f->cbSize = 12;

        // A new api for each case, so every counter starts at 0 and no tweak carries over.
        CountingApi api;
        if (c.tweak) c.tweak(api);
        testsupport::MessageBoxRecorder boxes;
        LogMark log;
        // The format and its length are passed in every row but only take effect when the
        // compressed flag is 1, as the "joined" row succeeds with them; the first trailing 1 is
        // the interleave flag that the option-record test varies.
        const int rc = Merge_Video_And_Sound_File(video, sound, out, c.compressed ? 1 : 0, f,
                                                  static_cast<std::uint32_t>(bad.size()), 1, 1, {&api});
        EXPECT_EQ(rc, c.expected);
        EXPECT_EQ(api.saves, c.saves);
        EXPECT_EQ(api.held, 0) << "every file and stream is released";
        // Init and exit run once per call whatever stage fails, so every early return still
        // reaches FileExit.
        EXPECT_EQ(api.inits, 1);
        EXPECT_EQ(api.exits, 1);
        // Only a successful save leaves an output file; failed attempts leave none behind.
        EXPECT_EQ(Exists(out), c.outputWritten);
        if (c.logLine) {
            EXPECT_NE(log.Since().find(c.logLine), std::string::npos) << log.Since();
        }
        // The join tells nobody: what the user hears depends on what the caller saves next.
        EXPECT_TRUE(boxes.Boxes().empty());
        // The inputs are neither changed nor deleted.
        EXPECT_EQ(Exists(video), c.video != Video::Missing);
        EXPECT_EQ(Exists(sound), c.sound != Sound::Missing);
    }
}

TEST_F(MergeTest, CompressedFormatReEncodesTheSoundAndTheBarFollowsTheSave) {
    const std::string video = dir_.File("v.avi"), sound = dir_.File("s.wav"), out = dir_.File("out.avi");
    WriteVideo(video);
    WriteWave(sound);
    const platform::WAVEFORMATEX pcm = Pcm22050Mono();
    // Only the tag is set before the suggestion, so ACM fills in the rest of an IMA ADPCM format
    // for the PCM source; 64 bytes leaves room for its extra bytes.
    std::vector<std::uint8_t> adpcm(64, 0);
    auto* dst = reinterpret_cast<platform::WAVEFORMATEX*>(adpcm.data());
    dst->wFormatTag = platform::WAVE_FORMAT_IMA_ADPCM;
    ASSERT_EQ(media::AcmFormatSuggest(&pcm, dst, static_cast<std::uint32_t>(adpcm.size()),
                                      media::ACM_FORMATSUGGESTF_WFORMATTAG),
              media::MMSYSERR_NOERROR);
    // Trimmed to the size the suggested format declares, so the length passed matches the format.
    adpcm.resize(media::WaveFormatSize(*dst));

    QProgressBar* bar = CProgessDlg::Instance()->Bar();
    std::vector<int> positions;
    // Each value the bar takes is recorded; the connection is dropped right after the merge, while
    // positions is still alive.
    auto connection = QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    // Setting 0 emits a change only if the bar still held a value from earlier; clearing
    // afterwards leaves positions with what the merge alone did.
    bar->setValue(0);
    positions.clear();
    testsupport::MessageBoxRecorder boxes;
    // No api is given, so the default platform calls do the work.
    const int rc = Merge_Video_And_Sound_File(video, sound, out, 1, reinterpret_cast<platform::WAVEFORMATEX*>(adpcm.data()),
                                              static_cast<std::uint32_t>(adpcm.size()), 1, 1);
    QObject::disconnect(connection);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(CProgessDlg::Instance()->isVisible()) << "hidden after the save";
    ASSERT_FALSE(positions.empty());
    // The last position is the top of the percent range, reached when the save ends.
    EXPECT_EQ(positions.back(), 100);
    // Non-decreasing: the bar never moves back during the save.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // The first sound stream of the output must carry the suggested format rather than the
    // recorded PCM.
    const std::string codec = mediatest::Probe(out, "codec_name", "a:0");
    EXPECT_NE(codec.find("adpcm_ima_wav"), std::string::npos) << codec;
}

// Each source's own track follows the mix as a sound stream named for its source (AVI "strn"),
// in the format the mix is saved in; a track that cannot be read is left out and the join goes on.
TEST_F(MergeTest, SourceTracksFollowTheMixNamedAndInItsFormat) {
    const std::string video = dir_.File("v.avi"), sound = dir_.File("s.wav");
    WriteVideo(video);
    WriteWave(sound);
    // Two of the three named track files exist; the "Gone" entry points at a file never written.
    WriteWave(dir_.File("s.source-microphone.wav"));
    WriteWave(dir_.File("s.source-computer.wav"));
    const std::vector<audio::SoundTrack> tracks = {{"Microphone", dir_.File("s.source-microphone.wav")},
                                                   {"Gone", dir_.File("s.source-gone.wav")},
                                                   {"Computer sound", dir_.File("s.source-computer.wav")}};
    const platform::WAVEFORMATEX pcm = Pcm22050Mono();
    std::vector<std::uint8_t> adpcm(64, 0);
    auto* ima = reinterpret_cast<platform::WAVEFORMATEX*>(adpcm.data());
    ima->wFormatTag = platform::WAVE_FORMAT_IMA_ADPCM;
    ASSERT_EQ(media::AcmFormatSuggest(&pcm, ima, static_cast<std::uint32_t>(adpcm.size()),
                                      media::ACM_FORMATSUGGESTF_WFORMATTAG),
              media::MMSYSERR_NOERROR);
    adpcm.resize(media::WaveFormatSize(*ima));
    // Without compression the tracks keep the recorded PCM; with it they all take the suggested
    // IMA ADPCM format, the same as the mix.
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "as recorded");
        const std::string out = dir_.File(compress ? "compressed.avi" : "recorded.avi");
        CountingApi api;
        LogMark log;
        EXPECT_EQ(Merge_Video_And_Sound_File(video, sound, out, compress ? 1 : 0, ima,
                                             static_cast<std::uint32_t>(adpcm.size()), 1, 1, {&api}, tracks),
                  0);
        EXPECT_EQ(api.held, 0) << "every file and stream is released";
        // The track that cannot be read is named in the log by its path.
        EXPECT_NE(log.Since().find(dir_.File("s.source-gone.wav")), std::string::npos) << log.Since();
        // With nk=1 the compact output prints values only, separated by "|", one line per sound
        // stream: index, codec, duration, then the title tag when there is one.
        const std::string streams = testsupport::Shell(
            "ffprobe -v error -select_streams a -show_entries stream=index,codec_name,duration:stream_tags=title "
            "-of compact=p=0:nk=1 '" + out + "' 2>/dev/null");
        const std::string codec = compress ? "adpcm_ima_wav" : "pcm_s16le";
        std::istringstream lines(streams);
        std::vector<std::string> rows;
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        // Video is stream 0 and the mix 1; the unreadable track is skipped, so the computer track
        // takes index 3 rather than 4.
        ASSERT_EQ(rows.size(), 3u) << streams;
        // rfind from position 0 returns 0 only when the row starts with the prefix, so this is a
        // starts-with test.
        EXPECT_EQ(rows[0].rfind("1|" + codec + "|", 0), 0u) << rows[0];
        EXPECT_EQ(rows[1].rfind("2|" + codec + "|", 0), 0u) << rows[1];
        EXPECT_NE(rows[1].find("|Microphone"), std::string::npos) << rows[1];
        EXPECT_EQ(rows[2].rfind("3|" + codec + "|", 0), 0u) << rows[2];
        EXPECT_NE(rows[2].find("|Computer sound"), std::string::npos) << rows[2];
    }
}

// A recording the recorder never closed (a full disk stopped it where the video could not be
// given an index): the join takes every frame it holds, though its headers give no length.
TEST_F(MergeTest, AVideoNeverClosedIsJoinedWhole) {
    const std::string video = dir_.File("v.avi"), sound = dir_.File("s.wav"), out = dir_.File("out.avi");
    // A 30-frame video written without closing, so its headers carry no frame count.
    WriteVideo(video, 30, /*closed=*/false);
    ASSERT_EQ(mediatest::Probe(video, "nb_frames", "v:0"), "N/A") << "the fixture has no lengths";
    WriteWave(sound, 3.0);
    testsupport::MessageBoxRecorder boxes;
    const platform::WAVEFORMATEX pcm = Pcm22050Mono();
    // The recorded PCM format with compression off; sizeof pcm is the length passed.
    EXPECT_EQ(Merge_Video_And_Sound_File(video, sound, out, 0, &pcm, sizeof pcm, 1, 1), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    // All 30 frames written reach the output, whose headers now give the count.
    EXPECT_EQ(mediatest::Probe(out, "nb_frames", "v:0"), "30");
    EXPECT_FALSE(mediatest::Probe(out, "codec_name", "a:0").empty());
}

// What each save is handed: the two option records and the target sound format.
TEST_F(MergeTest, OptionRecordsFollowTheInterleaveFlagAndTheFormatChosen) {
    // Copies of what each save received, kept so they can be checked after the merge returns.
    struct Seen {
        AVICOMPRESSOPTIONS video, sound;
        std::vector<std::uint8_t> format;
        bool callback;
    };
    struct Recording : CountingApi {
        std::vector<Seen> seen;
        bool failFirst = false;
        AVIERR SaveV(const std::string& path, const AviSaveCallback& cb, int count, AviStream* const* streams,
                     AVICOMPRESSOPTIONS* const* options) override {
            // options[1] is the sound record; cbFormat bytes of its format are copied.
            const auto* bytes = static_cast<const std::uint8_t*>(options[1]->lpFormat);
            seen.push_back({*options[0], *options[1], std::vector<std::uint8_t>(bytes, bytes + options[1]->cbFormat),
                            static_cast<bool>(cb)});
            // The first save is refused without reaching the platform, so the merge goes on to its
            // retry.
            if (failFirst && seen.size() == 1) return media::AVIERR_BADFORMAT;
            return CountingApi::SaveV(path, cb, count, streams, options);
        }
    };
    const std::string video = dir_.File("v.avi"), sound = dir_.File("s.wav");
    WriteVideo(video);
    WriteWave(sound);
    const platform::WAVEFORMATEX pcm = Pcm22050Mono();
    // The first 16 bytes of the recorded format, compared with the start of each format a save is
    // handed when no choice applies.
    std::vector<std::uint8_t> recorded(reinterpret_cast<const std::uint8_t*>(&pcm),
                                       reinterpret_cast<const std::uint8_t*>(&pcm) + 16);
    // Bytes 1 to 20, a pattern unlike the recorded format, so a match shows the chosen format was
    // passed through whole.
    std::vector<std::uint8_t> chosen(20, 0);
    for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i] = static_cast<std::uint8_t>(i + 1);

    struct Row {
        int interleave, compress;
        bool failFirst;
        std::uint32_t videoFlags, soundFlags;
    };
    // The first two rows differ only in the interleave flag, which moves the video flags from 0x0F
    // to 0x0E and the sound flags from 0x09 to 0x08, the lowest bit alone; the third row forces a
    // retry after the first compressed save.
    const Row rows[] = {
        {1, 0, false, 0x0F, 0x09},
        {0, 0, false, 0x0E, 0x08},
        {1, 1, true, 0x0F, 0x09},
    };
    testsupport::MessageBoxRecorder boxes;
    for (const Row& r : rows) {
        // Labels the rows 10, 0 and 11.
        SCOPED_TRACE(r.interleave * 10 + r.compress);
        Recording api;
        api.failFirst = r.failFirst;
        const int rc = Merge_Video_And_Sound_File(video, sound, dir_.File("out.avi"), r.compress,
                                                  reinterpret_cast<platform::WAVEFORMATEX*>(chosen.data()),
                                                  static_cast<std::uint32_t>(chosen.size()), r.interleave, 1, {&api});
        EXPECT_EQ(rc, 0);
        // Two saves when the first is refused, otherwise one.
        ASSERT_EQ(api.seen.size(), r.failFirst ? 2u : 1u);
        for (std::size_t n = 0; n < api.seen.size(); ++n) {
            const Seen& s = api.seen[n];
            EXPECT_EQ(s.video.fccType, media::streamtypeVIDEO);
            EXPECT_EQ(s.video.dwKeyFrameEvery, 0xFFFFFFFFu);
            EXPECT_EQ(s.video.dwQuality, 0xFFFFFFFFu);
            EXPECT_EQ(s.video.dwFlags, r.videoFlags);
            EXPECT_EQ(s.video.dwInterleaveEvery, 1u);
            EXPECT_EQ(s.video.lpFormat, nullptr);
            EXPECT_EQ(s.sound.fccType, media::streamtypeAUDIO);
            EXPECT_EQ(s.sound.dwFlags, r.soundFlags);
            EXPECT_EQ(s.sound.dwInterleaveEvery, 1u);
            // The chosen format on the first save; the recorded one without a choice and on the retry.
            const bool chosenFormat = r.compress && n == 0;
            if (chosenFormat) EXPECT_EQ(s.format, chosen);
            else EXPECT_EQ(std::vector<std::uint8_t>(s.format.begin(), s.format.begin() + 16), recorded);
            EXPECT_EQ(s.callback, n == 0) << "the retry does not move the bar";
        }
        // Everything is released even across the retry.
        EXPECT_EQ(api.held, 0);
    }
}

}  // namespace
