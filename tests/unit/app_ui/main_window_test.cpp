/*
 * Drives the skinned main window CRiviveZuzuveDlg through the MainWindowTest fixture. Each test
 * writes the configuration with WriteConfig when it needs settings, calls Make to build the window
 * over it and Show to show it, then runs commands and checks the pages, skin buttons, status lines
 * and messages that follow. Handlers on the window's message table count WM_USER_FLASHFRAME posts,
 * with wParam 0 counted as a show and 1 as a hide. Handlers for the tray, status, progress and
 * click-mark windows stand in for the desktop pieces. Handlers must be installed after Make and
 * before Show when start-up messages are to be counted.
 */
#include "app/main_messages.h"
#include "app/main_skin_layout.h"
#include "app/main_tray.h"
#include "app/status_lines.h"
#include "resources/resource_ids.h"
#include "support/main_window_fixture.h"
#include "skin/bmp_button.h"
#include "skin/builtin_skin.h"
#include "audio/audio_dlg.h"
#include "finishing/output_dlg.h"
#include "video_settings/video_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <vector>

using namespace resources::audio_page;
using namespace resources::output_page;
using namespace resources::video_page;

namespace {

using namespace app;

QString LineText(CRiviveZuzuveDlg& dlg, int id) {
    auto* label = qobject_cast<QLabel*>(dlg.Control(id));
    return label ? label->text() : QString("<none>");
}

// Returns the one page visible within the window, or -2 when none or several are, so a test cannot
// pass with two pages shown. isVisibleTo ignores whether the window itself is on screen.
int VisiblePage(CRiviveZuzuveDlg& dlg) {
    int shown = -1, count = 0;
    for (int i = 0; i < 4; ++i)
        if (dlg.Page(i)->isVisibleTo(&dlg)) {
            shown = i;
            ++count;
        }
    return count == 1 ? shown : -2;
}

// The same rule for the four tab buttons, taken in kPageTabs order: the single checked index, else
// -2.
int CheckedTab(CRiviveZuzuveDlg& dlg) {
    int checked = -1, count = 0;
    for (int i = 0; i < 4; ++i)
        if (dlg.Button(kPageTabs[static_cast<std::size_t>(i)])->isChecked()) {
            checked = i;
            ++count;
        }
    return count == 1 ? checked : -2;
}

TEST_F(MainWindowTest, ComesUpWithItsSkinButtonsPagesAndStatusLines) {
    CRiviveZuzuveDlg& dlg = Make();
    Show();
    EXPECT_EQ(dlg.size(), QSize(653, 450));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(CheckedTab(dlg), 0);
    EXPECT_EQ(VisiblePage(dlg), 0);
    for (const SkinButtonPlace& place : kSkinButtons) {
        skin::CBmpButton* button = dlg.Button(place.id);
        ASSERT_NE(button, nullptr) << place.id;
        // Every skin button has loaded its picture strip, and tab buttons are in tab mode.
        EXPECT_TRUE(button->HasStrip()) << place.file;
        EXPECT_EQ(button->Mode(), place.tab ? skin::kTabMode : skin::kPushMode) << place.id;
    }
    EXPECT_TRUE(dlg.Button(IDC_START)->isEnabled());
    EXPECT_FALSE(dlg.Button(IDC_PAUSE)->isEnabled());
    EXPECT_FALSE(dlg.Button(IDC_STOP)->isEnabled());
    // A disabled button draws its disabled frame.
    EXPECT_EQ(dlg.Button(IDC_PAUSE)->CurrentFrame(), skin::kFrameDisabled);
    EXPECT_FALSE(dlg.Control(IDC_LINE_TOP)->isVisible());
    EXPECT_FALSE(dlg.Control(IDC_LINE_BOTTOM)->isVisible());

    EXPECT_EQ(LineText(dlg, IDC_AREA_LINE), GetText("StatusInfo", "SelectMode"));
    EXPECT_EQ(LineText(dlg, IDC_CURSOR_LINE), GetText("StatusInfo", "RecordMouse"));
    EXPECT_EQ(LineText(dlg, IDC_TYPE_LINE),
              QString(GetText("Video", "VideoType")) + "AVI - Audio Video Interleaved");
    // Page 0 covers the page area exactly, and the second check pins that area to 54,125 with a
    // size of 531 by 229.
    const platform::Rect area = dlg.PageArea();
    EXPECT_EQ(dlg.Page(0)->geometry(), QRect(area.left, area.top, area.Width(), area.Height()));
    EXPECT_EQ(dlg.Page(0)->geometry(), QRect(54, 125, 531, 229));
}

TEST_F(MainWindowTest, SettingsDecideTheLinesAndTheFrameAtStartUp) {
    struct Case {
        const char* config;
        const char* areaKey;
        const char* cursorKey;
        const char* typeLabel;  // null: the template text stays
        int frameShows;         // WM_USER_FLASHFRAME with wParam 0 at start-up
    } cases[] = {
        {"", "SelectMode", "RecordMouse", "AVI - Audio Video Interleaved", 1},
        {"[Area Settings]\nRecordMode=1\n[Video Settings]\nRecordMouse=0\nVideoType=104\n",
         "FullRecordMode", "NotRecordMouse", "WMV - Windows Media Video", 0},
        {"[Video Settings]\nVideoType=107\n", "SelectMode", "RecordMouse", nullptr, 1},
    };
    // Each case makes a fresh window and installs the handler before Show, so the start-up flash
    // message is counted. Code 107 has no label, so the type line keeps the template's own text,
    // and full-screen mode shows no frame at start-up.
    for (const auto& c : cases) {
        WriteConfig(c.config);
        CRiviveZuzuveDlg& dlg = Make();
        int shows = 0;
        dlg.Messages().On(WM_USER_FLASHFRAME, [&](platform::WPARAM w, platform::LPARAM) {
            if (w == 0) ++shows;
            return 0;
        });
        Show();
        EXPECT_EQ(LineText(dlg, IDC_AREA_LINE), GetText("StatusInfo", c.areaKey)) << c.config;
        EXPECT_EQ(LineText(dlg, IDC_CURSOR_LINE), GetText("StatusInfo", c.cursorKey)) << c.config;
        EXPECT_EQ(LineText(dlg, IDC_TYPE_LINE),
                  c.typeLabel ? QString(GetText("Video", "VideoType")) + c.typeLabel
                              : QString("Vide Type:"))
            << c.config;
        EXPECT_EQ(shows, c.frameShows) << c.config;
    }
}

TEST_F(MainWindowTest, PageButtonsShowExactlyTheirPage) {
    struct Case {
        std::vector<int> presses;
        int page;
    } cases[] = {
        {{IDC_TAB_VIDEO}, 1},
        {{IDC_TAB_VIDEO, IDC_TAB_VIDEO}, 1},  // pressing the checked tab keeps it
        {{IDC_TAB_OUTPUT, IDC_TAB_AUDIO}, 2},
        {{IDC_TAB_OUTPUT, IDC_TAB_AREA}, 0},
        {{IDC_TAB_AUDIO, 1054}, 2},  // not a page button
    };
    CRiviveZuzuveDlg& dlg = Make();
    Show();
    // Each case starts from the area page via ShowPage, so it does not depend on the page the
    // previous case left. 1054 is a command that is not a tab, so the audio page stays.
    for (const auto& c : cases) {
        dlg.ShowPage(IDC_TAB_AREA);
        for (int id : c.presses) dlg.RunCommand(id);
        EXPECT_EQ(VisiblePage(dlg), c.page) << c.presses.size();
        EXPECT_EQ(CheckedTab(dlg), c.page) << c.presses.size();
    }
}

TEST_F(MainWindowTest, InstalledPagesTakeTheSlotAndEnterOrEscapeChangeNothing) {
    CRiviveZuzuveDlg& dlg = Make();
    Show();
    auto* page = new QDialog;
    auto* edit = new QLineEdit(page);
    auto* button = new QPushButton("OK", page);
    button->setDefault(true);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    // InstallPage reparents the page into the window at the page area. It shows the page only when
    // its slot is the current page, which is why slot 1 stays hidden.
    dlg.InstallPage(0, page);
    dlg.InstallPage(1, new QDialog);
    EXPECT_EQ(dlg.Page(0), page);
    EXPECT_EQ(page->parentWidget(), &dlg);
    EXPECT_EQ(page->geometry(), QRect(54, 125, 531, 229));
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(dlg.Page(1)->isVisibleTo(&dlg));
    // Escape, Return and Enter go to the editor, the default button, the page and the window in
    // turn. None of them may close the page or the window, or click the default button.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        for (QWidget* target : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button),
                                static_cast<QWidget*>(page), static_cast<QWidget*>(&dlg)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        }
        // Lets any close queued by the keys happen before the checks.
        QApplication::processEvents();
        EXPECT_TRUE(page->isVisible()) << key;
        EXPECT_TRUE(dlg.isVisible()) << key;
        EXPECT_EQ(pressed, 0) << key;
    }
    // Switching tabs hides the installed page 0 and shows the installed slot 1.
    dlg.RunCommand(IDC_TAB_VIDEO);
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(dlg.Page(1)->isVisible());
}

