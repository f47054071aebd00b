/*
 * Test helpers: a fixture that runs the recorder from a private copy of its program folder, and
 * free functions that measure and compare what it recorded. A test calls SetUp, then WriteConfig
 * to put Config.ini in the copy, then Start, which launches the recorder with TMPDIR pointed at a
 * folder and waits for its main window and its first log line. Log, WaitForLog and PrivateTemp
 * read state Start and the copy leave behind, while Key drives the desktop through xdotool. The
 * media functions go through ffprobe and ffmpeg, SmallTmpfs mounts a size-limited folder and
 * unmounts it when destroyed, and TrayPanel finds a panel's geometry.
 */
#include "e2e/faults/recorder_process.h"

#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace faults {

// Each test copies the program folder, so its Config.ini and Diary log belong to that test alone.
void RecorderProcess::SetUp() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    testsupport::CopyProgramFolder(program_.Path());
}

// Kills the recorder only while it still runs, and reaps it.
void RecorderProcess::TearDown() {
    if (recorder_.state() != QProcess::NotRunning) {
        recorder_.kill();
        recorder_.waitForFinished();
    }
}

void RecorderProcess::WriteConfig(const std::string& text) {
    testsupport::WriteFile(program_.File("Config.ini"), text);
}

// An empty tmpdir means the fixture's own tmp_. ASSERT fails inside this void function, so callers
// wrap it in ASSERT_NO_FATAL_FAILURE to stop there.
void RecorderProcess::Start(const std::string& tmpdir) {
    tmpdir_ = tmpdir.empty() ? tmp_.Path() : tmpdir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", QString::fromStdString(tmpdir_));
    recorder_.setProcessEnvironment(env);
    // The recorder's output goes straight to the test's own output.
    recorder_.setProcessChannelMode(QProcess::ForwardedChannels);
    recorder_.start(QString::fromStdString(program_.File("RiviveZuzuve")), {});
    ASSERT_TRUE(recorder_.waitForStarted());
    ASSERT_EQ(testsupport::WaitForWindows(kMainWindow, 1, 20000).size(), 1u)
        << "the main window did not come up";
    // The main window alone is not enough: the log line shows the recorder has finished starting.
    ASSERT_TRUE(WaitForLog("Start Rivive Zuzuve.exe"));
}

void RecorderProcess::Key(const char* key) {
    // --clearmodifiers releases held modifier keys, so the key arrives on its own.
    testsupport::Run("xdotool", {"key", "--clearmodifiers", key});
}

std::string RecorderProcess::Log() const {
    return testsupport::ReadFile(program_.File("Diary/RiviveZuzuve.log"));
}

// Rereads the whole log on each poll until the text shows or the seconds run out.
bool RecorderProcess::WaitForLog(const std::string& text, int seconds) const {
    return testsupport::WaitUntil([&] { return Log().find(text) != std::string::npos; },
                                  std::chrono::seconds(seconds));
}

// With tmpdir "/tmp/a" and uid 1000 this gives "/tmp/a/rivive-zuzuve-1000/"; a trailing slash is
// added only when missing.
std::string RecorderProcess::PrivateTemp() const {
    std::string base = tmpdir_;
    if (!base.empty() && base.back() != '/') base += '/';
    return base + "rivive-zuzuve-" + std::to_string(getuid()) + "/";
}

// Stream selector "0": the file's first stream.
double MediaSeconds(const std::string& path) { return StreamSeconds(path, "0"); }

// The end of the last packet: the largest pts + duration across all lines. Packets at
// "0.000000,0.040000" and "1.960000,0.040000" give 2.0; a line whose duration does not parse
// counts by its pts alone. -1 on a failed ffprobe or no packets.
double StreamSeconds(const std::string& path, const char* which) {
    int code = -1;
    std::string out = testsupport::Run(
        "ffprobe", {"-v", "error", "-select_streams", which, "-show_entries",
                    "packet=pts_time,duration_time", "-of", "csv=p=0", path},
        &code, 60000);
    if (code != 0) return -1;
    double end = -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        double pts = 0, duration = 0;
        char comma = 0;
        std::istringstream fields(line);
        if (fields >> pts >> comma >> duration) end = std::max(end, pts + duration);
        else if (std::istringstream(line) >> pts) end = std::max(end, pts);
    }
    return end;
}

