// The Output page: manual or automatic saving, and the automatic folder.
#include "companions/phrasebook/phrasebook.h"
#include "finishing/output_dlg.h"
#include "resources/resource_ids.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace resources::output_page;

namespace {

using finishing::COutPutDlg;

class OutputPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
        SelectLanguage("English");
        settings_.AutoSaveDir = dir_.File("out");
    }
    COutPutDlg& Make() {
        page_ = std::make_unique<COutPutDlg>(settings_);
        return *page_;
    }
    QAbstractButton* Button(int id) { return qobject_cast<QAbstractButton*>(page_->Control(id)); }
    QLineEdit* Folder() { return qobject_cast<QLineEdit*>(page_->Control(IDC_FOLDER)); }

    testsupport::TempDir dir_;
    testsupport::MessageBoxRecorder boxes_;
    settings::RecordSettings settings_;
    std::unique_ptr<COutPutDlg> page_;
};

TEST_F(OutputPageTest, AutoSaveDecidesTheCheckedButtonAndWhetherFolderAndOpenAreUsable) {
    for (std::int32_t autoSave : {0, 1}) {
        settings_.AutoSave = autoSave;
        Make();
        EXPECT_EQ(Button(IDC_SAVE_MANUALLY)->isChecked(), autoSave == 0);
        EXPECT_EQ(Button(IDC_AUTO_SAVE)->isChecked(), autoSave == 1);
        EXPECT_EQ(Folder()->isEnabled(), autoSave == 1);
        EXPECT_EQ(page_->Control(IDC_OPEN)->isEnabled(), autoSave == 1);
    }
    // The radio buttons switch both ways.
    Button(IDC_SAVE_MANUALLY)->click();
    EXPECT_EQ(settings_.AutoSave, 0);
    EXPECT_FALSE(Folder()->isEnabled());
    EXPECT_FALSE(page_->Control(IDC_OPEN)->isEnabled());
    Button(IDC_AUTO_SAVE)->click();
    EXPECT_EQ(settings_.AutoSave, 1);
    EXPECT_TRUE(Folder()->isEnabled());
    EXPECT_TRUE(page_->Control(IDC_OPEN)->isEnabled());
}

TEST_F(OutputPageTest, TheFolderIsCreatedAndEveryKeystrokeReachesTheSetting) {
    settings_.AutoSave = 1;
    settings_.AutoSaveDir = dir_.File("a/b/c");  // missing parents too
    Make();
    EXPECT_TRUE(page_->Initialised());
    EXPECT_TRUE(std::filesystem::is_directory(dir_.File("a/b/c")));
    EXPECT_EQ(Folder()->text().toStdString(), dir_.File("a/b/c"));

    Folder()->clear();
    QTest::keyClicks(Folder(), "/x");
    EXPECT_EQ(settings_.AutoSaveDir, "/x");
    QTest::keyClick(Folder(), Qt::Key_Y);
    EXPECT_EQ(settings_.AutoSaveDir, "/xy");
    EXPECT_TRUE(boxes_.Boxes().empty());

    std::string opened;
    page_->SetFolderOpener([&](const std::string& path) {
        opened = path;
        return true;
    });
    Button(IDC_OPEN)->click();
    EXPECT_EQ(opened, "/xy");
}

TEST_F(OutputPageTest, AFolderThatCannotBeMadeIsReportedAndLeavesTheBoxEmpty) {
    testsupport::WriteFile(dir_.File("file"), "x");
    settings_.AutoSaveDir = dir_.File("file/out");  // under a plain file
    Make();
    EXPECT_FALSE(page_->Initialised());
    const auto boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, GetText("MsgBox", "UnableCreateFile"));
    EXPECT_EQ(boxes[0].caption, "Note");
    EXPECT_EQ(boxes[0].owner, 0u);
    EXPECT_TRUE(Folder()->text().isEmpty());
    EXPECT_EQ(settings_.AutoSaveDir, dir_.File("file/out"));
}

}  // namespace