TEST_F(MainWindowTest, TheVideoAudioAndOutputPagesEditTheSettingsAndKeepTheStatusLines) {
    // Audio starts off, so clicking its check box later turns it on.
    WriteConfig("[Audio Settings]\nRecordAudio=0\n");
    CRiviveZuzuveDlg& dlg = Make();
    Show();
    // Slots 1 to 3 hold the video, audio and output dialogs that the window built.
    auto* video = qobject_cast<video_settings::CVideoDlg*>(dlg.Page(1));
    auto* sound = qobject_cast<audio::CAudioDlg*>(dlg.Page(2));
    auto* output = qobject_cast<finishing::COutPutDlg*>(dlg.Page(3));
    ASSERT_NE(video, nullptr);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(output, nullptr);
    for (QWidget* page : {static_cast<QWidget*>(video), static_cast<QWidget*>(sound),
                          static_cast<QWidget*>(output)})
        EXPECT_EQ(page->pos(), QPoint(54, 125));
    EXPECT_EQ(LineText(dlg, IDC_SOUND_LINE), GetText("StatusInfo", "NotRecordAudio"));

    dlg.RunCommand(IDC_TAB_VIDEO);
    auto* formats = qobject_cast<QComboBox*>(video->Control(IDC_FORMAT_LIST));
    formats->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a user's
    // choice would emit it. Index 2 is MP4, code 102.
    emit formats->activated(2);
    EXPECT_EQ(dlg.Settings().VideoType, 102);
    EXPECT_EQ(LineText(dlg, IDC_TYPE_LINE), QString(GetText("Video", "VideoType")) + "MP4 - MPEG-4 Video");
    qobject_cast<QAbstractButton*>(video->Control(IDC_RECORD_MOUSE))->click();
    EXPECT_EQ(dlg.Settings().RecordMouse, 0);
    EXPECT_EQ(LineText(dlg, IDC_CURSOR_LINE), GetText("StatusInfo", "NotRecordMouse"));

    dlg.RunCommand(IDC_TAB_AUDIO);
    qobject_cast<QAbstractButton*>(sound->Control(IDC_RECORD_AUDIO))->click();
    EXPECT_EQ(dlg.Settings().RecordAudio, 1);
    // With audio on, the sound line begins with the RecordAudio text and has more appended after
    // it.
    EXPECT_TRUE(LineText(dlg, IDC_SOUND_LINE).startsWith(GetText("StatusInfo", "RecordAudio")));
    EXPECT_NE(LineText(dlg, IDC_SOUND_LINE), GetText("StatusInfo", "RecordAudio"));

    dlg.RunCommand(IDC_TAB_OUTPUT);
    qobject_cast<QAbstractButton*>(output->Control(IDC_AUTO_SAVE))->click();
    EXPECT_EQ(dlg.Settings().AutoSave, 1);
    EXPECT_EQ(VisiblePage(dlg), 3);
}

