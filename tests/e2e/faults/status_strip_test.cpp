// The status strip is never in the recording: a region of the whole screen puts it above the
// screen, off the picture (where no window manager moves it back), every frame holds the desktop
// alone, and the hot keys still stop the recording.
#include "companions/phrasebook/phrasebook.h"
#include "e2e/app/box_text.h"
#include "e2e/faults/recorder_process.h"

#include <QColor>
#include <filesystem>
#include <thread>

namespace faults {
namespace {

using StatusStrip = RecorderProcess;

TEST_F(StatusStrip, AWholeScreenRegionKeepsTheStripAndTheFrameOffThePicture) {
    const QImage desktop = [] {
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(QColor(32, 128, 64));
        return picture;
    }();
    testsupport::TempDir pictures;
    ASSERT_TRUE(desktop.save(QString::fromStdString(pictures.File("root.png"))));
    testsupport::Run("display", {"-window", "root", pictures.File("root.png")});

    testsupport::TempDir out;
    WriteConfig("[Area Settings]\nRecordMode=0\nRecordLeft=0\nRecordTop=0\nRecordRight=1920\nRecordBottom=1080\n"
                "FlashingRect=1\n[Video Settings]\nRecordMouse=0\nFrameRate=5\nVideoQuanlity=100\n"
                "[Audio Settings]\nRecordAudio=0\n[Global Options]\nPlayVideo=0\nStartMinimize=1\n"
                "[Output Settings]\nStopFreeSpace=0\nAutoSave=1\nAutoSaveDir=" + out.Path() + "\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    Key("F8");
    const auto status = testsupport::WaitForWindows("^Recording$", 1, 20000);
    ASSERT_EQ(status.size(), 1u) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const testsupport::WindowRect place = testsupport::WindowGeometry(status[0]);
    EXPECT_LE(place.y + place.height, 0) << "the strip is on the screen at " << place.x << "," << place.y;
    EXPECT_EQ(place.x, 900);
    Key("F10");
    e2eapp::AnswerBox(kBox, GetText("MsgBox", "SaveSuccess"), "Return");
    std::string video;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path())) video = entry.path();
    ASSERT_FALSE(video.empty()) << Log();
    // The tray panel is the desktop's (its icon is how the tray reaches Pause and Stop).
    const std::vector<long> off = PixelsOff(video, desktop, TrayPanel());
    ASSERT_GE(off.size(), 10u) << "about 3 s at 5 fps";
    for (std::size_t i = 0; i < off.size(); ++i) EXPECT_EQ(off[i], 0) << "frame " << i;
}

}  // namespace
}  // namespace faults
