// The compressed sound format chosen at start-up.
#include "audio/compressed_format.h"
#include "platform/media/acm.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

using namespace platform;

namespace {

// Each test gets a fresh, unallocated record, default record settings, and a recorder for any
// message boxes shown.
class SoundCompressedFormatTest : public ::testing::Test {
protected:
    // As the settings loader leaves it: the tag read from Audio_Compress_Type.
    void Load(std::uint16_t tag) {
        audio::AllocCompressedFormat(format);
        ASSERT_NE(format.Format(), nullptr);
        format.Format()->wFormatTag = tag;
    }

    audio::CompressedSoundFormat format;
    settings::RecordSettings settings;  // 16-bit mono 22050 Hz
    testsupport::MessageBoxRecorder boxes;
};

// The rate comes from the settings (22050). The real compression manager must be able to encode
// the resulting record, and no box may appear.
TEST_F(SoundCompressedFormatTest, TheLoadedTagIsKeptWhenItCanBeServed) {
    Load(WAVE_FORMAT_IMA_ADPCM);
    audio::SuggestCompressedFormat(format, settings);
    EXPECT_EQ(format.Have(), 1);
    EXPECT_EQ(format.Format()->wFormatTag, WAVE_FORMAT_IMA_ADPCM);
    EXPECT_EQ(format.Format()->nSamplesPerSec, 22050u);
    EXPECT_TRUE(media::AcmCanEncode(format.Format(), format.Size()));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The record keeps the largest size the metrics call reports, rather than shrinking to fit the
// fallback format.
TEST_F(SoundCompressedFormatTest, AnUnknownLoadedTagFallsBackToMicrosoftAdpcm) {
    Load(0x1234);
    audio::SuggestCompressedFormat(format, settings);
    EXPECT_EQ(format.Have(), 1);
    EXPECT_EQ(format.Format()->wFormatTag, WAVE_FORMAT_ADPCM);
    std::uint32_t largest = 0;
    ASSERT_EQ(media::AcmMetricsMaxSizeFormat(&largest), 0u);
    EXPECT_EQ(format.Size(), largest);
}

struct FallbackCase {
    std::vector<std::uint16_t> accepted;  // tags the compression manager serves
    // The tags expected in each suggest call, in order.
    std::vector<std::uint16_t> tried;
    // The expected Have() after the search.
    std::int32_t have;
};

// Gives gtest a short description of each case instead of a byte dump.
void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << c.accepted.size() << " tags served, " << c.tried.size() << " tried";
}

class SoundCompressedFallbackTest : public SoundCompressedFormatTest, public ::testing::WithParamInterface<FallbackCase> {};

// The fake suggest accepts only the tags in `accepted`. With {0x11, 1}, tags 0x55 and 2 are
// refused, 0x11 is accepted and the search stops with Have 1. With nothing accepted, all four tags
// are tried and Have is 0.
TEST_P(SoundCompressedFallbackTest, TriesTheLoadedTagThenAdpcmThenImaAdpcmThenPcm) {
    const FallbackCase& c = GetParam();
    std::vector<std::uint16_t> tried;
    audio::CompressionCalls calls = audio::SystemCompressionCalls();
    calls.suggest = [&](const WAVEFORMATEX* src, WAVEFORMATEX* dst, std::uint32_t, std::uint32_t flags) {
        // Every attempt must ask for a format by tag and start from PCM capture.
        EXPECT_EQ(flags, media::ACM_FORMATSUGGESTF_WFORMATTAG);
        EXPECT_EQ(src->wFormatTag, WAVE_FORMAT_PCM);
        tried.push_back(dst->wFormatTag);
        for (std::uint16_t tag : c.accepted)
            if (tag == dst->wFormatTag) return 0u;
        return media::ACMERR_NOTPOSSIBLE;
    };
    Load(0x55);
    audio::SuggestCompressedFormat(format, settings, calls);
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(format.Have(), c.have);
}

INSTANTIATE_TEST_SUITE_P(Orders, SoundCompressedFallbackTest,
                         ::testing::Values(FallbackCase{{0x55}, {0x55}, 1},
                                           FallbackCase{{0x11, 1}, {0x55, 2, 0x11}, 1},
                                           FallbackCase{{1}, {0x55, 2, 0x11, 1}, 1},
                                           FallbackCase{{}, {0x55, 2, 0x11, 1}, 0}),
                         [](const ::testing::TestParamInfo<FallbackCase>& info) {
                             // Case names read like "Tries3Have1" and stay unique across the four
                             // cases.
                             return "Tries" + std::to_string(info.param.tried.size()) + "Have" +
                                    std::to_string(info.param.have);
                         });

TEST_F(SoundCompressedFormatTest, FailuresToGetTheRecordAreShownAndLeaveNoFormat) {
    struct Case {
        audio::CompressionCalls calls;
        std::string text;
    };
    audio::CompressionCalls noSize = audio::SystemCompressionCalls();
    noSize.maxFormatSize = [](std::uint32_t*) { return 11u; };
    audio::CompressionCalls noMemory = audio::SystemCompressionCalls();
    // The comma expression stores 50 and then reports success, so the allocation call is reached
    // with size 50.
    noMemory.maxFormatSize = [](std::uint32_t* size) { return *size = 50, 0u; };
    noMemory.allocate = [](audio::CompressedSoundFormat&, std::uint32_t, std::size_t) { return false; };
    for (const Case& c : {Case{noSize, "Metrics failed mmresult=11!"}, Case{noMemory, "GlobalAllocPtr(50) failed!"}}) {
        // A recorder per case keeps the first case's box out of the second's count.
        testsupport::MessageBoxRecorder recorder;
        // A fresh record ensures that nothing was allocated before the failure.
        audio::CompressedSoundFormat fresh;
        audio::SuggestCompressedFormat(fresh, settings, c.calls);
        EXPECT_EQ(fresh.Format(), nullptr);
        EXPECT_EQ(fresh.Have(), 0);
        auto shown = recorder.Boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].caption, "Note");
        EXPECT_EQ(shown[0].type, MB_ICONWARNING);
        EXPECT_EQ(shown[0].owner, 0u);
    }
}

