/*
 * Implements the Audio page: the constructor fills each empty service with the system's, builds
 * the "Sound from" list, runs the dialog set-up, starts the half-second program look-up and only
 * then connects the handlers. The page keeps a working copy (rate, channels, bits and a
 * compressed-format buffer with its have flag). The quality list and format chooser change that
 * copy, and ApplyAudioPage commits it into the settings and the shared committed format.
 * ShowCompressedFormat shows the copy in the page's boxes and the main window's sound line.
 * PageAllocFormat must create the buffer before any suggestion or copy is written into it.
 */
#include "audio/audio_dlg.h"

#include "audio/format_choose_dlg.h"
#include "audio/format_description.h"
#include "audio/sound_formats.h"
#include "audio/sound_qualities.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/message_box.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/up_down_ctrl.h"
#include "resources/resource_ids.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QIcon>
#include <QTimer>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace audio {

using namespace resources::audio_page;

namespace {

// Shown in the tag box, and as the only quality row, when no usable format or quality exists.
constexpr const char* kNoneAvailable = "None Available";
constexpr const char* kChooserTitle = "Audio Compression Format";
constexpr int kRefreshMs = 500;  // a program that starts playing is listed within a second
// Switched with Record Audio by EnableAudioControls; the level boxes and the separate-tracks box
// are switched by EnableLevels instead.
constexpr int kAudioControls[] = {IDC_CHOOSE_FORMAT, IDC_VOLUME_CONTROL, IDC_QUALITY_LIST,
                                  IDC_TAG_NAME,      IDC_DETAILS,        IDC_SOUND_FROM};
// Ties a level's edit box, up-down buttons and label to the settings member holding that level,
// through a pointer to member, so one loop serves both levels.
struct LevelBox {
    int edit, spin, label;
    std::int32_t settings::RecordSettings::*level;
};
// EnableLevels tells the two rows apart by comparing `level` with the MicrophoneLevel member
// pointer.
constexpr LevelBox kLevelBoxes[] = {
    {IDC_MICROPHONE_LEVEL, IDC_MICROPHONE_SPIN, IDC_MICROPHONE_LABEL, &settings::RecordSettings::MicrophoneLevel},
    {IDC_COMPUTER_LEVEL, IDC_COMPUTER_SPIN, IDC_COMPUTER_LABEL, &settings::RecordSettings::ComputerSoundLevel},
};

// A control and the key of its text in the phrasebook's "Audio" section.
struct Caption {
    int id;
    const char* key;
};
// All three group boxes take the one group text.
constexpr Caption kCaptions[] = {{IDC_GROUP_AUDIO, "GroupAudio"},       {IDC_GROUP_QUALITY, "GroupAudio"},
                                 {IDC_GROUP_COMPRESSED, "GroupAudio"},       {IDC_RECORD_AUDIO, "CheckRecordAudio"},
                                 {IDC_VOLUME_CONTROL, "BtnVolumeControl"}, {IDC_CHOOSE_FORMAT, "BtnChooseFormat"}};

// Replaces only the calls the caller left empty, so a test can supply some calls and take the
// system's for the rest.
void Fill(CompressionCalls& calls) {
    const CompressionCalls system = SystemCompressionCalls();
    if (!calls.maxFormatSize) calls.maxFormatSize = system.maxFormatSize;
    if (!calls.allocate) calls.allocate = system.allocate;
    if (!calls.suggest) calls.suggest = system.suggest;
}

}  // namespace

