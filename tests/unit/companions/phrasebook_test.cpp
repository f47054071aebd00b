/*
 * Tests the process-wide text catalogue: loading language XML files, looking up a text by section
 * and key, switching languages, and reading while other threads switch. Setup runs once for the
 * suite. It first checks the built-in English answers before anything is loaded. It then loads a
 * temporary folder holding a broken file, an empty file and a small German file, loads the shipped
 * language folder, and selects English. The tests depend on that state. A pair with no text comes
 * back as "[Section.Key]", so a gap stays visible.
 */
#include "companions/phrasebook/phrasebook.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// The catalogue is process-wide: these tests load files once, in order, and read them after.
class Phrasebook : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The count must still be zero here, so nothing else in the process may load languages
        // before this suite.
        EXPECT_EQ(GetLanguageCount(), 0);
        // Nothing loaded: the built-in English catalogue answers, the same texts as the file.
        EXPECT_STREQ(GetText("MsgBox", "SmallArea"),
                     "The recording area is too small. Width and height must be at least 15 pixels.");
        EXPECT_STREQ(GetText("Menu", "Exit"), "&Exit");
        EXPECT_STREQ(GetText("MsgBox", "NoSuchKey"), "[MsgBox.NoSuchKey]");
        // The temporary folder sits on the heap behind a static, so its files last until
        // TearDownTestSuite deletes it.
        dir_ = new TempDir;
        // This file has unclosed elements and the next one has no bytes; the count check below
        // expects both to be skipped.
        WriteFile(dir_->File("Broken.xml"), "<Language name=\"Broken\"><Section name=\"MsgBox\">");
        WriteFile(dir_->File("Empty.xml"), "");
        WriteFile(dir_->File("German.xml"),
                  "<Language name=\"German\"><Section name=\"Menu\">"
                  "<Text key=\"Exit\">&amp;Beenden</Text></Section></Language>");
        LoadLanguageFiles((dir_->Path() + "*.xml").c_str());
        // This pattern is built from the RZ_SOURCE_DIR macro and uses backslashes, unlike the
        // temporary folder's path above.
        LoadLanguageFiles(RZ_SOURCE_DIR "\\src\\resources\\Languages\\*.xml");
        // Selecting English after loading means every test starts from the same language.
        SelectLanguage("English");
    }
    static void TearDownTestSuite() { delete dir_; }
    static TempDir* dir_;
};
TempDir* Phrasebook::dir_ = nullptr;

// Only the German file and the shipped files count; the broken and empty files add nothing.
TEST_F(Phrasebook, MalformedFilesAreSkipped) { EXPECT_EQ(GetLanguageCount(), 2); }

// The list holds every section and key pair the recorder asks for, and each must have a real text
// in English.
TEST_F(Phrasebook, EveryPairTheRecorderAsksForHasAText) {
    const char* pairs[][2] = {
        {"Audio", "GroupAudio"}, {"Audio", "CheckRecordAudio"}, {"Audio", "BtnVolumeControl"},
        {"Audio", "BtnChooseFormat"}, {"Video", "GroupVideo"}, {"Video", "GroupMouse"},
        {"Video", "VideoType"}, {"Video", "VideoQuality"}, {"Video", "FPS"},
        {"Video", "CheckRecordMouse"}, {"Video", "CheckHighLight"}, {"Video", "CheckClickLight"},
        {"Video", "BtnSetting"}, {"Video", "AVIFILETIPS"}, {"Video", "OTHERFILETIPS"},
        {"SelectArea", "GroupScreen"}, {"SelectArea", "FullScreen"},
        {"SelectArea", "SelectedRegion"}, {"SelectArea", "Left"}, {"SelectArea", "Top"},
        {"SelectArea", "Width"}, {"SelectArea", "Height"}, {"SelectArea", "BtnSelectWindow"},
        {"SelectArea", "BtnSelectRegion"}, {"SelectArea", "CheckShowFlash"},
        {"SelectArea", "CheckShowSelect"}, {"OutPut", "GroupOutput"}, {"OutPut", "BtnSave"},
        {"OutPut", "BtnAutoSave"}, {"OutPut", "BtnOpen"}, {"Option", "GroupOption"},
        {"Option", "GroupKey"}, {"Option", "CheckMini"}, {"Option", "CheckPlayVideo"},
        {"Option", "CheckTrayIcon"}, {"Option", "CheckCloseToTray"}, {"Option", "CheckMiniToTray"},
        {"Option", "StartHotkey"}, {"Option", "PauseHotkey"}, {"Option", "StopHotKey"},
        {"Option", "BtnOk"}, {"Option", "BtnCancel"}, {"MouseSetting", "CursorColor"},
        {"MouseSetting", "LeftColor"}, {"MouseSetting", "RightColor"}, {"MouseSetting", "Size"},
        {"MouseSetting", "BtnOk"}, {"MouseSetting", "BtnCancel"}, {"Menu", "Record"},
        {"Menu", "Pause"}, {"Menu", "Stop"}, {"Menu", "Exit"}, {"Menu", "HelpFile"},
        {"Menu", "Support"}, {"Menu", "ProductPage"}, {"Menu", "About"},
        {"StatusInfo", "FullRecordMode"}, {"StatusInfo", "SelectMode"},
        {"StatusInfo", "RecordMouse"}, {"StatusInfo", "NotRecordMouse"},
        {"StatusInfo", "RecordAudio"}, {"StatusInfo", "NotRecordAudio"},
        {"StatusInfo", "StartTip"}, {"StatusInfo", "PauseTip"}, {"StatusInfo", "StopTip"},
        {"MsgBox", "AudioRecordError"}, {"MsgBox", "AutoSaveFile"}, {"MsgBox", "FailedMessage"},
        {"MsgBox", "Fail"}, {"MsgBox", "InvalidArea"}, {"MsgBox", "NoAudioDevice"},
        {"MsgBox", "OnMerging"}, {"MsgBox", "OnRecording"}, {"MsgBox", "OpenVolumeError"},
        {"MsgBox", "PauseHotkeyError"}, {"MsgBox", "RecordIsRuning"},
        {"MsgBox", "RecordingError"}, {"MsgBox", "RegisterPause"}, {"MsgBox", "RegisterStart"},
        {"MsgBox", "RegisterStop"}, {"MsgBox", "SaveFile"}, {"MsgBox", "SaveSuccess"},
        {"MsgBox", "SelectKeyFirst"}, {"MsgBox", "SoundMissing"}, {"MsgBox", "SoundSourceLost"}, {"MsgBox", "ProgramSoundMissing"},
        {"MsgBox", "SoundRecordedFormat"},
        {"StatusInfo", "WaitsForProgram"}, {"MsgBox", "SelectKeyWithCTRL"}, {"MsgBox", "SmallArea"},
        {"MsgBox", "StartHotkeyError"}, {"MsgBox", "StopHotkeyError"},
        {"MsgBox", "UnableCombine"}, {"MsgBox", "UnableCreateFile"},
        {"MsgBox", "NotJoinedKept"}, {"MsgBox", "OfferedAtNextStart"},
        {"MsgBox", "VideoVersionTooLow"}, {"MsgBox", "WritingSoundFileError"},
        {"MsgBox", "HotkeyNotGiven"}, {"MsgBox", "HotkeyGivenOther"}, {"MsgBox", "HotkeyKeysUnsaid"},
        {"Video", "HighLightNoMetadata"}, {"StatusInfo", "RecordMouseByDesktop"},
    };
    for (const auto& pair : pairs) {
        const char* text = GetText(pair[0], pair[1]);
        ASSERT_NE(text, nullptr);
        // A missing pair's text starts with '[', so checking the first character is enough to
        // catch it.
        EXPECT_NE(text[0], '[') << pair[0] << "." << pair[1] << " is missing";
    }
}

