// The Audio page: the qualities offered, the working copy of the formats and its commit, the
// format chooser and the volume control.
#include "audio/audio_dlg.h"
#include "audio/compressed_format.h"
#include "audio/format_choose_dlg.h"
#include "audio/format_description.h"
#include "audio/volume_control.h"
#include "companions/phrasebook/phrasebook.h"
#include "fake_wave_in.h"
#include "platform/media/acm.h"
#include "platform/ui/dialog_builder.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

using namespace resources::audio_page;

namespace {

using audio::CAudioDlg;
using namespace platform;

// A capture device reporting the given capability bits; no device at all with `devices` 0.
class CapsWaveIn : public audiotest::FakeWaveIn {
public:
    // All twelve quality bits by default, which is why an unrestricted device offers twelve rows
    // in the quality list.
    std::uint32_t bits = WAVE_FORMAT_ALL12;
    std::uint32_t devices = 1;
    std::vector<SoundInput> inputs;
    // Returns the inputs a test sets, in that order, as the page's extra Sound From rows.
    std::vector<SoundInput> waveInListInputs() override { return inputs; }
    std::vector<SoundProgram> programs;
    std::vector<SoundProgram> waveInListPrograms() override { return programs; }
    std::uint32_t waveInGetNumDevs() override { return devices; }
    // With no device it reports a bad device ID, so the page finds no quality. Otherwise it zeroes
    // the capabilities and fills in only the format bits.
    MMRESULT waveInGetDevCaps(std::uint32_t, WAVEINCAPS* caps, std::uint32_t) override {
        if (!devices) return MMSYSERR_BADDEVICEID;
        *caps = WAVEINCAPS{};
        caps->dwFormats = bits;
        return MMSYSERR_NOERROR;
    }
};

// A format record as the compression manager suggests it for 16-bit sound.
std::vector<std::uint8_t> Suggested(std::uint16_t tag, int rate, int channels) {
    // The record is sized to the largest format the compression manager can produce and
    // zero-filled, so any suggestion fits. It is compared byte for byte later.
    std::uint32_t size = 0;
    media::AcmMetricsMaxSizeFormat(&size);
    std::vector<std::uint8_t> record(size, 0);
    // The 16-bit PCM source: for example, 22050 Hz stereo gives 22050 * 2 * 2 = 88200 bytes per
    // second and a block of 4 bytes.
    const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, static_cast<std::uint16_t>(channels),
                           static_cast<std::uint32_t>(rate),
                           static_cast<std::uint32_t>(rate * channels * 2),
                           static_cast<std::uint16_t>(channels * 2), 16, 0};
    auto* dst = reinterpret_cast<WAVEFORMATEX*>(record.data());
    // Setting the destination's tag together with ACM_FORMATSUGGESTF_WFORMATTAG asks for a
    // suggestion in that format, here IMA ADPCM. A non-zero result fails the test.
    dst->wFormatTag = tag;
    EXPECT_EQ(media::AcmFormatSuggest(&pcm, dst, size, media::ACM_FORMATSUGGESTF_WFORMATTAG), 0u);
    return record;
}

class AudioPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page's texts, the sound line and the message boxes are all compared with the English
        // catalogue, so the languages are loaded before any page is built.
        LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
        SelectLanguage("English");
        // The main window is built from its template so that the page has the IDC_SOUND_LINE label
        // to write the sound status into.
        BuildDialog(*resources::FindDialogTemplate(resources::IDD_MAIN), &main_);
    }
    // The page is destroyed here, while main_, the settings and the box recorder still exist.
    void TearDown() override { page_.reset(); }
    // As start-up leaves the recorder's format: loaded from the settings, then suggested.
    void StartUp(std::uint16_t loadedTag) {
        // Holds the shared format while start-up allocates it, stamps the tag loaded from the
        // settings, and lets SuggestCompressedFormat fill in the rest from settings_.
        auto format = committed_.Lock();
        audio::AllocCompressedFormat(*format);
        format->Format()->wFormatTag = loadedTag;
        audio::SuggestCompressedFormat(*format, settings_);
    }
    CAudioDlg& Make() {
        audio::AudioPageServices services;
        services.waveIn = &device_;
        // Forwards to chooser_, so each test can set what the chooser does and returns after the
        // page is built.
        services.chooser = [this](QWidget*, const WAVEFORMATEX& source, WAVEFORMATEX* format,
                                  std::uint32_t size) { return chooser_(source, format, size); };
        // The launcher's first function reports a program as installed when it is in installed_.
        // The second records the program and its arguments and returns startWorks_ as the outcome
        // of starting it.
        services.launcher = {[this](const std::string& p) { return installed_.count(p) > 0; },
                             [this](const std::string& p, const std::vector<std::string>& a) {
                                 started_.push_back(p);
                                 startedArgs_ = a;
                                 return startWorks_;
                             }};
        page_ = std::make_unique<CAudioDlg>(settings_, committed_, &main_, services);
        return *page_;
    }
    QComboBox* Qualities() { return qobject_cast<QComboBox*>(page_->Control(IDC_QUALITY_LIST)); }
    QString Edit(int id) { return qobject_cast<QLineEdit*>(page_->Control(id))->text(); }
    QString SoundLine() {
        return qobject_cast<QLabel*>(GetDlgItem(&main_, resources::main_window::IDC_SOUND_LINE))->text();
    }
    // Returns the committed record's bytes, or an empty vector when there is no format, so that
    // tests can compare formats byte for byte.
    std::vector<std::uint8_t> Committed() {
        const audio::CompressedSoundFormat format = committed_.Copy();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(format.Format());
        return bytes ? std::vector<std::uint8_t>(bytes, bytes + format.Size()) : std::vector<std::uint8_t>();
    }
    // Changes the row and then calls the page's handler directly, as a user's choice would reach
    // it.
    void Select(int position) {
        Qualities()->setCurrentIndex(position);
        page_->OnQualityChanged();
    }

    settings::RecordSettings settings_;
    audio::SharedCompressedFormat committed_;
    QWidget main_;
    CapsWaveIn device_;
    // Set by each test before OnChooseFormat. Its result code decides whether the page commits the
    // chosen format.
    std::function<media::MMRESULT(const WAVEFORMATEX&, WAVEFORMATEX*, std::uint32_t)> chooser_;
    std::set<std::string> installed_;
    std::vector<std::string> started_;
    std::vector<std::string> startedArgs_;
    // What the launcher reports for a start; false simulates a program that fails to start.
    bool startWorks_ = true;
    testsupport::MessageBoxRecorder boxes_;
    std::unique_ptr<CAudioDlg> page_;
};