// The services are completed before InitSoundFrom and OnInitDialog run, because both call the
// wave-in and compression services.
CAudioDlg::CAudioDlg(settings::RecordSettings& settings, SharedCompressedFormat& committed,
                     QWidget* mainWindow, Services services, QWidget* parent)
    : skin::CChildPage(resources::IDD_AUDIO_PAGE, parent),
      settings_(settings),
      committed_(committed),
      mainWindow_(mainWindow),
      services_(std::move(services)) {
    if (!services_.waveIn) services_.waveIn = &platform::SystemWaveIn();
    Fill(services_.compression);
    if (!services_.chooser) {
        services_.chooser = [](QWidget* owner, const platform::WAVEFORMATEX& source,
                               platform::WAVEFORMATEX* format, std::uint32_t size) {
            return FormatChoose(owner, kChooserTitle, source, format, size);
        };
    }
    if (!services_.launcher.exists) services_.launcher = SystemLauncher();
    // Either list may stay null if its control is not a combo box; the code below checks before
    // each use.
    qualities_ = qobject_cast<QComboBox*>(Control(IDC_QUALITY_LIST));
    soundFrom_ = qobject_cast<QComboBox*>(Control(IDC_SOUND_FROM));

    // Runs before OnInitDialog because ShowCompressedFormat, reached from there, names the source
    // from choices_ and reads programPlaying_.
    InitSoundFrom();
    OnInitDialog();
    // Parented to the page, so the timer is deleted with it.
    refresh_ = new QTimer(this);
    connect(refresh_, &QTimer::timeout, this, [this] {
        // The chosen program's absence is told in the sound line even while another page shows.
        if (isVisible() || ChoosesProgram(settings_)) RefreshPrograms();
    });
    refresh_->start(kRefreshMs);
    // Connected after initialisation: only the user's changes run the handlers.
    if (auto* box = qobject_cast<QAbstractButton*>(Control(IDC_RECORD_AUDIO)))
        connect(box, &QAbstractButton::clicked, this, &CAudioDlg::OnRecordAudio);
    if (qualities_) connect(qualities_, &QComboBox::activated, this, &CAudioDlg::OnQualityChanged);
    if (auto* b = qobject_cast<QAbstractButton*>(Control(IDC_CHOOSE_FORMAT)))
        connect(b, &QAbstractButton::clicked, this, &CAudioDlg::OnChooseFormat);
    if (auto* b = qobject_cast<QAbstractButton*>(Control(IDC_VOLUME_CONTROL)))
        connect(b, &QAbstractButton::clicked, this, &CAudioDlg::OnVolumeControl);
    if (soundFrom_) connect(soundFrom_, &QComboBox::activated, this, &CAudioDlg::OnSoundFromChanged);
    for (const LevelBox& box : kLevelBoxes)
        if (auto* edit = qobject_cast<QLineEdit*>(Control(box.edit)))
            connect(edit, &QLineEdit::textChanged, this, [this, id = box.edit] { OnLevelEdited(id); });
    if (auto* box = qobject_cast<QAbstractButton*>(Control(IDC_SEPARATE_TRACKS)))
        connect(box, &QAbstractButton::clicked, this, &CAudioDlg::OnSeparateTracks);
}

// A chosen program that plays nothing now keeps its rows, as does a chosen input that is gone
// (named by its server name).
std::vector<SoundFromChoice> CAudioDlg::WithChosenProgram(std::vector<SoundFromChoice> choices) const {
    // When the stored choice already has a row, nothing is added. Otherwise the stored program
    // gets rows, or an input row is added whose text and input are both the stored server name.
    if (FindSoundFrom(choices, settings_) >= 0) return choices;
    if (ChoosesProgram(settings_))
        AddProgramChoices(choices, {{settings_.SoundProgram, settings_.SoundProgramBinary}, {}});
    else
        choices.push_back({settings::kSoundFromInput, settings_.SoundInput, settings_.SoundInput});
    return choices;
}

void CAudioDlg::FillSoundFrom(std::vector<SoundFromChoice> choices) {
    choices_ = std::move(choices);
    if (!soundFrom_) return;
    // The list is cleared and refilled with its signals blocked, so the rebuild reports no change
    // of row. Rows stay index-aligned with choices_, and a FindSoundFrom result of -1 leaves no
    // row selected.
    const QSignalBlocker quiet(soundFrom_);
    soundFrom_->clear();
    for (const SoundFromChoice& choice : choices_)
        soundFrom_->addItem(choice.icon.empty() ? QIcon() : QIcon::fromTheme(QString::fromStdString(choice.icon)),
                            QString::fromStdString(choice.text));
    soundFrom_->setCurrentIndex(FindSoundFrom(choices_, settings_));
}

bool CAudioDlg::Playing(const std::vector<platform::SoundProgram>& programs) const {
    const platform::ProgramIdentity chosen{settings_.SoundProgram, settings_.SoundProgramBinary};
    // A program counts as playing when BelongsTo matches the stored name and binary against any
    // listed identity.
    return std::any_of(programs.begin(), programs.end(),
                       [&](const platform::SoundProgram& p) { return platform::BelongsTo(chosen, p.identity); });
}