// The texts carry their own spaces and punctuation so that pieces glued around a path or a key
// name read as one sentence.
TEST_F(Phrasebook, LabelsCarryTheTemplateTextsAndComposedMessagesRead) {
    EXPECT_STREQ(GetText("Menu", "Record"), "&Record");
    EXPECT_STREQ(GetText("Audio", "BtnChooseFormat"), "Choose  Compressed Format");
    EXPECT_STREQ(GetText("Option", "StopHotKey"), "Stop Hotkey:");
    std::string saved = std::string(GetText("MsgBox", "SaveFile")) + "/home/me/x.avi" +
                        GetText("MsgBox", "SaveSuccess");
    EXPECT_EQ(saved, "Saving the recording to /home/me/x.avi succeeded.");
    std::string hotkey = std::string(GetText("MsgBox", "RegisterStop")) + "CTRL + S" +
                         GetText("MsgBox", "Fail");
    // Calling rfind from position 0 tests only whether the string starts with this text.
    EXPECT_EQ(hotkey.rfind("Registering the Stop hot key CTRL + S failed", 0), 0u);
}

TEST_F(Phrasebook, MissingPairsAndUnknownLanguagesStillGiveAVisibleText) {
    EXPECT_STREQ(GetText("MsgBox", "NoSuchKey"), "[MsgBox.NoSuchKey]");
    // Null section and key are read as empty names, which gives "[.]".
    EXPECT_STREQ(GetText(nullptr, nullptr), "[.]");
    // An unknown language name leaves the current selection in place.
    SelectLanguage("Klingon");  // unknown: stays English
    EXPECT_STREQ(GetText("Menu", "Exit"), "&Exit");
    SelectLanguage("German");
    EXPECT_STREQ(GetText("Menu", "Exit"), "&Beenden");
    // The German file has no "Stop" text, and the lookup does not fall back to English: it returns
    // the placeholder.
    EXPECT_STREQ(GetText("Menu", "Stop"), "[Menu.Stop]");
    // English is set back so later tests start from it.
    SelectLanguage("English");
}

TEST_F(Phrasebook, TextsStayValidWhileOtherThreadsAskAndSwitch) {
    // This text is taken before the switching starts and compared by content afterwards, so it
    // must still be readable after many language switches.
    const char* before = GetText("MsgBox", "SmallArea");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                // Thread 0 switches every 100 rounds: German at 100, English at 200, and so on.
                if (t == 0 && i % 100 == 0) SelectLanguage(i % 200 ? "German" : "English");
                const char* text = GetText("Menu", "Exit");
                EXPECT_TRUE(std::strcmp(text, "&Exit") == 0 || std::strcmp(text, "&Beenden") == 0);
                // Asking for 50 different missing pairs makes placeholder lookups run alongside
                // the switching and the reads.
                GetText("Missing", std::to_string(i % 50).c_str());
            }
        });
    for (auto& th : threads) th.join();
    SelectLanguage("English");
    EXPECT_STREQ(before, GetText("MsgBox", "SmallArea"));
}

}  // namespace