TEST_F(MainWindowTest, MiniHidesTheFrameWhenIdleAndShowsTheStatusWindowWhenRecording) {
    struct Case {
        const char* config;
        int recording;
        bool hidden;  // to the tray, else minimised
        int frameHides;
        bool statusShown;
    } cases[] = {
        {"[Global Options]\nMiniTray=0\n", 0, false, 1, false},
        {"[Global Options]\nMiniTray=1\nTrayIcon=1\n", 0, true, 1, false},
        {"[Global Options]\nMiniTray=1\nTrayIcon=0\n", 0, false, 1, false},
        {"[Global Options]\nMiniTray=0\n", 1, false, 0, true},
    };
    // With both MiniTray and TrayIcon on, Mini hides the window to the tray; with MiniTray alone
    // it minimises. While recording, the frame is not hidden and the status window is shown
    // instead.
    for (const auto& c : cases) {
        WriteConfig(c.config);
        CRiviveZuzuveDlg& dlg = Make();
        dlg.Tray()->SetAreaProbe([] { return true; });  // a desktop with a notification area
        int hides = 0;
        dlg.Messages().On(WM_USER_FLASHFRAME, [&](platform::WPARAM w, platform::LPARAM) {
            if (w == 1) ++hides;
            return 0;
        });
        QWidget status;
        dlg.SetStatusWindow(&status);
        Show();
        // Recording is set after Show, so start-up runs as idle and only the Mini command sees it.
        dlg.Flags().IsRecording = c.recording;
        dlg.RunCommand(IDC_MINI);
        QApplication::processEvents();
        if (c.hidden) EXPECT_FALSE(dlg.isVisible()) << c.config;
        else EXPECT_TRUE(dlg.isMinimized()) << c.config;
        EXPECT_EQ(hides, c.frameHides) << c.config;
        EXPECT_EQ(status.isVisible(), c.statusShown) << c.config;
        // Cleared so the window is left idle for the fixture.
        dlg.Flags().IsRecording = 0;
    }
}