// The container's stated duration rather than the packets'; -1 on a failed ffprobe or empty
// output.
double HeaderSeconds(const std::string& path) {
    int code = -1;
    std::string out = testsupport::Run(
        "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path},
        &code);
    if (code != 0 || out.empty()) return -1;
    return std::atof(out.c_str());
}

// Polls for up to 60 s until the folder holds an .avi whose name does not begin with '.' and
// exactly one main window is up; returns the last .avi found, or an empty string if none turned
// up.
std::string RecorderProcess::WaitForSavedAvi(const std::string& folder) const {
    std::string saved;
    testsupport::WaitUntil([&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".avi" && entry.path().filename().string()[0] != '.') saved = entry.path();
        return !saved.empty() && testsupport::FindWindows("^Rivive Zuzuve$").size() == 1;
    }, std::chrono::seconds(60));
    return saved;
}

int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    // Advancing by one counts overlapping matches: "aa" occurs twice in "aaa".
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// mounted_ records success, so the destructor unmounts only what was mounted here.
bool SmallTmpfs::Mount(const std::string& folder, int megabytes) {
    folder_ = folder;
    std::filesystem::create_directory(folder_);
    int code = -1;
    testsupport::Run("mount", {"-t", "tmpfs", "-o", "size=" + std::to_string(megabytes) + "m", "tmpfs", folder_}, &code);
    mounted_ = code == 0;
    return mounted_;
}

SmallTmpfs::~SmallTmpfs() {
    // -l unmounts lazily, so files still open there do not stop it.
    if (mounted_) testsupport::Run("umount", {"-l", folder_});
}

// The first window titled "panel"; an empty QRect when there is none.
QRect TrayPanel() {
    const std::vector<std::string> panels = testsupport::FindWindows("^panel$");
    if (panels.empty()) return {};
    const testsupport::WindowRect r = testsupport::WindowGeometry(panels[0]);
    return QRect(r.x, r.y, r.width, r.height);
}

// Decodes the whole video to 24-bit RGB and counts, frame by frame, the pixels outside 'ignored'
// where any channel differs by more than 'tolerance'. Frames must be expected's size: with 240x160
// each frame takes 115200 bytes, and output that is not a whole number of frames returns an empty
// list.
std::vector<long> PixelsOff(const std::string& video, const QImage& expected, QRect ignored, int tolerance) {
    const QImage want = expected.convertToFormat(QImage::Format_RGB32);
    int code = -1;
    const std::string raw = testsupport::Run(
        "ffmpeg", {"-v", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &code, 120000);
    const std::size_t frameBytes = static_cast<std::size_t>(want.width()) * want.height() * 3;
    std::vector<long> off;
    if (code != 0 || frameBytes == 0 || raw.size() % frameBytes != 0) return off;
    for (std::size_t at = 0; at < raw.size(); at += frameBytes) {
        long bad = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(raw.data() + at);
        for (int y = 0; y < want.height(); ++y) {
            // QRgb rows of the RGB32 image are matched against three bytes per pixel of the
            // decoded frame.
            const QRgb* row = reinterpret_cast<const QRgb*>(want.constScanLine(y));
            for (int x = 0; x < want.width(); ++x, p += 3)
                bad += !ignored.contains(x, y) &&
                       (std::abs(p[0] - qRed(row[x])) > tolerance || std::abs(p[1] - qGreen(row[x])) > tolerance ||
                        std::abs(p[2] - qBlue(row[x])) > tolerance);
        }
        off.push_back(bad);
    }
    return off;
}

}  // namespace faults