TEST_F(SoundCompressedFormatTest, TheRecordIsAllocatedOnce) {
    audio::AllocCompressedFormat(format);
    WAVEFORMATEX* first = format.Format();
    ASSERT_NE(first, nullptr);
    first->wFormatTag = 0x11;
    // A second allocation keeps both the pointer and the contents.
    audio::AllocCompressedFormat(format);
    EXPECT_EQ(format.Format(), first);
    EXPECT_EQ(format.Format()->wFormatTag, 0x11);
}

// A commit takes the page's bytes only into a record at least that large; a copy is a copy.
TEST_F(SoundCompressedFormatTest, AssignKeepsWithinTheRecordAndCopiesAreIndependent) {
    // IMA ADPCM mono 22050 Hz: 11100 bytes per second, 512-byte blocks, 4 bits per sample, no
    // extra bytes.
    const WAVEFORMATEX ima{WAVE_FORMAT_IMA_ADPCM, 1, 22050, 11100, 512, 4, 0};
    EXPECT_FALSE(format.Assign(&ima, sizeof ima, 1)) << "nothing allocated yet";
    audio::AllocCompressedFormat(format);
    const std::uint32_t size = format.Size();
    EXPECT_FALSE(format.Assign(&ima, size + 1, 1)) << "larger than the record";
    // Assign sets Size to the bytes given (here sizeof ima) and Have to its third argument.
    ASSERT_TRUE(format.Assign(&ima, sizeof ima, 0));
    EXPECT_EQ(format.Size(), sizeof ima);
    EXPECT_EQ(format.Have(), 0);
    // The copy must own its own record: it has a different pointer and is unaffected by later
    // writes to the original.
    const audio::CompressedSoundFormat copy = format;
    format.Format()->wFormatTag = WAVE_FORMAT_PCM;
    EXPECT_EQ(copy.Format()->wFormatTag, WAVE_FORMAT_IMA_ADPCM);
    EXPECT_NE(copy.Format(), format.Format());
}

}  // namespace