void CAudioDlg::RefreshPrograms() {
    // The list is not renewed under the user's hands.
    if (soundFrom_ && soundFrom_->view() && soundFrom_->view()->isVisible()) return;
    // Only the programs are listed again; the inputs are the ones InitSoundFrom listed once.
    const std::vector<platform::SoundProgram> programs = services_.waveIn->waveInListPrograms();
    const bool playing = Playing(programs);
    std::vector<SoundFromChoice> fresh = WithChosenProgram(SoundFromChoices(inputs_, programs));
    // The list is rebuilt only when some row's code, text, icon or program binary differs, so an
    // unchanged list keeps its selection.
    const bool same = std::equal(fresh.begin(), fresh.end(), choices_.begin(), choices_.end(),
                                 [](const SoundFromChoice& a, const SoundFromChoice& b) {
                                     return a.code == b.code && a.text == b.text && a.icon == b.icon &&
                                            a.program.binary == b.program.binary;
                                 });
    if (!same) FillSoundFrom(std::move(fresh));
    // The sound line is redrawn only when the playing state flips. For example, the chosen program
    // stops: playing is false while programPlaying_ was true, so the line gains the
    // WaitsForProgram text.
    if (playing == programPlaying_) return;
    programPlaying_ = playing;
    if (ChoosesProgram(settings_)) ShowCompressedFormat();
}

void CAudioDlg::InitSoundFrom() {
    inputs_ = services_.waveIn->waveInListInputs();
    const std::vector<platform::SoundProgram> programs = services_.waveIn->waveInListPrograms();
    programPlaying_ = Playing(programs);
    FillSoundFrom(WithChosenProgram(SoundFromChoices(inputs_, programs)));
    for (const LevelBox& box : kLevelBoxes) {
        auto* edit = qobject_cast<QLineEdit*>(Control(box.edit));
        if (auto* spin = qobject_cast<platform::UpDownCtrl*>(Control(box.spin))) {
            spin->SetBuddy(edit);
            // The buttons and the stored values share the range 0 to 200; a stored 250 becomes 200
            // and is written back to the settings.
            spin->SetRange(0, 200);
        }
        settings_.*box.level = std::clamp<std::int32_t>(settings_.*box.level, 0, 200);
        if (edit) edit->setText(QString::number(settings_.*box.level));
    }
    if (auto* box = qobject_cast<QAbstractButton*>(Control(IDC_SEPARATE_TRACKS)))
        box->setChecked(settings_.SeparateTracks != 0);
}

// A level applies to the sources of the choice: the microphone's to the default or named input.
// Separate tracks need two sources.
void CAudioDlg::EnableLevels() {
    const std::int32_t from = settings_.SoundFrom;
    const bool on = settings_.RecordAudio != 0;
    // The computer sound's level is the program's when a program is chosen.
    const bool microphone = from != settings::kSoundFromComputer && from != settings::kSoundFromProgram;
    const bool computer = from == settings::kSoundFromComputer || from == settings::kSoundFromBoth ||
                          from == settings::kSoundFromProgram || from == settings::kSoundFromProgramAndMicrophone;
    for (const LevelBox& box : kLevelBoxes) {
        const bool used = on && (box.level == &settings::RecordSettings::MicrophoneLevel ? microphone : computer);
        for (int id : {box.edit, box.spin, box.label})
            if (QWidget* w = Control(id)) w->setEnabled(used);
    }
    if (QWidget* box = Control(IDC_SEPARATE_TRACKS)) box->setEnabled(on && HasTwoSources(settings_));
}

void CAudioDlg::OnSeparateTracks() {
    if (auto* box = qobject_cast<QAbstractButton*>(Control(IDC_SEPARATE_TRACKS)))
        settings_.SeparateTracks = box->isChecked() ? 1 : 0;
}

void CAudioDlg::OnSoundFromChanged() {
    // The row is checked against choices_, which FillSoundFrom keeps in step with the list's rows.
    const int row = soundFrom_ ? soundFrom_->currentIndex() : -1;
    if (row < 0 || row >= static_cast<int>(choices_.size())) return;
    const SoundFromChoice& choice = choices_[static_cast<std::size_t>(row)];
    settings_.SoundFrom = choice.code;
    settings_.SoundInput = choice.input;
    // Program fields are overwritten only by a program row, and RefreshPrograms then recomputes
    // programPlaying_ for the new program. An input or microphone row leaves the stored program in
    // place.
    if (!choice.program.Empty()) {
        settings_.SoundProgram = choice.program.name;
        settings_.SoundProgramBinary = choice.program.binary;
        RefreshPrograms();
    }
    EnableLevels();
    ShowCompressedFormat();
}

