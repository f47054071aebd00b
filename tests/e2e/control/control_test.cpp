// The recorder driven from outside: its executable's control commands and its service on a
// private session bus, through the real recorder. Every command runs with a deadline: one that
// does not end within it fails the test as a hang.
#include "e2e/app/box_text.h"
#include "e2e/faults/recorder_process.h"

#include <QProcess>
#include <algorithm>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <signal.h>
#include <sys/types.h>
#include <thread>

namespace faults {
namespace {

// The bus name the recorder's service holds: Call, the introspection and the monitor all address
// it, and the toggle test asks the bus daemon which process owns it.
constexpr const char* kService = "org.rivivezuzuve.Recorder";
constexpr const char* kPath = "/org/rivivezuzuve/Recorder";
// Run kills a command still running after this long and reports its code as -1; the Save As test
// waits this long for its own stop command too.
constexpr int kCommandDeadlineMs = 30000;  // longer than every deadline of the command itself

// What Run gathers from one command: its exit code, both output streams read whole once it has
// ended, and the wall time it took.
struct Outcome {
    int code = -1;  // -1: it did not end within the deadline
    std::string out, err;
    // Counted from just before the start, so process start-up is included; tests hold it under
    // 10000 to show an answer did not wait on a dialog.
    long ms = 0;
};

// Adds to RecorderProcess a folder for automatic saves, a session bus of its own when the session
// gives none, and helpers that run a command to its end within kCommandDeadlineMs.
class ControlTest : public RecorderProcess {
protected:
    // Base SetUp first, so a test without a display is skipped before anything is made; the config
    // is written before any Start, and the bus address is put into this process's environment so
    // the recorder Start launches and every command Run starts both inherit it.
    void SetUp() override {
        RecorderProcess::SetUp();
        if (IsSkipped()) return;
        out_ = tmp_.File("out");
        // Made now so AutoSaveDir names a folder that exists before the recorder first saves.
        std::filesystem::create_directory(out_);
        // A 240 by 160 area at (100,100), no audio, no playback, the free-space floor off, and
        // saving on its own into out_, so a stop asks for no file name.
        WriteConfig("[Area Settings]\nRecordMode=0\nRecordLeft=100\nRecordTop=100\nRecordRight=340\n"
                    "RecordBottom=260\n[Audio Settings]\nRecordAudio=0\n[Global Options]\nPlayVideo=0\n"
                    "[Output Settings]\nStopFreeSpace=0\nAutoSave=1\nAutoSaveDir=" + out_ + "\n");
        // The Wayland session's own bus carries its portal; elsewhere a private session bus, which
        // the recorder and every command started from here use.
        if (std::getenv("WAYLAND_DISPLAY") && std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
        // --print-address=1 writes the bus address to standard output, where it is read below;
        // --nofork keeps the daemon a child that TearDown can kill.
        bus_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(bus_.waitForStarted());
        // Waits for the whole address line, not a part of it.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return bus_.canReadLine(); }));
        // trimmed() drops the line's newline before the address becomes the variable.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.readLine().trimmed());
        // Only a bus started here has its variable removed in TearDown; the session's own is left
        // as it was.
        privateBus_ = true;
    }
    // The detached recorder goes first, then the fixture's own recorder in the base TearDown, then
    // the monitor, and the bus last.
    void TearDown() override {
        // A recorder a command started is no child of ours: it is found by its bus name.
        if (detached_ > 0) ::kill(detached_, SIGKILL);
        RecorderProcess::TearDown();
        // Only processes that were started are killed; waitForFinished reaps each.
        for (QProcess* p : {&monitor_, &bus_})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        // Left set, the next test under Wayland would take the dead private bus for the session's
        // own and skip starting one.
        if (privateBus_) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // Blocks until the program ends or the deadline passes; the environment is a copy of this
    // process's, so it carries the bus address set in SetUp.
    Outcome Run(const std::string& program, const QStringList& args) {
        QProcess process;
        // A recorder a command starts keeps its temporary files with the test's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", QString::fromStdString(tmp_.Path()));
        process.setProcessEnvironment(env);
        const auto began = std::chrono::steady_clock::now();
        process.start(QString::fromStdString(program), args);
        Outcome outcome;
        // A failed start and a run past the deadline both leave code at -1; the process is killed
        // and reaped so no command outlives the test.
        if (!process.waitForStarted() || !process.waitForFinished(kCommandDeadlineMs)) {
            process.kill();
            process.waitForFinished();
        } else {
            outcome.code = process.exitCode();
        }
        // Also counted for a killed command, where it comes to about kCommandDeadlineMs.
        outcome.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                         .count();
        // Read after the end, so Describe also shows what a hung command had printed before the
        // kill.
        outcome.out = process.readAllStandardOutput().toStdString();
        outcome.err = process.readAllStandardError().toStdString();
        return outcome;
    }
    // The executable from the copied program folder, the same one Start launches as the recorder.
    Outcome Command(const QStringList& args) { return Run(program_.File("RiviveZuzuve"), args); }
    Outcome Gdbus(const QStringList& args) { return Run("gdbus", args); }
    // Calls kService.<method> on kPath; gdbus prints the reply as a tuple, which tests compare
    // whole, as "(0, 'recording started')\n".
    Outcome Call(const char* method, const QStringList& args = {}) {
        return Gdbus(QStringList{"call", "--session", "--dest", kService, "--object-path", kPath, "--method",
                                 QString(kService) + "." + method} + args);
    }

    std::string out_;
    QProcess bus_, monitor_;
    pid_t detached_ = 0;
    bool privateBus_ = false;
};

// For a hung command this reads, for example, "exit -1 after 30012 ms" followed by whatever it had
// printed.
std::string Describe(const Outcome& o) {
    return "exit " + std::to_string(o.code) + " after " + std::to_string(o.ms) + " ms\nout: " + o.out +
           "\nerr: " + o.err;
}

// The lines of a stop: "recording stopped", then the saved file's path.
std::string SavedPath(const Outcome& stop) {
    // ECMAScript '.' stops at a newline and '$' here matches only the end of the text, so the path
    // must be the single last line: "recording stopped\n/t/out/a.avi\n" gives "/t/out/a.avi"; any
    // other shape gives an empty string, which tests take as nothing saved.
    std::smatch m;
    static const std::regex kStopped("recording stopped\n(.+)\n$");
    return std::regex_search(stop.out, m, kStopped) ? m[1].str() : std::string();
}

// No Start here: every command meets an empty bus, and the check at the end shows none of them
// started a recorder.
TEST_F(ControlTest, WithoutARecorderCommandsSaySoAndHelpAndVersionNeedNone) {
    // Every command here exits 2 with the same error; --toggle is left out, as the last test shows
    // it starts a recorder.
    for (const char* command : {"--status", "--stop", "--pause", "--resume", "--replay-stop", "--save-replay"}) {
        const Outcome o = Command({command});
        EXPECT_EQ(o.code, 2) << command << " " << Describe(o);
        EXPECT_NE(o.err.find("no recorder is running"), std::string::npos) << command << " " << Describe(o);
    }
    const Outcome help = Command({"--help"});
    EXPECT_EQ(help.code, 0) << Describe(help);
    for (const char* listed : {"--start", "--stop", "--pause", "--resume", "--toggle", "--status", "--replay-start",
                               "--replay-stop", "--save-replay", "--version", "Exit status"})
        EXPECT_NE(help.out.find(listed), std::string::npos) << listed << " missing from\n" << help.out;
    const Outcome version = Command({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "rivive-zuzuve 1.1.0.0\n");
    // Usage errors, each exiting 1: an unknown option, two commands at once, and seconds that are
    // not a number.
    for (const QStringList& wrong : {QStringList{"--strat"}, QStringList{"--start", "--stop"},
                                     QStringList{"--save-replay", "ten"}}) {
        const Outcome o = Command(wrong);
        EXPECT_EQ(o.code, 1) << wrong.join(' ').toStdString() << " " << Describe(o);
        EXPECT_NE(o.err.find("see --help"), std::string::npos) << Describe(o);
    }
    EXPECT_TRUE(testsupport::FindWindows(kMainWindow).empty()) << "a command started a recorder";
}

TEST_F(ControlTest, StartPauseResumeStopFromTheCommandLineWithEveryRefusal) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // One command, its expected exit code and text, and the beginning of --status afterwards.
    struct Step {
        const char* command;
        int code;
        const char* text;    // in standard output for 0, in standard error else
        const char* status;  // what --status then begins with
    };
    // Each row runs against the state the rows before it left: refusals while idle, a start, pause
    // and resume with their refusals, then the replay commands refused during the recording; only
    // the first row checks a whole status line, the later ones a prefix, since the elapsed time
    // moves.
    const Step steps[] = {
        {"--stop", 1, "not recording", "idle 0:00:00, replay buffer off, last saved: none"},
        {"--pause", 1, "not recording", "idle "},
        {"--resume", 1, "not recording", "idle "},
        {"--start", 0, "recording started", "recording "},
        {"--start", 1, "already recording", "recording "},
        {"--resume", 1, "not paused", "recording "},
        {"--pause", 0, "recording paused", "paused "},
        {"--pause", 1, "already paused", "paused "},
        {"--resume", 0, "recording resumed", "recording "},
        {"--replay-start", 1, "a recording runs", "recording "},
        {"--save-replay", 1, "the replay buffer is not running", "recording "},
        {"--replay-stop", 1, "the replay buffer is not running", "recording "},
    };
    for (const Step& step : steps) {
        const Outcome o = Command({step.command});
        EXPECT_EQ(o.code, step.code) << step.command << " " << Describe(o);
        EXPECT_NE((step.code == 0 ? o.out : o.err).find(step.text), std::string::npos)
            << step.command << " " << Describe(o);
        const Outcome status = Command({"--status"});
        EXPECT_EQ(status.code, 0) << Describe(status);
        // rfind(prefix, 0) == 0 is a test that the output begins with prefix.
        EXPECT_EQ(status.out.rfind(step.status, 0), 0u) << "after " << step.command << ": " << status.out;
    }
    // Two seconds more of recording so the saved file comes out longer than the 1.0 s checked
    // below.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Outcome stop = Command({"--stop"});
    ASSERT_EQ(stop.code, 0) << Describe(stop) << Log();
    const std::string saved = SavedPath(stop);
    ASSERT_FALSE(saved.empty()) << Describe(stop);
    // AutoSave=1 with AutoSaveDir=out_, so the file must lie under out_.
    EXPECT_EQ(saved.rfind(out_, 0), 0u) << saved;
    EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
    EXPECT_GT(MediaSeconds(saved), 1.0) << saved;

    // The saved-file message is open: the recorder still answers, and a start goes through as
    // the hot key's would.
    ASSERT_EQ(testsupport::WaitForWindows(kBox, 1, 20000).size(), 1u) << "no saved-file message";
    const Outcome boxed = Command({"--status"});
    EXPECT_EQ(boxed.code, 0) << Describe(boxed);
    // The whole line: elapsed back at 0:00:00 and the file just saved as last saved.
    EXPECT_EQ(boxed.out, "idle 0:00:00, replay buffer off, last saved: " + saved + "\n");
    EXPECT_LT(boxed.ms, 10000) << Describe(boxed);
    // From idle the toggle starts; the one after it stops and saves a second file under a new
    // name.
    const Outcome toggled = Command({"--toggle"});
    EXPECT_EQ(toggled.code, 0) << Describe(toggled) << Log();
    EXPECT_EQ(toggled.out, "recording started\n");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Outcome toggledOff = Command({"--toggle"});
    EXPECT_EQ(toggledOff.code, 0) << Describe(toggledOff) << Log();
    const std::string second = SavedPath(toggledOff);
    EXPECT_FALSE(second.empty()) << Describe(toggledOff);
    EXPECT_NE(second, saved);
    EXPECT_TRUE(std::filesystem::exists(second)) << second;
    // Both saved-file messages are open: each is answered.
    for (int left = 2; left > 0; --left) {
        // Each pass waits for exactly 'left' boxes and answers the first with Return, so the count
        // goes 2, then 1, then none.
        const auto boxes = testsupport::WaitForWindows(kBox, left, 20000);
        ASSERT_EQ(boxes.size(), static_cast<std::size_t>(left));
        testsupport::Run("xdotool", {"windowactivate", "--sync", boxes[0]});
        testsupport::Run("xdotool", {"key", "--clearmodifiers", "Return"});
    }
    ASSERT_TRUE(testsupport::WaitForWindows(kBox, 0, 20000).empty());

    // The recorder is ended while it records: the command gets a clear answer in time.
    ASSERT_EQ(Command({"--start"}).code, 0);
    // SIGTERM, followed at once by a --stop, so the stop races the recorder's shutdown; any of the
    // three answers below is accepted.
    recorder_.terminate();
    const Outcome closing = Command({"--stop"});
    // Printed because more than one outcome passes, to show which one this run took.
    std::printf("--stop while the recorder ends: %s\n", Describe(closing).c_str());
    // -1 comes only from Run's deadline.
    EXPECT_NE(closing.code, -1) << "the command hung: " << Describe(closing);
    // Stopped before it began to close, or told that it closes or has gone.
    const bool clear = (closing.code == 0 && !SavedPath(closing).empty()) ||
                       (closing.code == 1 && (closing.err.find("closing") != std::string::npos ||
                                              closing.err.find("ended before") != std::string::npos)) ||
                       (closing.code == 2 && closing.err.find("no recorder is running") != std::string::npos);
    EXPECT_TRUE(clear) << Describe(closing);
    // The recorder must exit within 60 s of the SIGTERM, after which --status exits 2 as with no
    // recorder.
    EXPECT_TRUE(recorder_.waitForFinished(60000));
    const Outcome gone = Command({"--status"});
    EXPECT_EQ(gone.code, 2) << Describe(gone);
}

// The replay buffer from the command line as a user drives it: refused while off, started,
// refusing a recording beside it, saved whole and in part to the automatic folder while it goes
// on (and by its hot key), told by --status, and stopped leaving nothing but the saved files.
TEST_F(ControlTest, ReplayBufferStartedSavedAndStoppedFromTheCommandLine) {
    // The fixture's config again, kept in a string so a ReplaySeconds line can be appended to it;
    // [Output Settings] is its last section, so the appended key lands there.
    const std::string config = "[Area Settings]\nRecordMode=0\nRecordLeft=100\nRecordTop=100\nRecordRight=340\n"
                               "RecordBottom=260\n[Audio Settings]\nRecordAudio=0\n[Global Options]\nPlayVideo=0\n"
                               "[Output Settings]\nStopFreeSpace=0\nAutoSave=1\nAutoSaveDir=" + out_ + "\n";
    WriteConfig(config);
    ASSERT_NO_FATAL_FAILURE(Start());
    // With no ReplaySeconds the buffer is refused and the error names that key.
    const Outcome off = Command({"--replay-start"});
    EXPECT_EQ(off.code, 1) << Describe(off);
    EXPECT_NE(off.err.find("ReplaySeconds"), std::string::npos) << Describe(off);
    ASSERT_EQ(Command({"--status"}).out.rfind("idle ", 0), 0u);
    // Ended and started again with ReplaySeconds=5 in the config.
    recorder_.terminate();
    ASSERT_TRUE(recorder_.waitForFinished(60000));

    WriteConfig(config + "ReplaySeconds=5\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Step {
        const char* command;
        int code;
        const char* text;  // in standard output for 0, in standard error else
    };
    // In order: both replay commands refused while off, the buffer started, then a second start, a
    // recording and a toggle all refused beside it.
    const Step before[] = {
        {"--save-replay", 1, "the replay buffer is not running"},
        {"--replay-stop", 1, "the replay buffer is not running"},
        {"--replay-start", 0, "replay buffer started: it keeps the last 5 s"},
        {"--replay-start", 1, "the replay buffer runs already"},
        {"--start", 1, "the replay buffer runs: stop it (--replay-stop) before recording"},
        {"--toggle", 1, "the replay buffer runs"},
    };
    for (const Step& step : before) {
        const Outcome o = Command({step.command});
        EXPECT_EQ(o.code, step.code) << step.command << " " << Describe(o) << Log();
        EXPECT_NE((step.code == 0 ? o.out : o.err).find(step.text), std::string::npos)
            << step.command << " " << Describe(o);
    }
    // Eight seconds, more than the five the buffer keeps, so it is full when --status is read.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    const Outcome status = Command({"--status"});
    EXPECT_NE(status.out.find("replay buffer on holding the last 5."), std::string::npos) << Describe(status);

    // With no argument the whole buffer is saved (5 s); with "2" only its last two seconds.
    struct Save {
        QStringList args;
        double seconds;
    } saves[] = {{{"--save-replay"}, 5}, {{"--save-replay", "2"}, 2}};
    std::vector<std::string> saved;
    for (const Save& save : saves) {
        const Outcome o = Command(save.args);
        ASSERT_EQ(o.code, 0) << Describe(o) << Log();
        std::smatch m;
        // The path, then the length in parentheses, and nothing else in the output.
        static const std::regex kSaved("^replay saved: (.+) \\([0-9.]+ s\\)\n$");
        ASSERT_TRUE(std::regex_search(o.out, m, kSaved)) << Describe(o);
        saved.push_back(m[1].str());
        EXPECT_EQ(saved.back().rfind(out_, 0), 0u) << saved.back();
        const double seconds = MediaSeconds(saved.back());
        // At most 0.05 s short and 1.1 s long: the "2" save passes from 1.95 s to 3.1 s.
        EXPECT_GE(seconds, save.seconds - 0.05) << saved.back();
        EXPECT_LE(seconds, save.seconds + 1.1) << saved.back();
        const Outcome after = Command({"--status"});
        EXPECT_NE(after.out.find("last saved: " + saved.back()), std::string::npos) << Describe(after);
    }
    EXPECT_NE(saved[0], saved[1]);
    // The Save replay hot key saves as the command does.
    testsupport::Run("xdotool", {"key", "F11"});
    // Waits for a third entry in out_, counting only names that do not begin with '.'.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out_))
            count += entry.path().filename().string()[0] != '.';
        return count == 3;
    })) << "F11 saved nothing\n" << Log();
    // The one entry that is not among the two command saves is the hot key's.
    for (const auto& entry : std::filesystem::directory_iterator(out_))
        if (std::find(saved.begin(), saved.end(), entry.path().string()) == saved.end()) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 3u);
    // The hot key saves the whole buffer, at least 4.95 s.
    EXPECT_GE(MediaSeconds(saved.back()), 5.0 - 0.05) << saved.back();

