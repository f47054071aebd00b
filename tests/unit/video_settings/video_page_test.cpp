// The Video page: what each control stores, and what it shows at start.
#include "page_fixture.h"
#include "resources/resource_ids.h"
#include "settings/highlight_colours.h"
#include "video_settings/video_dlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <memory>

using namespace resources::video_page;

namespace {

using video_settings::CVideoDlg;
using video_settings::CVideoSetting;

// The tip label's text as the template sets it, left in place when the stored code is unknown.
constexpr const char* kTemplateTip = "This type will be more fast than other type!";

class VideoPageTest : public PageTest {
protected:
    // Each call builds a new page from settings_, replacing the last one, so a test can change
    // settings_ and reopen.
    CVideoDlg& Make() {
        page_ = std::make_unique<CVideoDlg>(settings_, &main_);
        return *page_;
    }
    QComboBox* List(int id) { return qobject_cast<QComboBox*>(page_->Control(id)); }
    QString Text(int id) { return qobject_cast<QLabel*>(page_->Control(id))->text(); }
    QAbstractButton* Box(int id) { return qobject_cast<QAbstractButton*>(page_->Control(id)); }

    std::unique_ptr<CVideoDlg> page_;
};

// List positions do not follow the codes: WMV (104) is at position 1 and FLV (101) at position 5.
TEST_F(VideoPageTest, EachListPositionStoresItsFormatCodeAndUpdatesTypeLineAndTip) {
    struct Case {
        int position;
        std::int32_t code;
        const char* label;
        const char* tipKey;
    } cases[] = {
        {0, 100, "AVI - Audio Video Interleaved", "AVIFILETIPS"},
        {1, 104, "WMV - Windows Media Video", "OTHERFILETIPS"},
        {2, 102, "MP4 - MPEG-4 Video", "MP4LIVETIPS"},  // encoded while recording by default
        {3, 103, "MPEG-1 Movie", "OTHERFILETIPS"},
        {4, 105, "MPEG-2 Movie", "OTHERFILETIPS"},
        {5, 101, "FLV - Flash Video Format", "OTHERFILETIPS"},
        {6, 106, "SWF - SWF Video Format", "OTHERFILETIPS"},
        {0, 100, "AVI - Audio Video Interleaved", "AVIFILETIPS"},  // back from another format
    };
    Make();
    for (const Case& c : cases) {
        List(IDC_FORMAT_LIST)->setCurrentIndex(c.position);
        // OnFormatChanged is called directly as well as the index being set.
        page_->OnFormatChanged(c.position);
        EXPECT_EQ(settings_.VideoType, c.code) << c.position;
        // The main window's type line is the VideoType caption followed by the format's label.
        EXPECT_EQ(Line(resources::main_window::IDC_TYPE_LINE), QString(GetText("Video", "VideoType")) + c.label);
        EXPECT_EQ(Text(IDC_TIP), GetText("Video", c.tipKey)) << c.position;
    }
    // Position 7 is past the seven entries and is ignored.
    page_->OnFormatChanged(7);  // outside the list: nothing changes
    EXPECT_EQ(settings_.VideoType, 100);
}

// "Encode while recording" belongs to MP4: usable only there, stored as it is clicked, and the
// tip tells what it costs when on and that the file is converted when off.
TEST_F(VideoPageTest, EncodeWhileRecordingIsAnMp4OptionWithItsOwnTip) {
    // The option is stored on, but the format is AVI, so the box shows checked and disabled.
    settings_.EncodeWhileRecording = 1;
    settings_.VideoType = 100;
    Make();
    QAbstractButton* box = Box(IDC_ENCODE_LIVE);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    page_->OnFormatChanged(2);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(Text(IDC_TIP), GetText("Video", "MP4LIVETIPS"));
    // A click stores the new state at once and switches the tip.
    box->click();
    EXPECT_EQ(settings_.EncodeWhileRecording, 0);
    EXPECT_EQ(Text(IDC_TIP), GetText("Video", "OTHERFILETIPS"));
    page_->OnFormatChanged(1);  // WMV: converted whatever the option says
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(Text(IDC_TIP), GetText("Video", "OTHERFILETIPS"));
    // The box is enabled by hand, then MP4 is chosen again before the click turns the option back
    // on.
    box->setEnabled(true);
    page_->OnFormatChanged(2);
    box->click();
    EXPECT_EQ(settings_.EncodeWhileRecording, 1);
    EXPECT_EQ(Text(IDC_TIP), GetText("Video", "MP4LIVETIPS"));
}

// The unknown codes 7, 0 and 107 open with no selection, keep the template's tip and are not
// rewritten.
TEST_F(VideoPageTest, StoredCodeOpensOnItsPositionAndAnUnknownCodeOnNoneWithTheTemplateTip) {
    struct Case {
        std::int32_t code;
        int position;
        const char* tip;  // null: the template's
    } cases[] = {
        {104, 1, "OTHERFILETIPS"}, {101, 5, "OTHERFILETIPS"}, {100, 0, "AVIFILETIPS"},
        {7, -1, nullptr},          {0, -1, nullptr},          {107, -1, nullptr},
    };
    for (const Case& c : cases) {
        settings_.VideoType = c.code;
        Make();
        EXPECT_EQ(List(IDC_FORMAT_LIST)->currentIndex(), c.position) << c.code;
        EXPECT_EQ(List(IDC_FORMAT_LIST)->count(), 7);
        EXPECT_EQ(Text(IDC_TIP), c.tip ? GetText("Video", c.tip) : kTemplateTip) << c.code;
        EXPECT_EQ(settings_.VideoType, c.code) << "opening the page changed the code";
    }
}

// 12 fps is not among 10, 15, 20, 25 and 30, so nothing is selected and the stored rate stays 12
// until a position is picked.
TEST_F(VideoPageTest, AFrameRateOutsideTheListShowsNoSelectionAndStaysUntilOneIsPicked) {
    settings_.FrameRate = 12;
    Make();
    QComboBox* rates = List(IDC_FRAME_RATE_LIST);
    EXPECT_EQ(rates->currentIndex(), -1);
    EXPECT_EQ(settings_.FrameRate, 12);
    const std::int32_t expected[] = {10, 15, 20, 25, 30};
    for (int position = 0; position < 5; ++position) {
        EXPECT_EQ(rates->itemText(position), QStringLiteral("%1 fps").arg(expected[position]));
        page_->OnFrameRateChanged(position);
        EXPECT_EQ(settings_.FrameRate, expected[position]);
    }
    settings_.FrameRate = 25;
    Make();
    // 25 fps is at position 3.
    EXPECT_EQ(List(IDC_FRAME_RATE_LIST)->currentIndex(), 3);
}

// Clearing Record cursor disables the highlight boxes and the setting button, but keeps their
// stored flags and check state.
TEST_F(VideoPageTest, ClearingRecordCursorDisablesItsDependantsButKeepsTheirValues) {
    settings_.HighLightMouse = 1;
    settings_.ClickHighMouse = 1;
    Make();
    const int dependants[] = {IDC_HIGHLIGHT_MOUSE, IDC_CLICK_HIGHLIGHT,
                              IDC_SETTING};
    for (int id : dependants) EXPECT_TRUE(page_->Control(id)->isEnabled()) << id;

    Box(IDC_RECORD_MOUSE)->click();
    EXPECT_EQ(settings_.RecordMouse, 0);
    for (int id : dependants) EXPECT_FALSE(page_->Control(id)->isEnabled()) << id;
    EXPECT_EQ(settings_.HighLightMouse, 1);
    EXPECT_EQ(settings_.ClickHighMouse, 1);
    EXPECT_TRUE(Box(IDC_HIGHLIGHT_MOUSE)->isChecked());
    EXPECT_EQ(Line(resources::main_window::IDC_CURSOR_LINE), GetText("StatusInfo", "NotRecordMouse"));

    Box(IDC_RECORD_MOUSE)->click();
    EXPECT_EQ(settings_.RecordMouse, 1);
    for (int id : dependants) EXPECT_TRUE(page_->Control(id)->isEnabled()) << id;
    EXPECT_EQ(Line(resources::main_window::IDC_CURSOR_LINE), GetText("StatusInfo", "RecordMouse"));

    // The highlight boxes store their own flags.
    Box(IDC_HIGHLIGHT_MOUSE)->click();
    Box(IDC_CLICK_HIGHLIGHT)->click();
    EXPECT_EQ(settings_.HighLightMouse, 0);
    EXPECT_EQ(settings_.ClickHighMouse, 0);

    // Cleared in Config.ini: disabled from the start.
    settings_.RecordMouse = 0;
    Make();
    for (int id : dependants) EXPECT_FALSE(page_->Control(id)->isEnabled()) << id;
}

// A zero colour is replaced by its default; any other value, even the near-black 0x010101, is
// kept.
TEST_F(VideoPageTest, BlackHighlightColoursTakeTheirDefaultsAtInitialisation) {
    struct Case {
        std::int32_t halo, left, right;
        std::int32_t wantHalo, wantLeft, wantRight;
    } cases[] = {
        {0, 0, 0, 0x80FFFF, 0x0000FF, 0xFF0000},
        {0x123456, 0, 0x00FF00, 0x123456, 0x0000FF, 0x00FF00},
        {0, 0x010101, 0, 0x80FFFF, 0x010101, 0xFF0000},
    };
    for (const Case& c : cases) {
        settings_.HighLightMouseCOLOR = c.halo;
        settings_.ClickHighMouseLeftCOLOR = c.left;
        settings_.ClickHighMouseRightCOLOR = c.right;
        Make();
        EXPECT_EQ(settings_.HighLightMouseCOLOR, c.wantHalo);
        EXPECT_EQ(settings_.ClickHighMouseLeftCOLOR, c.wantLeft);
        EXPECT_EQ(settings_.ClickHighMouseRightCOLOR, c.wantRight);
    }
}

TEST_F(VideoPageTest, QualityShowsItsNumberAndFollowsTheTrackbar) {
    // The field's name is used as it stands.
    settings_.VideoQuanlity = 42;
    Make();
    auto* bar = qobject_cast<QSlider*>(page_->Control(IDC_QUALITY_TRACKBAR));
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 42);
    EXPECT_EQ(Text(IDC_QUALITY_NUMBER), "42");
    bar->setValue(90);
    EXPECT_EQ(settings_.VideoQuanlity, 90);
    EXPECT_EQ(Text(IDC_QUALITY_NUMBER), "90");
}