void CAudioDlg::OnLevelEdited(int id) {
    for (const LevelBox& box : kLevelBoxes) {
        if (box.edit != id) continue;
        auto* edit = qobject_cast<QLineEdit*>(Control(id));
        bool number = false;
        // Text that is not an integer, such as empty text, leaves the setting unchanged. A number
        // is clamped: "250" stores 200, while the box still shows 250.
        const int value = edit ? edit->text().toInt(&number) : 0;
        if (number) settings_.*box.level = std::clamp(value, 0, 200);
    }
}

CAudioDlg::~CAudioDlg() = default;

// Null until PageAllocFormat succeeds.
const platform::WAVEFORMATEX* CAudioDlg::PageCompressedFormat() const {
    return reinterpret_cast<const platform::WAVEFORMATEX*>(pageFormat_.get());
}

void CAudioDlg::OnInitDialog() {
    // Background and the Record Audio box's colour; the second list is never used.
    LoadBackground();
    ClearStaticBackgrounds();
    recordAudioBox_.SetBackgroundColor(kPageColor);
    recordAudioBox_.Attach(qobject_cast<QAbstractButton*>(Control(IDC_RECORD_AUDIO)));
    if (QWidget* unused = Control(IDC_UNUSED_LIST)) unused->hide();

    if (auto* box = qobject_cast<QAbstractButton*>(Control(IDC_RECORD_AUDIO)))
        box->setChecked(settings_.RecordAudio != 0);
    EnableAudioControls(settings_.RecordAudio != 0);

    // The page edits a copy of the sound settings until a choice is committed.
    pageChannels_ = settings_.Audio_num_channels;
    pageBits_ = settings_.Audio_bits_per_sample;
    pageRate_ = settings_.Audio_samples_per_seconds;
    // Taken once; its have flag seeds pageHave_, and its bytes seed the buffer further down.
    const CompressedSoundFormat stored = committed_.Copy();
    pageHave_ = stored.Have();

    // Fills qualityBits_ and the list row for row, with no row selected.
    QueryQualities();

    // Sound on, but nothing the device can do.
    if (settings_.RecordAudio && qualityBits_.empty()) {
        if (qualities_) {
            qualities_->addItem(QString::fromUtf8(kNoneAvailable));
            qualities_->setCurrentIndex(0);
        }
        platform::SetDlgItemText(this, IDC_TAG_NAME, kNoneAvailable);
        platform::SetDlgItemText(this, IDC_DETAILS, " ");
        if (QWidget* choose = Control(IDC_CHOOSE_FORMAT)) choose->setEnabled(false);
        // Leaves the working buffer unallocated; OnRecordAudio and OnChooseFormat suggest one
        // later.
        return;
    }

    // The stored quality's place in the list, if offered.
    int match = -1;
    // match becomes the row whose bit equals the stored WaveInSelected.
    for (std::size_t i = 0; i < qualityBits_.size(); ++i)
        if (qualityBits_[i] == static_cast<std::uint32_t>(settings_.WaveInSelected))
            match = static_cast<int>(i);

    // The stored quality is not offered: the first one is taken and committed.
    if (!qualityBits_.empty() && match < 0) {
        // OnQualityChanged builds a fresh suggestion for the first quality and commits it, so the
        // stored compressed format is set aside.
        qualities_->setCurrentIndex(0);
        OnQualityChanged();
        qualities_->setCurrentIndex(0);
        SetCaptions();
        return;
    }

    // The compressed format: the stored one, else the one suggested for the quality.
    PageAllocFormat();
    // The buffer is at least as large as the committed format, since PageAllocFormat counts its
    // size, so the stored bytes fit.
    if (stored.Format()) {
        if (pageFormat_) std::memcpy(pageFormat_.get(), stored.Format(), stored.Size());
    } else {
        PageSuggestFormat();
    }
    ShowCompressedFormat();
    // With Record Audio off and no quality offered, match is -1 and no row is selected.
    if (match >= 0 && qualities_) qualities_->setCurrentIndex(match);
    SetCaptions();
}

void CAudioDlg::SetCaptions() {
    for (const Caption& c : kCaptions) platform::SetDlgItemText(this, c.id, GetText("Audio", c.key));
}

void CAudioDlg::EnableAudioControls(bool on) {
    for (int id : kAudioControls)
        if (QWidget* w = Control(id)) w->setEnabled(on);
    if (QWidget* label = Control(IDC_SOUND_FROM_LABEL)) label->setEnabled(on);
    EnableLevels();
}