TEST_F(AudioPageTest, AStoredQualityTheDeviceLacksGivesWayToTheFirstOfferedAndIsCommitted) {
    // The device offers only the four 44.1 kHz qualities, so the stored 22.05 kHz quality, bit 64,
    // is not among them.
    device_.bits = WAVE_FORMAT_4M08 | WAVE_FORMAT_4S08 | WAVE_FORMAT_4M16 | WAVE_FORMAT_4S16;
    settings_.WaveInSelected = 64;
    StartUp(WAVE_FORMAT_ADPCM);
    Make();
    ASSERT_EQ(Qualities()->count(), 4);
    const char* rows[] = {"44.1 kHz, mono, 8-bit", "44.1 kHz, mono, 16-bit",
                          "44.1 kHz, stereo, 8-bit", "44.1 kHz, stereo, 16-bit"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Qualities()->itemText(i), rows[i]);
    EXPECT_EQ(Qualities()->currentIndex(), 0);
    // 256 is the 44.1 kHz, mono, 8-bit bit, the first of the four offered rows.
    EXPECT_EQ(settings_.WaveInSelected, 256);
    EXPECT_EQ(settings_.Audio_bits_per_sample, 8);
    EXPECT_EQ(settings_.Audio_num_channels, 1);
    EXPECT_EQ(settings_.Audio_samples_per_seconds, 44100);
    // The committed format is the new quality's PCM.
    const audio::CompressedSoundFormat committed = committed_.Copy();
    ASSERT_NE(committed.Format(), nullptr);
    EXPECT_EQ(committed.Format()->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(committed.Format()->nSamplesPerSec, 44100u);
    EXPECT_EQ(committed.Format()->wBitsPerSample, 8);
    // The committed format after falling back to the first offered quality.
    EXPECT_EQ(committed.Have(), 1);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(AudioPageTest, AStoredQualityTheDeviceOffersKeepsTheStartUpFormat) {
    settings_.WaveInSelected = 64;  // 22.05 kHz, mono, 16-bit: the settings' own quality
    settings_.RecordAudio = 1;
    StartUp(WAVE_FORMAT_IMA_ADPCM);
    const std::vector<std::uint8_t> before = Committed();
    Make();
    EXPECT_EQ(Qualities()->count(), 12);
    // The rows run by rate and, within each rate, mono 8-bit, mono 16-bit, stereo 8-bit and stereo
    // 16-bit. So 22.05 kHz mono 16-bit is row 5.
    EXPECT_EQ(Qualities()->currentIndex(), 5);
    // Because the stored quality is offered, building the page leaves the start-up format
    // untouched, byte for byte.
    EXPECT_EQ(Committed(), before);
    EXPECT_EQ(page_->PageCompressedFormat()->wFormatTag, WAVE_FORMAT_IMA_ADPCM);
    EXPECT_EQ(Edit(IDC_TAG_NAME), "IMA ADPCM");
    // The sound line is the catalogue's prefix, then the format's name, then the Sound From
    // choice.
    EXPECT_EQ(SoundLine(), QString(GetText("StatusInfo", "RecordAudio")) + "IMA ADPCM, Microphone");
}

TEST_F(AudioPageTest, AQualityChangeSuggestsPcmOfTheNewQualityAndCommitsIt) {
    settings_.RecordAudio = 1;
    StartUp(WAVE_FORMAT_IMA_ADPCM);
    Make();
    // Row 7 is 22.05 kHz stereo 16-bit, bit 0x080. Row 0 is 11.025 kHz mono 8-bit, bit 0x001. Row
    // 10 is 44.1 kHz stereo 8-bit, bit 0x200. Each row replaces the IMA ADPCM start-up format with
    // PCM.
    struct Case {
        int position;
        std::int32_t bit, rate, channels, bits;
    } cases[] = {{7, 0x080, 22050, 2, 16}, {0, 0x001, 11025, 1, 8}, {10, 0x200, 44100, 2, 8}};
    for (const Case& c : cases) {
        Select(c.position);
        EXPECT_EQ(settings_.WaveInSelected, c.bit);
        EXPECT_EQ(settings_.Audio_samples_per_seconds, c.rate);
        EXPECT_EQ(settings_.Audio_num_channels, c.channels);
        EXPECT_EQ(settings_.Audio_bits_per_sample, c.bits);
        const audio::CompressedSoundFormat committed = committed_.Copy();
        ASSERT_NE(committed.Format(), nullptr);
        const WAVEFORMATEX& f = *committed.Format();
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM) << c.position;
        EXPECT_EQ(f.nSamplesPerSec, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(f.nChannels, c.channels);
        EXPECT_EQ(f.wBitsPerSample, c.bits);
        EXPECT_EQ(Edit(IDC_TAG_NAME), "PCM");
        EXPECT_EQ(Edit(IDC_DETAILS).toStdString(), audio::FormatDetails(f));
        EXPECT_EQ(SoundLine(), QString(GetText("StatusInfo", "RecordAudio")) + "PCM, Microphone");
    }
}

TEST_F(AudioPageTest, OnlyASuccessfulChoiceOfTheChooserIsCommitted) {
    settings_.RecordAudio = 1;
    StartUp(WAVE_FORMAT_ADPCM);
    Make();
    // This commits the PCM of row 7 before the chooser is tried, so every case starts from that
    // format.
    Select(7);  // 22.05 kHz stereo 16-bit, PCM
    const std::vector<std::uint8_t> ima = Suggested(WAVE_FORMAT_IMA_ADPCM, 22050, 2);
    struct Case {
        media::MMRESULT result;
        bool committed;
        const char* box;  // null: none
    } cases[] = {
        {media::ACMERR_CANCELED, false, nullptr},
        {media::ACMERR_NOTPOSSIBLE, false, "FormatChoose() failed with error = 512!"},
        {media::MMSYSERR_NOERROR, true, nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> before = Committed();
        const settings::RecordSettings was = settings_;
        const std::size_t boxesBefore = boxes_.Boxes().size();
        // Captures the current case by reference, so each pass of the loop returns that case's
        // result.
        chooser_ = [&](const WAVEFORMATEX& source, WAVEFORMATEX* format, std::uint32_t size) {
            // The chooser lists what the page's PCM quality converts to, from the working format.
            EXPECT_EQ(source.wFormatTag, WAVE_FORMAT_PCM);
            EXPECT_EQ(source.nSamplesPerSec, 22050u);
            EXPECT_EQ(source.nChannels, 2);
            // The record the page hands over still holds its working PCM format, which the chooser
            // starts from.
            EXPECT_EQ(format->wFormatTag, WAVE_FORMAT_PCM);
            EXPECT_GE(size, ima.size());
            // Fills the record only on success, so the failing cases also show that the page
            // ignores the record when the result is an error.
            if (c.result == media::MMSYSERR_NOERROR) std::memcpy(format, ima.data(), ima.size());
            return c.result;
        };
        page_->OnChooseFormat();
        if (c.committed) {
            EXPECT_EQ(Committed(), ima);
            EXPECT_EQ(Edit(IDC_TAG_NAME), "IMA ADPCM");
            // Choosing a compression leaves the quality row and its bit unchanged.
            EXPECT_EQ(settings_.WaveInSelected, 0x080);
        } else {
            EXPECT_EQ(Committed(), before) << c.result;
            EXPECT_EQ(settings_.WaveInSelected, was.WaveInSelected);
            EXPECT_EQ(Edit(IDC_TAG_NAME), "PCM") << c.result;
        }
        const auto boxes = boxes_.Boxes();
        if (c.box) {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text, c.box);
            EXPECT_EQ(boxes.back().caption, "Note");
            // The box is owned by the page's window.
            EXPECT_EQ(boxes.back().owner, page_->Handle());
        } else {
            EXPECT_EQ(boxes.size(), boxesBefore) << c.result;
        }
    }
}

TEST_F(AudioPageTest, RecordAudioClearedDisablesTheControlsKeepingTheirContents) {
    settings_.RecordAudio = 1;
    StartUp(WAVE_FORMAT_ADPCM);
    Make();
    const int controls[] = {IDC_CHOOSE_FORMAT, IDC_VOLUME_CONTROL,
                            IDC_QUALITY_LIST, IDC_TAG_NAME, IDC_DETAILS};
    for (int id : controls) EXPECT_TRUE(page_->Control(id)->isEnabled()) << id;
    const QString tag = Edit(IDC_TAG_NAME), details = Edit(IDC_DETAILS);
    // With the default settings the quality is offered, so the start-up Microsoft ADPCM format
    // stays and is named here.
    EXPECT_EQ(tag, "Microsoft ADPCM");
    std::vector<bool> told;  // what the page tells the main window (which keeps the device ready)
    // Records each value the page sends when Record Audio changes, in order.
    QObject::connect(&*page_, &CAudioDlg::RecordAudioChanged, [&](bool on) { told.push_back(on); });

    qobject_cast<QAbstractButton*>(page_->Control(IDC_RECORD_AUDIO))->click();
    EXPECT_EQ(settings_.RecordAudio, 0);
    for (int id : controls) EXPECT_FALSE(page_->Control(id)->isEnabled()) << id;
    EXPECT_EQ(SoundLine(), GetText("StatusInfo", "NotRecordAudio"));
    EXPECT_EQ(Edit(IDC_TAG_NAME), tag);
    EXPECT_EQ(Edit(IDC_DETAILS), details);
    // Greying keeps the quality row, the tag name and the details as they were, so turning sound
    // back on shows the same format.
    EXPECT_EQ(Qualities()->currentIndex(), 5);

    qobject_cast<QAbstractButton*>(page_->Control(IDC_RECORD_AUDIO))->click();
    EXPECT_EQ(settings_.RecordAudio, 1);
    EXPECT_EQ(SoundLine(), QString(GetText("StatusInfo", "RecordAudio")) + "Microsoft ADPCM, Microphone");
    // One signal per click: off, then on.
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

TEST_F(AudioPageTest, SoundOnWithoutAnyQualityShowsNoneAvailableAndNoChooser) {
    // With no device the capabilities call fails, so no quality is offered at all.
    device_.devices = 0;
    settings_.RecordAudio = 1;
    StartUp(WAVE_FORMAT_ADPCM);
    const std::vector<std::uint8_t> before = Committed();
    Make();
    ASSERT_EQ(Qualities()->count(), 1);
    // The list then holds only the placeholder row, which also fills the tag name.
    EXPECT_EQ(Qualities()->currentText(), "None Available");
    EXPECT_EQ(Edit(IDC_TAG_NAME), "None Available");
    EXPECT_FALSE(page_->Control(IDC_CHOOSE_FORMAT)->isEnabled());
    EXPECT_EQ(Committed(), before);
    // A change on the placeholder row commits nothing and keeps the stored quality, 64.
    page_->OnQualityChanged();  // nothing to commit
    EXPECT_EQ(settings_.WaveInSelected, 64);
}

TEST_F(AudioPageTest, VolumeControlOpensTheMixerOrSettingsOrSaysWhy) {
    struct Case {
        std::uint32_t devices;
        std::set<std::string> installed;
        bool startWorks;
        const char* program;  // null: nothing started
        std::vector<std::string> args;
        const char* boxKey;   // null: no box
    } cases[] = {
        {1, {"pavucontrol", "gnome-control-center"}, true, "pavucontrol", {"--tab=4"}, nullptr},
        {1, {"gnome-control-center"}, true, "gnome-control-center", {"sound"}, nullptr},
        {1, {}, true, nullptr, {}, "OpenVolumeError"},
        {1, {"pavucontrol"}, false, "pavucontrol", {"--tab=4"}, "OpenVolumeError"},
        {0, {"pavucontrol"}, true, nullptr, {}, "NoAudioDevice"},
    };
    // One page serves all the cases; each case only changes the fake device and the launcher state
    // before the call.
    Make();
    for (const Case& c : cases) {
        device_.devices = c.devices;
        installed_ = c.installed;
        startWorks_ = c.startWorks;
        // Cleared per case, so the size check below counts only this call's starts.
        started_.clear();
        const std::size_t boxesBefore = boxes_.Boxes().size();
        page_->OnVolumeControl();
        if (c.program) {
            ASSERT_EQ(started_.size(), 1u);
            EXPECT_EQ(started_[0], c.program);
            EXPECT_EQ(startedArgs_, c.args);
        } else {
            EXPECT_TRUE(started_.empty());
        }
        const auto boxes = boxes_.Boxes();
        if (c.boxKey) {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text, GetText("MsgBox", c.boxKey));
            EXPECT_EQ(boxes.back().caption, "Note");
        } else {
            EXPECT_EQ(boxes.size(), boxesBefore);
        }
    }
}

TEST(AudioFormatDescription, DetailsNameRateBitsChannelsAndBytesPerSecond) {
    struct Case {
        WAVEFORMATEX format;
        const char* text;
    } cases[] = {
        {{0x11, 1, 22050, 11155, 512, 4, 2}, "22050 Hz, 4 Bit, Mono      11155 Bytes/sec"},
        {{1, 2, 44100, 176400, 4, 16, 0}, "44100 Hz, 16 Bit, Stereo      176400 Bytes/sec"},
        {{0x55, 2, 44100, 16000, 1, 0, 12}, "44100 Hz, Stereo      16000 Bytes/sec"},
    };
    for (const Case& c : cases) EXPECT_EQ(audio::FormatDetails(c.format), c.text);
    std::string tag, details = "kept";
    const WAVEFORMATEX unknown{0x1234, 1, 8000, 8000, 1, 8, 0};
    // An unknown tag is not described: the call returns false and leaves details as it found them.
    EXPECT_FALSE(audio::DescribeFormat(unknown, tag, details));
    EXPECT_EQ(details, "kept");
}

TEST(AudioFormatChooser, ListsWhatTheSourceConvertsToAndStartsAtTheCurrentFormat) {
    LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
    SelectLanguage("English");
    const WAVEFORMATEX source{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    const std::vector<std::uint8_t> ima = Suggested(WAVE_FORMAT_IMA_ADPCM, 22050, 2);
    std::uint32_t size = 0;
    media::AcmMetricsMaxSizeFormat(&size);
    // The chooser starts at the current format, the IMA ADPCM suggestion, within a record of the
    // largest size.
    audio::CFormatChooseDlg dialog(source, *reinterpret_cast<const WAVEFORMATEX*>(ima.data()), size,
                                   "Audio Compression Format");
    EXPECT_EQ(dialog.windowTitle(), "Audio Compression Format");
    EXPECT_EQ(dialog.TagList()->currentText(), "IMA ADPCM");
    const media::AcmFormatChoice* start = dialog.Selected();
    ASSERT_NE(start, nullptr);
    // The start choice may be shorter than the largest-size record, so only that many leading
    // bytes of the suggestion are compared.
    EXPECT_EQ(start->format, std::vector<std::uint8_t>(ima.begin(), ima.begin() + start->format.size()));
    // Every tag offers at least one attribute row, and every row keeps the source's 22050 Hz and
    // can be encoded from it.
    for (int i = 0; i < dialog.TagList()->count(); ++i) {
        dialog.TagList()->setCurrentIndex(i);
        ASSERT_GT(dialog.AttributeList()->count(), 0);
        for (int row = 0; row < dialog.AttributeList()->count(); ++row) {
            dialog.AttributeList()->setCurrentIndex(row);
            const WAVEFORMATEX& f = dialog.Selected()->Wave();
            EXPECT_EQ(f.nSamplesPerSec, 22050u);
            EXPECT_TRUE(media::AcmCanEncode(&f, static_cast<std::uint32_t>(dialog.Selected()->format.size())));
        }
    }
    // A source the compression manager cannot serve offers nothing, and the chooser says so.
    WAVEFORMATEX odd = source;
    // 96000 Hz is a rate with nothing to offer. FormatChoose reports ACMERR_NOTPOSSIBLE and leaves
    // the record as it was.
    odd.nSamplesPerSec = 96000;
    std::vector<std::uint8_t> record(ima);
    EXPECT_EQ(audio::FormatChoose(nullptr, "t", odd, reinterpret_cast<WAVEFORMATEX*>(record.data()), size),
              media::ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(record, ima);
}

}  // namespace

namespace {

TEST_F(AudioPageTest, SoundFromListsTheThreeChoicesAndEveryInputAndKeepsTheChoice) {
    // Each input is a name and a description. The list shows the description, and the setting
    // stores the name.
    device_.inputs = {{"alsa_input.usb-Mic", "USB Microphone"}, {"sine_input", "Sine source"}};
    settings_.RecordAudio = 1;
    StartUp(WAVE_FORMAT_PCM);
    Make();
    auto* list = qobject_cast<QComboBox*>(page_->Control(IDC_SOUND_FROM));
    ASSERT_NE(list, nullptr);
    const char* rows[] = {"Microphone", "Computer sound", "Microphone and computer sound", "USB Microphone",
                          "Sine source"};
    ASSERT_EQ(list->count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list->itemText(i), rows[i]);
    EXPECT_EQ(list->currentIndex(), 0);  // a configuration without the keys: the default input
    // Only the microphone's level box is usable for the default input.
    EXPECT_TRUE(page_->Control(IDC_MICROPHONE_LEVEL)->isEnabled());
    EXPECT_FALSE(page_->Control(IDC_COMPUTER_LEVEL)->isEnabled());

    struct Case {
        int row;
        std::int32_t code;
        const char* input;
        bool microphone, computer;
    };
    // Row 1 is computer sound only, row 2 both, and row 3 the first extra input, stored by its
    // name. Only computer sound greys the microphone level; both sources enable both levels.
    const Case cases[] = {{1, settings::kSoundFromComputer, "", false, true},
                          {2, settings::kSoundFromBoth, "", true, true},
                          {3, settings::kSoundFromInput, "alsa_input.usb-Mic", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        list->setCurrentIndex(c.row);
        page_->OnSoundFromChanged();
        EXPECT_EQ(settings_.SoundFrom, c.code);
        EXPECT_EQ(settings_.SoundInput, c.input);
        EXPECT_EQ(page_->Control(IDC_MICROPHONE_LEVEL)->isEnabled(), c.microphone);
        EXPECT_EQ(page_->Control(IDC_COMPUTER_LEVEL)->isEnabled(), c.computer);
        // The sound line ends with the chosen row's text.
        EXPECT_TRUE(SoundLine().endsWith(QString(", ") + rows[c.row])) << SoundLine().toStdString();
    }

    // Levels are kept to 0-200 %.
    qobject_cast<QLineEdit*>(page_->Control(IDC_MICROPHONE_LEVEL))->setText("150");
    // 900 is above the 200 % limit, so 200 is stored.
    qobject_cast<QLineEdit*>(page_->Control(IDC_COMPUTER_LEVEL))->setText("900");
    EXPECT_EQ(settings_.MicrophoneLevel, 150);
    EXPECT_EQ(settings_.ComputerSoundLevel, 200);
}

// "Also keep each source on a track of its own" can be changed only while the sound comes from two
// sources and is recorded; its state is the setting, kept while the box is greyed.
TEST_F(AudioPageTest, SeparateTracksCanBeChosenOnlyWithTwoSources) {
    // One program is playing, so rows 3 and 4 are that program alone and with the microphone.
    device_.programs = {{{"Quartz tone", "paplay"}, ""}};
    settings_.RecordAudio = 1;
    settings_.SeparateTracks = 1;
    StartUp(WAVE_FORMAT_PCM);
    Make();
    auto* list = qobject_cast<QComboBox*>(page_->Control(IDC_SOUND_FROM));
    auto* box = qobject_cast<QAbstractButton*>(page_->Control(IDC_SEPARATE_TRACKS));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled()) << "the microphone alone";
    // Only rows that mix two sources, both and the program with the microphone, enable the box. A
    // single source greys it but keeps its checked state.
    struct Case {
        int row;
        bool enabled;
    } cases[] = {{1, false}, {2, true}, {3, false}, {4, true}};  // computer, both, program, program + mic
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        list->setCurrentIndex(c.row);
        page_->OnSoundFromChanged();
        EXPECT_EQ(box->isEnabled(), c.enabled);
    }
    box->click();
    EXPECT_EQ(settings_.SeparateTracks, 0);
    box->click();
    EXPECT_EQ(settings_.SeparateTracks, 1);
    // Turning sound recording off greys the box again but leaves SeparateTracks at 1.
    qobject_cast<QAbstractButton*>(page_->Control(IDC_RECORD_AUDIO))->click();
    EXPECT_FALSE(box->isEnabled()) << "no sound recorded";
    EXPECT_EQ(settings_.SeparateTracks, 1);
}

// Programs playing are offered alone and with the microphone; the choice keeps the program's
// name and binary, and stays in the list, said to be waited for, while the program plays nothing.
TEST_F(AudioPageTest, ProgramsPlayingAreOfferedAndTheChosenOneStaysWhenItFallsSilent) {
    device_.programs = {{{"Quartz tone", "paplay"}, "audio-x-generic"}, {{"Jade tone", "paplay"}, ""}};
    settings_.RecordAudio = 1;
    StartUp(WAVE_FORMAT_PCM);
    Make();
    auto* list = qobject_cast<QComboBox*>(page_->Control(IDC_SOUND_FROM));
    // The three fixed choices plus two rows per playing program make 7.
    ASSERT_EQ(list->count(), 7);
    const char* rows[] = {"Quartz tone", "Quartz tone with the microphone", "Jade tone",
                          "Jade tone with the microphone"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->itemText(3 + i), rows[i]);

    // Row 4 is Quartz tone with the microphone; row 5 is Jade tone alone. Both store the program's
    // name and its binary.
    struct Case {
        int row;
        std::int32_t code;
        const char* program;
        bool microphone;
    } cases[] = {{4, settings::kSoundFromProgramAndMicrophone, "Quartz tone", true},
                 {5, settings::kSoundFromProgram, "Jade tone", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        list->setCurrentIndex(c.row);
        page_->OnSoundFromChanged();
        EXPECT_EQ(settings_.SoundFrom, c.code);
        EXPECT_EQ(settings_.SoundProgram, c.program);
        EXPECT_EQ(settings_.SoundProgramBinary, "paplay");
        EXPECT_EQ(page_->Control(IDC_MICROPHONE_LEVEL)->isEnabled(), c.microphone);
        // For a program the computer-sound level box stays usable, since it sets the program's
        // level.
        EXPECT_TRUE(page_->Control(IDC_COMPUTER_LEVEL)->isEnabled()) << "the program's level";
        EXPECT_TRUE(SoundLine().endsWith(QString(", ") + rows[c.row - 3])) << SoundLine().toStdString();
    }

    // Jade falls silent and another program starts: Jade keeps its rows and stays chosen.
    device_.programs = {{{"Quartz tone", "paplay"}, ""}, {{"Opal tone", "pw-play"}, ""}};
    // Quartz plays again, Opal is new and Jade is silent: 3 + 2 + 2 + 2 = 9 rows. The playing
    // programs come first, so Opal's rows are 5 and 6 and the silent, chosen Jade follows them.
    page_->RefreshPrograms();
    ASSERT_EQ(list->count(), 9);
    EXPECT_EQ(list->itemText(5), "Opal tone");
    EXPECT_EQ(list->currentText(), "Jade tone");
    EXPECT_EQ(settings_.SoundProgram, "Jade tone");
    // The sound line marks the silent chosen program as waited for.
    EXPECT_TRUE(SoundLine().endsWith(QString("Jade tone ") + GetText("StatusInfo", "WaitsForProgram")))
        << SoundLine().toStdString();

    // It plays again: the line no longer waits.
    device_.programs.push_back({{"Jade tone", "paplay"}, ""});
    // With Jade playing again the line ends with its name, and the wait mark goes.
    page_->RefreshPrograms();
    EXPECT_EQ(list->currentText(), "Jade tone");
    EXPECT_TRUE(SoundLine().endsWith(", Jade tone")) << SoundLine().toStdString();
}

// Config.ini names a program that is not running when the page opens.
TEST_F(AudioPageTest, ASavedProgramThatIsNotRunningIsKeptAndWaitedFor) {
    settings_.RecordAudio = 1;
    settings_.SoundFrom = settings::kSoundFromProgramAndMicrophone;
    settings_.SoundProgram = "Quartz tone";
    settings_.SoundProgramBinary = "paplay";
    // The running program matches by name but not by binary, so it gets its own rows and the saved
    // one is added after them as a waiting entry.
    device_.programs = {{{"Quartz tone", "mpv"}, ""}};  // the same name from another binary is not it
    StartUp(WAVE_FORMAT_PCM);
    Make();
    auto* list = qobject_cast<QComboBox*>(page_->Control(IDC_SOUND_FROM));
    ASSERT_EQ(list->count(), 7);
    // 3 fixed rows, then 2 for the running program and 2 for the saved one. The saved program with
    // the microphone is row 6.
    EXPECT_EQ(list->currentIndex(), 6);
    EXPECT_EQ(list->currentText(), "Quartz tone with the microphone");
    EXPECT_NE(SoundLine().indexOf(GetText("StatusInfo", "WaitsForProgram")), -1) << SoundLine().toStdString();
    // The settings alone give the sources the device records: the program's kind, its name and its
    // binary.
    const platform::SoundSources sources = audio::SoundSourcesOf(settings_);
    EXPECT_EQ(sources.kind, platform::SoundSources::Kind::ProgramAndMicrophone);
    EXPECT_EQ(sources.program.name, "Quartz tone");
    EXPECT_EQ(sources.program.binary, "paplay");
}

TEST_F(AudioPageTest, AChosenInputThatIsGoneStaysChosenByItsNameAndLevelsOutOfRangeAreKept) {
    settings_.RecordAudio = 1;
    settings_.SoundFrom = settings::kSoundFromInput;
    settings_.SoundInput = "alsa_input.unplugged";
    settings_.MicrophoneLevel = -5;
    settings_.ComputerSoundLevel = 1000;
    StartUp(WAVE_FORMAT_PCM);
    Make();
    auto* list = qobject_cast<QComboBox*>(page_->Control(IDC_SOUND_FROM));
    // The gone input keeps a row of its own after the three fixed ones, labelled with its stored
    // name since no description is known.
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentIndex(), 3);
    EXPECT_EQ(list->currentText(), "alsa_input.unplugged");
    // Out-of-range levels are clamped when the page opens: -5 becomes 0 and 1000 becomes 200. The
    // clamped values are shown and written back to the settings.
    EXPECT_EQ(Edit(IDC_MICROPHONE_LEVEL), "0");
    EXPECT_EQ(Edit(IDC_COMPUTER_LEVEL), "200");
    EXPECT_EQ(settings_.MicrophoneLevel, 0);
    EXPECT_EQ(settings_.ComputerSoundLevel, 200);
}

}  // namespace

namespace {

// Config.ini as found, hand-edited or not, as the wave-in device takes it.
TEST(SoundSourcesOf, UnknownChoicesAreTheDefaultInputAndLevelsStayWithinRange) {
    using Kind = platform::SoundSources::Kind;
    // Unknown codes such as 7 or -1, and an input choice with no name, fall back to the default
    // input. An input name is passed on only with the input kind, so "x" is dropped for both.
    // Levels are clamped into 0-200.
    struct Case {
        std::int32_t soundFrom;
        const char* input;
        std::int32_t microphone, computer;
        Kind kind;
        const char* expectedInput;
        int expectedMicrophone, expectedComputer;
    } cases[] = {
        {settings::kSoundFromMicrophone, "", 100, 100, Kind::DefaultInput, "", 100, 100},
        {settings::kSoundFromComputer, "", 50, 150, Kind::ComputerSound, "", 50, 150},
        {settings::kSoundFromBoth, "x", -20, 900, Kind::Both, "", 0, 200},
        {settings::kSoundFromInput, "alsa_input.usb", 100, 100, Kind::Input, "alsa_input.usb", 100, 100},
        {settings::kSoundFromInput, "", 100, 100, Kind::DefaultInput, "", 100, 100},  // no name
        {7, "", 100, 100, Kind::DefaultInput, "", 100, 100},
        {-1, "", 100, 100, Kind::DefaultInput, "", 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.soundFrom << " " << c.input);
        settings::RecordSettings s;
        s.SoundFrom = c.soundFrom;
        s.SoundInput = c.input;
        s.MicrophoneLevel = c.microphone;
        s.ComputerSoundLevel = c.computer;
        const platform::SoundSources sources = audio::SoundSourcesOf(s);
        EXPECT_EQ(sources.kind, c.kind);
        EXPECT_EQ(sources.input, c.expectedInput);
        EXPECT_EQ(sources.microphoneLevel, c.expectedMicrophone);
        EXPECT_EQ(sources.computerLevel, c.expectedComputer);
        // With no extra inputs the name is the input's own name for an input choice, and otherwise
        // one of the three fixed texts for the kind.
        const auto choices = audio::SoundFromChoices({});
        EXPECT_EQ(audio::SoundFromName(s, choices), c.kind == Kind::Input ? std::string(c.input)
                                                   : c.kind == Kind::ComputerSound ? "Computer sound"
                                                   : c.kind == Kind::Both          ? "Microphone and computer sound"
                                                                                   : "Microphone");
    }
}

}  // namespace