TEST_F(VideoPageTest, OnlyOkOfTheHighlightDialogTakesItsFourValuesBack) {
    settings_.HighLightMouseCOLOR = 0x111111;
    settings_.ClickHighMouseLeftCOLOR = 0x222222;
    settings_.ClickHighMouseRightCOLOR = 0x333333;
    settings_.HighLightSize = 30;
    Make();
    // Result 2 runs first, so the second run also checks that the dialog starts again from the
    // unchanged settings.
    for (int result : {2, 1}) {
        int runs = 0;
        // The runner stands in for running the dialog; the page reads the four values back only
        // when it returns 1.
        page_->SetDialogRunner([&](CVideoSetting& dialog) {
            ++runs;
            // Each run starts from the settings, with the halo shown.
            EXPECT_EQ(dialog.cursorColor, 0x111111u);
            EXPECT_EQ(dialog.leftColor, 0x222222u);
            EXPECT_EQ(dialog.rightColor, 0x333333u);
            EXPECT_EQ(dialog.size, 30);
            EXPECT_EQ(dialog.showHalo, 1);
            dialog.cursorColor = 0xAAAAAA;
            dialog.leftColor = 0xBBBBBB;
            dialog.rightColor = 0xCCCCCC;
            dialog.size = 70;
            return result;
        });
        page_->OnSetting();
        EXPECT_EQ(runs, 1);
        if (result == 2) {
            EXPECT_EQ(settings_.HighLightMouseCOLOR, 0x111111);
            EXPECT_EQ(settings_.ClickHighMouseLeftCOLOR, 0x222222);
            EXPECT_EQ(settings_.ClickHighMouseRightCOLOR, 0x333333);
            EXPECT_EQ(settings_.HighLightSize, 30);
        }
    }
    EXPECT_EQ(settings_.HighLightMouseCOLOR, 0xAAAAAA);
    EXPECT_EQ(settings_.ClickHighMouseLeftCOLOR, 0xBBBBBB);
    EXPECT_EQ(settings_.ClickHighMouseRightCOLOR, 0xCCCCCC);
    EXPECT_EQ(settings_.HighLightSize, 70);
}

}  // namespace
