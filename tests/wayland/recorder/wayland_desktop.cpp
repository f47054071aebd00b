#include "wayland/recorder/wayland_desktop.h"

#include "app/main_skin_layout.h"
#include "platform/ui/dialog_builder.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <cstdlib>

namespace wayland {

namespace {
// Output and exit code are ignored.
void Xdo(const std::vector<std::string>& args) { testsupport::Run("xdotool", args); }
}  // namespace

void WaylandDesktop::SetUp() {
    // Both are needed: grim shoots the Wayland output, while xdotool and import work on XWayland's
    // X display.
    if (!std::getenv("WAYLAND_DISPLAY") || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the Wayland session: scripts/session --wayland";
    // Config, log and recordings thus stay inside this test's own folder.
    testsupport::CopyProgramFolder(dir_.Path());
    QDir().mkpath(QString::fromStdString(Out()));
}

void WaylandDesktop::TearDown() {
    for (QProcess* p : {&recorder_, &bands_})
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished();
        }
}

void WaylandDesktop::NeedCast() {
    // The session sets this when its portal cannot cast; its value is the reason shown in the
    // skip.
    if (const char* why = std::getenv("RZ_PORTAL_CAST_SKIP"))
        GTEST_SKIP() << "the session's portal cannot cast: " << why;
}

void WaylandDesktop::WriteConfig(QRect area, bool fullScreen) {
    std::ostringstream ini;
    // RecordRight and RecordBottom take the width and height, not edges: the area 100,100 401x201
    // writes 100, 100, 401, 201. Mouse recording is off, saves go to Out() and nothing is played
    // afterwards.
    ini << "[Area Settings]\nRecordMode=" << (fullScreen ? 1 : 0) << "\nRecordLeft=" << area.left()
        << "\nRecordTop=" << area.top() << "\nRecordRight=" << area.width()
        << "\nRecordBottom=" << area.height() << "\nFlashingRect=1\n"
        << "[Video Settings]\nVideoQuanlity=100\nRecordMouse=0\nHighLightMouse=0\nFrameRate=30\n"
           "VideoType=100\n[Audio Settings]\nRecordAudio=0\n"
           "[Output Settings]\nAutoSave=1\nAutoSaveDir="
        << Out() << "\n[Global Options]\nPlayVideo=0\n";
    testsupport::WriteFile(dir_.File("Config.ini"), ini.str());
}

void WaylandDesktop::StartRecorder() {
    // A temporary folder of its own: no recording another test left behind is offered.
    const std::string tmp = dir_.File("tmp");
    QDir().mkpath(QString::fromStdString(tmp));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", QString::fromStdString(tmp));
    recorder_.setProcessEnvironment(env);
    recorder_.setProcessChannelMode(QProcess::ForwardedChannels);
    // Taken before launch, so a second StartRecorder in one test does not match the previous run's
    // lines.
    logMark_ = Log().size();
    recorder_.start(QString::fromStdString(dir_.File("RiviveZuzuve")), {});
    ASSERT_TRUE(recorder_.waitForStarted());
    // Waits up to 20 s for exactly one main window.
    auto main = testsupport::WaitForWindows(kMainWindow, 1, 20000);
    ASSERT_EQ(main.size(), 1u) << "the main window did not come up";
    main_ = main[0];
    ASSERT_TRUE(WaitForLog("Start Rivive Zuzuve.exe"));
    QThread::msleep(500);
    // Read once here; PageControl and ClickStart aim at points relative to it.
    mainRect_ = ClientRect(main_);
}

bool WaylandDesktop::QuitRecorder() {
    // Closed as by the window's close button in the desktop's own title bar.
    testsupport::Run("swaymsg", {"[title=\"^Velmora Zudodo Raridevi$\"] kill"});
    return recorder_.waitForFinished(15000);
}

std::string WaylandDesktop::Log() const {
    return testsupport::ReadFile(dir_.File("Diary/RiviveZuzuve.log"));
}

bool WaylandDesktop::WaitForLog(const std::string& text, int seconds) const {
    return testsupport::WaitUntil([&] { return Log().find(text, logMark_) != std::string::npos; },
                                  std::chrono::seconds(seconds));
}

void WaylandDesktop::StartBands() {
    // foot with no padding, its eight regular colours and grey background set so the bands script
    // draws in known colours.
    QStringList args{"--app-id=rzbands", "--title=rzbands",
                     QString("--window-size-pixels=%1x%2").arg(kBandsPlace.width()).arg(kBandsPlace.height()),
                     "-o", "pad=0x0"};
    const char* colours[] = {"e00000", "00c000", "2040ff", "e0e000",
                             "00e0e0", "e000e0", "ffffff", "ff8000"};
    for (int i = 0; i < 8; ++i) args << "-o" << QString("colors.regular%1=%2").arg(i).arg(colours[i]);
    args << "-o" << "colors.background=808080"
         << "sh" << QString(RZ_SOURCE_DIR "/tests/support/moving_bands.sh");
    bands_.start("foot", args);
    ASSERT_TRUE(bands_.waitForStarted());
    // Until sway's tree shows the app id, the move below would match no window.
    ASSERT_TRUE(testsupport::WaitUntil(
        [] {
            return testsupport::Run("swaymsg", {"-t", "get_tree"}).find("\"rzbands\"") !=
                   std::string::npos;
        },
        std::chrono::seconds(10)))
        << "the bands client did not come up";
    testsupport::Run("swaymsg", {QString("[app_id=rzbands] move position %1 %2")
                                     .arg(kBandsPlace.x()).arg(kBandsPlace.y()).toStdString()});
    // Gives the output a frame with the client in its new place.
    QThread::msleep(300);
}

QImage WaylandDesktop::Grim(const std::string& name, const std::string& output) {
    const std::string path = dir_.File(name + ".png");
    // With an output name only that output is shot; otherwise grim takes the whole layout.
    testsupport::Run("grim", output.empty() ? std::vector<std::string>{path}
                                            : std::vector<std::string>{"-o", output, path});
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

QImage WaylandDesktop::XWindowImage(const std::string& window, const std::string& name) {
    const std::string path = dir_.File(name + ".png");
    // The window's own picture as X holds it, independent of what the compositor shows.
    testsupport::Run("import", {"-window", window, path});
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

QRect WaylandDesktop::ClientRect(const std::string& window) {
    const testsupport::WindowRect r = testsupport::WindowGeometry(window);
    return QRect(r.x, r.y, r.width, r.height);
}

QPoint WaylandDesktop::PageControl(int id) const {
    constexpr int kPageX = 54, kPageY = 125;  // the page area of the main window, in pixels
    // A control's centre from the region page template, converted from dialog units and offset by
    // the page's place in the main window; radio buttons are aimed 4 units from their left edge
    // instead of at their middle.
    for (const auto& c : resources::FindDialogTemplate(resources::IDD_REGION_PAGE)->controls)
        if (c.id == id)
            return {mainRect_.x() + kPageX +
                        platform::DialogUnitsToPixelsX(
                            c.x + (c.kind == platform::ControlKind::RadioButton ? 4 : c.w / 2)),
                    mainRect_.y() + kPageY + platform::DialogUnitsToPixelsY(c.y + c.h / 2)};
    // Returns (0, 0) after reporting the missing id.
    ADD_FAILURE() << "no control " << id;
    return {};
}

void WaylandDesktop::Click(QPoint at) {
    // Without --sync: XWayland may keep the pointer where it is for a while, and xdotool then
    // waits; the X server takes the move before the click all the same.
    Xdo({"mousemove", std::to_string(at.x()), std::to_string(at.y())});
    // Gives the move time to land before the press.
    QThread::msleep(100);
    Xdo({"click", "1"});
}

// --clearmodifiers keeps held modifiers from changing the key sent.
void WaylandDesktop::Key(const char* key) { Xdo({"key", "--clearmodifiers", key}); }

void WaylandDesktop::ClickStart() {
    // The rectangle SkinButtonRect gives for kSkinButtons[4] at 653 x 450, relative to the main
    // window; the click goes to its centre.
    const platform::Rect start = app::SkinButtonRect(app::kSkinButtons[4], 653, 450);
    Click({mainRect_.x() + (start.left + start.right) / 2,
           mainRect_.y() + (start.top + start.bottom) / 2});
}

std::string WaylandDesktop::WaitForSaved() {
    // Up to 30 s for one message box; it is activated before Return so the key reaches it.
    auto box = testsupport::WaitForWindows(kMessageBox, 1, 30000);
    if (box.size() != 1) return {};
    Xdo({"windowactivate", "--sync", box[0]});
    Key("Return");
    const QStringList files =
        QDir(QString::fromStdString(Out())).entryList({"Recorder-*.avi"}, QDir::Files, QDir::Time);
    return files.isEmpty() ? std::string() : Out() + "/" + files.front().toStdString();
}

std::vector<std::string> WaylandDesktop::Frames(const std::string& avi, const std::string& folder,
                                                QRect crop) {
    const std::string dir = dir_.File(folder);
    QDir().mkpath(QString::fromStdString(dir));
    // Every frame is decoded to an RGB PNG; with a crop only that width:height:x:y part is
    // written.
    std::vector<std::string> args{"-v", "error", "-i", avi, "-pix_fmt", "rgb24"};
    if (!crop.isEmpty())
        args.insert(args.end(), {"-vf", QString("crop=%1:%2:%3:%4").arg(crop.width())
                                            .arg(crop.height()).arg(crop.x()).arg(crop.y())
                                            .toStdString()});
    args.push_back(dir + "/f%03d.png");
    int code = -1;
    testsupport::Run("ffmpeg", args, &code, 120000);
    std::vector<std::string> paths;
    // A failed or timed-out ffmpeg (120 s) gives an empty list; otherwise the zero-padded names
    // sort in frame order.
    if (code != 0) return paths;
    for (const QString& name : QDir(QString::fromStdString(dir)).entryList({"f*.png"}, QDir::Files))
        paths.push_back(dir + "/" + name.toStdString());
    return paths;
}

std::string VideoSize(const std::string& path) {
    std::string out = testsupport::Run("ffprobe", {"-v", "error", "-select_streams", "v:0",
                                                   "-show_entries", "stream=width,height", "-of",
                                                   "csv=p=0:s=x", path});
    // Only the first line, for example "1920x1080".
    return out.substr(0, out.find('\n'));
}

bool InTwoMonitorSession() { return std::getenv("RZ_TWO_MONITORS") != nullptr; }

bool RunInTwoMonitorSession(const std::string& name) {
    std::vector<std::string> args{"--wayland", "--two-monitors"};
    if (std::getenv("RZ_STANDIN_PORTAL")) args.push_back("--standin-portal");
    args.insert(args.end(), {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name});
    int code = -1;
    const std::string out = testsupport::Run(RZ_SOURCE_DIR "/scripts/session", args, &code, 240000);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return code == 0;
}

std::string StandIn(const std::string& method, std::vector<std::string> args) {
    // Calls a method of /rz/standin under the portal's bus name and returns the printed reply.
    std::vector<std::string> all{"--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop",
                                 "/rz/standin", "rz.test.StandIn." + method};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::Run("dbus-send", all);
}

double Differing(const QImage& a, const QImage& b, QRect rect, QPoint offset) {
    // Share of rect's pixels of a that differ at all from b shifted by offset; an offset of
    // -rect.topLeft() maps screen places into a window image. An empty rect gives 1.0.
    long long differ = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            differ += a.pixel(x, y) != b.pixel(x + offset.x(), y + offset.y());
    const double pixels = double(rect.width()) * rect.height();
    return pixels > 0 ? differ / pixels : 1.0;
}

void StandInDesktop::SetUp() {
    WaylandDesktop::SetUp();
    // Returns after a base skip so its reason stands.
    if (IsSkipped()) return;
    if (!std::getenv("RZ_STANDIN_PORTAL"))
        GTEST_SKIP() << "needs the stand-in portal: scripts/session --wayland --standin-portal";
}

}  // namespace wayland