void CAudioDlg::QueryQualities() {
    platform::WAVEINCAPS caps{};
    std::uint32_t bits = 0;
    // A failed query leaves bits at 0, so no quality is offered.
    if (services_.waveIn->waveInGetDevCaps(platform::WAVE_MAPPER, &caps, sizeof caps) ==
        platform::MMSYSERR_NOERROR)
        bits = caps.dwFormats;
    qualityBits_.clear();
    const QSignalBlocker quiet(qualities_);
    // Each quality whose bit the device reports appends its bit and its text together, so
    // qualityBits_[i] belongs to row i.
    for (const SoundQuality& q : kSoundQualities) {
        if (!(bits & q.bit)) continue;
        qualityBits_.push_back(q.bit);
        if (qualities_) qualities_->addItem(QString::fromUtf8(q.text));
    }
    if (qualities_) qualities_->setCurrentIndex(-1);
}

platform::WAVEFORMATEX CAudioDlg::BuildPageCaptureFormat() const {
    return MakePcmFormat(pageBits_, pageChannels_, pageRate_);
}

void CAudioDlg::PageAllocFormat() {
    // Once allocated, the buffer is kept and reused for every later suggestion and choice.
    if (pageFormat_) return;
    std::uint32_t size = 0;
    // On failure a warning is shown and pageFormat_ stays null; callers check for it.
    if (services_.compression.maxFormatSize(&size) != 0) {
        platform::MessageBox(0, GetText("MsgBox", "AudioRecordError"), "", platform::MB_ICONWARNING);
        return;
    }
    // Large enough for the largest compressed format, for the committed one, and at least for a
    // plain WAVEFORMATEX header.
    pageSize_ = std::max({size, committed_.Lock()->Size(),
                          static_cast<std::uint32_t>(sizeof(platform::WAVEFORMATEX))});
    pageFormat_ = std::make_unique<std::uint8_t[]>(pageSize_);  // zero-filled
}

void CAudioDlg::PageSuggestFormat() {
    // Set first so that a successful suggestion ends with a usable copy; each failure path clears
    // it.
    pageHave_ = 1;
    PageAllocFormat();
    if (!pageFormat_) {
        pageHave_ = 0;
        return;
    }
    const platform::WAVEFORMATEX capture = BuildPageCaptureFormat();
    auto* record = reinterpret_cast<platform::WAVEFORMATEX*>(pageFormat_.get());
    // PCM first: a new quality starts from its own PCM format.
    for (std::uint16_t tag : {platform::WAVE_FORMAT_PCM, platform::WAVE_FORMAT_ADPCM,
                              platform::WAVE_FORMAT_IMA_ADPCM}) {
        record->wFormatTag = tag;
        // The first tag that suggest accepts (returns 0) is kept; if PCM, ADPCM and IMA ADPCM all
        // fail, the copy is marked unusable.
        if (services_.compression.suggest(&capture, record, pageSize_,
                                          platform::media::ACM_FORMATSUGGESTF_WFORMATTAG) == 0)
            return;
    }
    pageHave_ = 0;
}

void CAudioDlg::SetSoundLine(const std::string& text) {
    platform::SetDlgItemText(mainWindow_, resources::main_window::IDC_SOUND_LINE, text.c_str());
}

void CAudioDlg::ShowCompressedFormat() {
    // With no usable copy only the page's boxes change; the main window's sound line keeps its
    // last text.
    if (!pageHave_ || !pageFormat_) {
        platform::SetDlgItemText(this, IDC_TAG_NAME, kNoneAvailable);
        platform::SetDlgItemText(this, IDC_DETAILS, " ");
        return;
    }
    if (!settings_.RecordAudio) {
        SetSoundLine(GetText("StatusInfo", "NotRecordAudio"));
        return;
    }
    std::string tag, details;
    // If the format cannot be described, nothing is updated.
    if (!DescribeFormat(*PageCompressedFormat(), tag, details)) return;
    platform::SetDlgItemText(this, IDC_TAG_NAME, tag.c_str());
    platform::SetDlgItemText(this, IDC_DETAILS, details.c_str());
    std::string from = SoundFromName(settings_, choices_);
    if (ChoosesProgram(settings_) && !programPlaying_) from += " " + std::string(GetText("StatusInfo", "WaitsForProgram"));
    // The line reads the RecordAudio text, the tag, a comma and the source's name, with the
    // waiting note when a chosen program is not playing.
    SetSoundLine(GetText("StatusInfo", "RecordAudio") + tag + ", " + from);
}