namespace {

// Typed as a user would: the box emptied, the text typed, then the focus moved on.
void Type(QLineEdit* box, const char* text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    emit box->editingFinished();
}

}  // namespace

// "Stop after" and the free-space floor: each check box turns its setting and box on and off;
// what is typed reaches the setting when it is a valid value, anything else is replaced by the
// setting again when the box is left.
TEST_F(OutputPageTest, StopAfterAndTheFreeSpaceFloorEditTheirSettings) {
    settings_.StopAfterSeconds = -4;  // a hand-edited Config.ini: shown as the default
    Make();
    QLineEdit* time = qobject_cast<QLineEdit*>(page_->Control(IDC_STOP_AFTER_TIME));
    QLineEdit* space = qobject_cast<QLineEdit*>(page_->Control(IDC_FREE_SPACE_MB));
    ASSERT_TRUE(time && space);
    EXPECT_FALSE(Button(IDC_STOP_AFTER)->isChecked());
    EXPECT_FALSE(time->isEnabled());
    EXPECT_EQ(time->text(), "1:00:00");
    EXPECT_TRUE(Button(IDC_FREE_SPACE)->isChecked());
    EXPECT_EQ(space->text(), "500");
    EXPECT_EQ(Button(IDC_STOP_AFTER)->text().toStdString(), GetText("OutPut", "CheckStopAfter"));

    Button(IDC_STOP_AFTER)->click();
    EXPECT_EQ(settings_.StopAfter, 1);
    EXPECT_TRUE(time->isEnabled());
    struct Case {
        QLineEdit* box;
        const char* typed;
        std::int32_t settings::RecordSettings::*member;
        std::int32_t value;
        const char* shown;
    } cases[] = {
        {time, "0:00:05", &settings::RecordSettings::StopAfterSeconds, 5, "0:00:05"},
        {time, "90", &settings::RecordSettings::StopAfterSeconds, 90, "0:01:30"},
        {time, "1:75", &settings::RecordSettings::StopAfterSeconds, 90, "0:01:30"},
        {space, "2000", &settings::RecordSettings::StopFreeSpaceMB, 2000, "2000"},
        {space, "0", &settings::RecordSettings::StopFreeSpaceMB, 2000, "2000"},
        {space, "lots", &settings::RecordSettings::StopFreeSpaceMB, 2000, "2000"},
    };
    for (const Case& c : cases) {
        Type(c.box, c.typed);
        EXPECT_EQ(settings_.*c.member, c.value) << c.typed;
        EXPECT_EQ(c.box->text().toStdString(), c.shown) << c.typed;
    }
    Button(IDC_FREE_SPACE)->click();
    EXPECT_EQ(settings_.StopFreeSpace, 0);
    EXPECT_FALSE(space->isEnabled());
}

namespace {

// The replay buffer's seconds: shown as Config.ini has them held to 5-3600 (0 off), and what is
// typed is held there too; anything but a number turns the buffer off.
TEST_F(OutputPageTest, TheReplaySecondsAreHeldToWhatTheBufferCanKeep) {
    settings_.ReplaySeconds = 99999;  // a hand-edited Config.ini
    Make();
    QLineEdit* seconds = qobject_cast<QLineEdit*>(page_->Control(IDC_REPLAY_SECONDS));
    ASSERT_TRUE(seconds);
    EXPECT_EQ(seconds->text(), "3600");
    EXPECT_EQ(settings_.ReplaySeconds, 3600);
    const struct {
        const char* typed;
        std::int32_t value;
    } cases[] = {{"30", 30}, {"2", 5}, {"0", 0}, {"7200", 3600}, {"-3", 0}, {"lots", 0}, {" 120 ", 120}};
    for (const auto& c : cases) {
        Type(seconds, c.typed);
        EXPECT_EQ(settings_.ReplaySeconds, c.value) << c.typed;
        EXPECT_EQ(seconds->text().toStdString(), std::to_string(c.value)) << c.typed;
    }
}

}  // namespace