    const Outcome stop = Command({"--replay-stop"});
    EXPECT_EQ(stop.code, 0) << Describe(stop);
    EXPECT_EQ(stop.out, "replay buffer stopped\n");
    const Outcome idle = Command({"--status"});
    EXPECT_EQ(idle.out.rfind("idle 0:00:00, replay buffer off", 0), 0u) << Describe(idle);
    // No saved-file box, no file of the buffer's own: only the two saves.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(testsupport::FindWindows(kBox).empty());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(out_)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::sort(saved.begin(), saved.end());
    // Both lists are sorted so that directory order does not matter.
    EXPECT_EQ(files, saved) << "no other file: only the three saves";
    // Recorder and commands had TMPDIR set to tmp_; out_ lies inside it, so its saves are passed
    // over and nothing else may remain as a file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp_.Path()))
        if (entry.path().string().rfind(out_, 0) != 0)
            EXPECT_FALSE(entry.is_regular_file()) << "left in the temporary folder: " << entry.path();
}

// A start the recorder refuses with a message box (an area too small to record) is answered at
// once, the box left for the user; the command waits for no one.
TEST_F(ControlTest, AStartRefusedInAMessageBoxIsAnsweredAtOnce) {
    // Right and bottom lie left of and above the top-left corner.
    WriteConfig("[Area Settings]\nRecordMode=0\nRecordLeft=100\nRecordTop=100\nRecordRight=5\nRecordBottom=5\n"
                "[Audio Settings]\nRecordAudio=0\n[Global Options]\nPlayVideo=0\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    const Outcome start = Command({"--start"});
    EXPECT_EQ(start.code, 1) << Describe(start);
    EXPECT_NE(start.err.find("message box"), std::string::npos) << Describe(start);
    // Under 10 s: the refusal does not wait for the box to be answered.
    EXPECT_LT(start.ms, 10000) << Describe(start);
    ASSERT_EQ(testsupport::WaitForWindows(kBox, 1, 20000).size(), 1u) << "no refusal box";
    // The recorder answers while its refusal box is open, and stays idle.
    const Outcome status = Command({"--status"});
    EXPECT_EQ(status.code, 0) << Describe(status);
    EXPECT_EQ(status.out.rfind("idle ", 0), 0u) << status.out;
    e2eapp::AnswerBox(kBox, "", "Return");
    EXPECT_EQ(Command({"--status"}).out.rfind("idle ", 0), 0u);
}

// While a stop waits for the user in Save As, other commands are answered at once, and the stop
// prints the chosen file once it is saved there.
TEST_F(ControlTest, CommandsWhileSaveAsIsOpenAreAnsweredAndTheStopPrintsTheChosenFile) {
    // AutoSave=0: the stop asks for a file name in a Save As dialog.
    WriteConfig("[Area Settings]\nRecordMode=0\nRecordLeft=100\nRecordTop=100\nRecordRight=340\n"
                "RecordBottom=260\n[Audio Settings]\nRecordAudio=0\n[Global Options]\nPlayVideo=0\n"
                "[Output Settings]\nStopFreeSpace=0\nAutoSave=0\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Command({"--start"}).code, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Started by hand rather than through Run, which would block until it ends; this stop must
    // keep running while the others are asked.
    QProcess stop;
    stop.start(QString::fromStdString(program_.File("RiviveZuzuve")), {"--stop"});
    ASSERT_TRUE(stop.waitForStarted());
    const auto saveAs = testsupport::WaitForWindows("^Save As$", 1, 20000);
    ASSERT_EQ(saveAs.size(), 1u) << "no Save As dialog\n" << Log();

    struct Asked {
        const char* command;
        int code;
        const char* text;  // in standard output for 0, in standard error else
    };
    // With the dialog open the recorder already counts as idle: status answers idle, and a pause
    // or a second stop is refused as not recording.
    const Asked asked[] = {
        {"--status", 0, "idle 0:00:00, replay buffer off"},
        {"--pause", 1, "not recording"},
        {"--stop", 1, "not recording"},
    };
    for (const Asked& a : asked) {
        const Outcome o = Command({a.command});
        EXPECT_EQ(o.code, a.code) << a.command << " " << Describe(o);
        EXPECT_NE((a.code == 0 ? o.out : o.err).find(a.text), std::string::npos) << a.command << " " << Describe(o);
        EXPECT_LT(o.ms, 10000) << a.command << " " << Describe(o);
    }
    // After all those answers the first stop is still waiting.
    EXPECT_EQ(stop.state(), QProcess::Running) << "the stop did not wait for the file";

    const std::string chosen = out_ + "/chosen.avi";
    testsupport::Run("xdotool", {"windowactivate", "--sync", saveAs[0]});
    // Types the full path into the dialog, 20 ms between keys.
    testsupport::Run("xdotool", {"type", "--delay", "20", chosen});
    testsupport::Run("xdotool", {"key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(stop.waitForFinished(kCommandDeadlineMs)) << "the stop hung after the file was chosen";
    EXPECT_EQ(stop.exitCode(), 0);
    // Exactly the stop line, then the chosen path.
    EXPECT_EQ(stop.readAllStandardOutput().toStdString(), "recording stopped\n" + chosen + "\n");
    EXPECT_GT(MediaSeconds(chosen), 1.0) << chosen;
    // Answers the saved-file message the save leaves open.
    e2eapp::AnswerBox(kBox, "", "Return");
}

TEST_F(ControlTest, TheServiceThroughGdbusIntrospectedWithItsSignalsSeen) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Introspection lists methods, signals and properties with their types: s a string, x a 64-bit
    // integer, b a boolean.
    const Outcome introspect = Gdbus({"introspect", "--session", "--dest", kService, "--object-path", kPath});
    ASSERT_EQ(introspect.code, 0) << Describe(introspect);
    for (const char* member : {"Start(", "Stop(", "Pause(", "Resume(", "Toggle(", "Status(", "SaveReplay(",
                               "StateChanged(", "FileSaved(", "readonly s State", "readonly x ElapsedSeconds",
                               "readonly b ReplayBuffer", "readonly s LastSavedFile", "readonly b Saving"})
        EXPECT_NE(introspect.out.find(member), std::string::npos) << member << " missing:\n" << introspect.out;

    // Line-buffered: each signal is read as it comes.
    monitor_.start("stdbuf", {"-oL", "gdbus", "monitor", "--session", "--dest", kService, "--object-path", kPath});
    // The monitor's output is read as it comes by waitSeen below.
    ASSERT_TRUE(monitor_.waitForStarted());
    std::string seen;
    // seen keeps everything the monitor has printed, so each wait checks the whole history: a
    // signal that came before the wait began still matches.
    auto waitSeen = [&](const std::string& text) {
        return testsupport::WaitUntil([&] {
            seen += monitor_.readAllStandardOutput().toStdString();
            return seen.find(text) != std::string::npos;
        }, std::chrono::seconds(20));
    };
    // Waits for the monitor's line about the name's owner before any call, so the signals of the
    // calls below reach it.
    ASSERT_TRUE(waitSeen("is owned by")) << seen;

    const Outcome start = Call("Start");
    EXPECT_EQ(start.out, "(0, 'recording started')\n") << Describe(start);
    EXPECT_TRUE(waitSeen("StateChanged ('recording'")) << seen;
    // Reads the State property through the standard Properties interface; the reply is a variant
    // in a tuple.
    const Outcome state = Gdbus({"call", "--session", "--dest", kService, "--object-path", kPath, "--method",
                                 "org.freedesktop.DBus.Properties.Get", kService, "State"});
    EXPECT_EQ(state.out, "(<'recording'>,)\n") << Describe(state);
    EXPECT_EQ(Call("Pause").out, "(0, 'recording paused')\n");
    EXPECT_TRUE(waitSeen("StateChanged ('paused'")) << seen;
    EXPECT_EQ(Call("Resume").out, "(0, 'recording resumed')\n");
    // Two seconds of recording so FileSaved reports at least one second.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(Call("Stop").out, "(0, 'recording stopped')\n");
    EXPECT_TRUE(waitSeen("StateChanged ('idle'")) << seen;
    ASSERT_TRUE(waitSeen("FileSaved ('" + out_)) << seen;
    std::smatch m;
    // A quoted path, then the length in seconds, which gdbus may print with an "int64 " type
    // prefix.
    ASSERT_TRUE(std::regex_search(seen, m, std::regex("FileSaved \\('([^']+)', (?:int64 )?(\\d+)\\)"))) << seen;
    EXPECT_TRUE(std::filesystem::exists(m[1].str())) << m[1].str();
    EXPECT_GE(std::stoi(m[2].str()), 1) << "the recording's length in seconds";
    // A second Stop is refused with code 1 inside the reply.
    EXPECT_EQ(Call("Stop").out, "(1, 'not recording')\n");
    const Outcome status = Call("Status");
    EXPECT_EQ(status.out, "('idle 0:00:00, replay buffer off, last saved: " + m[1].str() + "',)\n")
        << Describe(status);
    e2eapp::AnswerBox(kBox, "", "Return");
}

// No Start: the toggle itself has to launch the recorder.
TEST_F(ControlTest, ToggleStartsAMinimisedRecorderWhenNoneRunsAndASecondToggleStopsIt) {
    const Outcome first = Command({"--toggle"});
    ASSERT_EQ(first.code, 0) << Describe(first);
    EXPECT_EQ(first.out, "recording started\n");
    // The bus daemon names the process that owns kService; its reply looks like "(uint32 4242,)".
    const Outcome pid = Gdbus({"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                               "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                               kService});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pid.out, m, std::regex("\\(uint32 (\\d+),\\)"))) << Describe(pid);
    // Kept so TearDown can kill this recorder, which is not recorder_.
    detached_ = static_cast<pid_t>(std::stol(m[1].str()));
    // Minimised or in the tray: not on the screen (a busy desktop may take a moment to hide it).
    EXPECT_TRUE(testsupport::WaitUntil([] { return testsupport::FindWindows(kMainWindow).empty(); },
                                       std::chrono::seconds(10)));
    // A second start while it records starts no second recorder.
    const Outcome again = Command({"--start"});
    // Refused with 1 as already recording.
    EXPECT_EQ(again.code, 1) << Describe(again);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Outcome stop = Command({"--toggle"});
    ASSERT_EQ(stop.code, 0) << Describe(stop);
    const std::string saved = SavedPath(stop);
    EXPECT_TRUE(!saved.empty() && std::filesystem::exists(saved)) << Describe(stop);
    // At most one saved-file message: it may not be up yet.
    EXPECT_LE(testsupport::FindWindows(kBox).size(), 1u);
}

}  // namespace
}  // namespace faults