void CAudioDlg::ApplyAudioPage() {
    const int selected = qualities_ ? qualities_->currentIndex() : -1;
    // Commits only with a valid quality row and a working buffer.
    if (qualityBits_.empty() || selected < 0 || selected >= static_cast<int>(qualityBits_.size()) ||
        !pageFormat_)
        return;
    // Made on a copy, so that no box is shown while the shared format is locked.
    CompressedSoundFormat committed = committed_.Copy();
    // A committed format without a buffer gets one before the working bytes are assigned.
    if (!committed.Format()) AllocCompressedFormat(committed, services_.compression);
    // If Assign fails, neither the shared format nor the settings change.
    if (!committed.Assign(PageCompressedFormat(), pageSize_, pageHave_)) return;
    *committed_.Lock() = std::move(committed);
    // The settings are written only after the shared format has taken the copy.
    settings_.WaveInSelected = static_cast<std::int32_t>(qualityBits_[static_cast<std::size_t>(selected)]);
    settings_.Audio_bits_per_sample = pageBits_;
    settings_.Audio_num_channels = pageChannels_;
    settings_.Audio_samples_per_seconds = pageRate_;
}

void CAudioDlg::OnRecordAudio() {
    auto* box = qobject_cast<QAbstractButton*>(Control(IDC_RECORD_AUDIO));
    if (!box) return;
    settings_.RecordAudio = box->isChecked() ? 1 : 0;
    EnableAudioControls(settings_.RecordAudio != 0);
    // Covers the start-up case where sound was off and no buffer was made.
    if (settings_.RecordAudio && !pageFormat_) PageSuggestFormat();
    ShowCompressedFormat();
    // Emitted after the setting and the controls have been updated.
    emit RecordAudioChanged(settings_.RecordAudio != 0);
}

void CAudioDlg::OnQualityChanged() {
    const int selected = qualities_ ? qualities_->currentIndex() : -1;
    if (qualityBits_.empty() || selected < 0 || selected >= static_cast<int>(qualityBits_.size()))
        return;
    const std::uint32_t bit = qualityBits_[static_cast<std::size_t>(selected)];
    // The row's bit is looked up in kSoundQualities for its rate, channels and bits. A new
    // suggestion is then built from them, shown and committed.
    for (const SoundQuality& q : kSoundQualities)
        if (q.bit == bit) {
            pageRate_ = q.rate;
            pageChannels_ = q.channels;
            pageBits_ = q.bits;
        }
    PageSuggestFormat();
    ShowCompressedFormat();
    ApplyAudioPage();
}

void CAudioDlg::OnChooseFormat() {
    if (!pageFormat_) PageSuggestFormat();
    const platform::WAVEFORMATEX capture = BuildPageCaptureFormat();
    auto* record = reinterpret_cast<platform::WAVEFORMATEX*>(pageFormat_.get());
    // The chooser writes in place into the working buffer, limited to pageSize_ bytes.
    const platform::media::MMRESULT result = services_.chooser(this, capture, record, pageSize_);
    if (result == platform::media::MMSYSERR_NOERROR) {
        // A format was chosen, so the working copy holds a usable one.
        pageHave_ = 1;
        ShowCompressedFormat();
        ApplyAudioPage();
        return;
    }
    // Cancelling leaves the copy as it was, with no message.
    if (result == platform::media::ACMERR_CANCELED) return;
    // Holds the fixed text plus an unsigned decimal code of at most ten digits.
    char text[64];
    std::snprintf(text, sizeof text, "FormatChoose() failed with error = %u!", result);
    platform::MessageBox(Handle(), text, "Note", platform::MB_ICONWARNING);
}

void CAudioDlg::OnVolumeControl() {
    // Without any capture device no volume control is launched.
    if (services_.waveIn->waveInGetNumDevs() == 0) {
        platform::MessageBox(Handle(), GetText("MsgBox", "NoAudioDevice"), "Note", platform::MB_ICONWARNING);
        return;
    }
    if (!OpenVolumeControl(services_.launcher))
        platform::MessageBox(Handle(), GetText("MsgBox", "OpenVolumeError"), "Note", platform::MB_ICONWARNING);
}

}  // namespace audio