TEST_F(MainWindowTest, HidingToTheTrayKeepsTheModalLoopRunning) {
    WriteConfig("[Global Options]\nMiniTray=1\nTrayIcon=1\nCloseTray=1\n");
    CRiviveZuzuveDlg& dlg = Make();
    dlg.Tray()->SetAreaProbe([] { return true; });  // a desktop with a notification area
    bool runningAfterHide = false;
    // Queued to run once exec's modal loop has started: hide with Mini, restore, then close to the
    // tray. 100 ms later the window must be hidden while the timer still fires, which shows the
    // loop still runs; OnCancel then ends it.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.RunCommand(IDC_MINI);
        dlg.showNormal();
        dlg.RunCommand(IDC_CLOSE);  // close to the tray
        QTimer::singleShot(100, &dlg, [&] {
            runningAfterHide = !dlg.isVisible();
            dlg.OnCancel();
        });
    });
    bool stuck = false;
    QTimer guard;  // a dialog that never ends must not hang the test
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        stuck = true;
        // Marks the hang and asks the application to exit with code 1 so exec can return and the
        // expectation below reports it.
        QCoreApplication::exit(1);
    });
    guard.start(5000);
    dlg.exec();
    EXPECT_TRUE(runningAfterHide);
    EXPECT_FALSE(stuck) << "ending the dialog from the tray did not end its modal loop";
}

TEST_F(MainWindowTest, RestoreHidesTheProgressDialogUnlessConverting) {
    for (int converting : {0, 1}) {
        CRiviveZuzuveDlg& dlg = Make();
        QWidget progress;
        dlg.SetProgressWindow(&progress);
        int shows = 0;
        dlg.Messages().On(WM_USER_FLASHFRAME, [&](platform::WPARAM w, platform::LPARAM) {
            if (w == 0) ++shows;
            return 0;
        });
        Show();
        progress.show();
        // Reset after Show so that only the flash messages caused by the restore are counted.
        shows = 0;
        dlg.Flags().Converting = converting;
        dlg.OnSysCommand(SC_RESTORE);
        // The progress window stays only while converting.
        EXPECT_EQ(progress.isVisible(), converting != 0);
        EXPECT_EQ(shows, 1);  // a selected region with Show Selected Area on
        dlg.Flags().Converting = 0;
    }
}

TEST_F(MainWindowTest, HookPressesSetTheClickMarkAndNeverMoveTheWindow) {
    CRiviveZuzuveDlg& dlg = Make();
    std::vector<int> marks;
    dlg.SetClickMarkHandler([&](int state) { marks.push_back(state); });
    Show();
    const QPoint before = dlg.pos();
    // lParam packs y in the high 16 bits and x in the low 16, so (300 << 16) | 20 is x 20, y 300.
    platform::SendMessage(dlg.Handle(), platform::WM_LBUTTONDOWN, 1, (300 << 16) | 20);
    platform::SendMessage(dlg.Handle(), platform::WM_RBUTTONDOWN, 2, (5 << 16) | 5);
    // The posted press arrives only through the event queue, so WaitUntil polls until all three
    // marks are in.
    platform::PostMessage(dlg.Handle(), platform::WM_LBUTTONDOWN, 1, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return marks.size() == 3; }));
    EXPECT_EQ(marks, (std::vector<int>{kClickLeft, kClickRight, kClickLeft}));
    // Once the queue is drained, none of the presses may have moved the window.
    ASSERT_TRUE(testsupport::ProcessPosted());
    EXPECT_EQ(dlg.pos(), before);

    // Presses on a page stay with the page; on the window's own surface they mark the click.
    for (QWidget* target : {dlg.Page(0), static_cast<QWidget*>(&dlg)}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    EXPECT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks.back(), kClickRight);
}

TEST_F(MainWindowTest, MissingSkinsAreReplacedByTheBuiltInPictures) {
    // A program folder without skins: the window comes up with the same pictures, built in.
    const QString skins = QString::fromStdString(platform::GetProgramFolder() + "skins");
    // Removes the skins link from the program folder so no skin file can be found.
    QFile::remove(skins);
    CRiviveZuzuveDlg& dlg = Make();
    Show();
    EXPECT_TRUE(dlg.Button(IDC_START)->HasStrip());
    EXPECT_FALSE(dlg.Button(IDC_START)->mask().isEmpty()) << "the button is shaped";
    // BuiltInSkin answers only for paths under the program folder's skins directory and returns a
    // null picture elsewhere.
    EXPECT_FALSE(skin::BuiltInSkin(platform::GetProgramFolder() + "skins/main.bmp").isNull());
    EXPECT_TRUE(skin::BuiltInSkin(platform::GetProgramFolder() + "elsewhere/main.bmp").isNull());
    EXPECT_EQ(CheckedTab(dlg), 0);
    // Restores the link to the build's skins so later tests load the files again.
    QFile::link(RZ_BIN_DIR "/skins", skins);
}

}  // namespace
