// The control command's arguments, and the status line the recorder answers with.
#include "app/control_command.h"
#include "platform/desktop/control_bus.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using app::ControlRequest;
using platform::ControlCommand;

// Each row gives the arguments and the expected kind. The command is compared only for Command,
// and the count and tray flag only for kinds other than Invalid. Toolkit options such as "-style
// fusion" and "-display :1" pass together with their values, so ":1" is not named as an unknown
// option; a lone "-reverse" passes as well.
TEST(ControlCommandLine, EachCommandAloneOptionsOfTheToolkitPassAndMistakesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        ControlRequest::Kind kind;
        ControlCommand command;
        // -1 when "--save-replay" has no count; "30" gives 30.
        int seconds;
        bool tray;
        // Compared with find, so the parsed message only has to contain this text, e.g. the quoted
        // bad count '1e3'.
        const char* error;  // part of the message, for Invalid
    } cases[] = {
        {{}, ControlRequest::Recorder, ControlCommand::Start, -1, false, ""},
        {{"--tray"}, ControlRequest::Recorder, ControlCommand::Start, -1, true, ""},
        {{"-style", "fusion", "--tray"}, ControlRequest::Recorder, ControlCommand::Start, -1, true, ""},
        {{"-display", ":1", "--status"}, ControlRequest::Status, ControlCommand::Start, -1, false, ""},
        {{"-reverse"}, ControlRequest::Recorder, ControlCommand::Start, -1, false, ""},
        {{"--start"}, ControlRequest::Command, ControlCommand::Start, -1, false, ""},
        {{"--stop"}, ControlRequest::Command, ControlCommand::Stop, -1, false, ""},
        {{"--pause"}, ControlRequest::Command, ControlCommand::Pause, -1, false, ""},
        {{"--resume"}, ControlRequest::Command, ControlCommand::Resume, -1, false, ""},
        {{"--toggle"}, ControlRequest::Command, ControlCommand::Toggle, -1, false, ""},
        {{"--replay-start"}, ControlRequest::Command, ControlCommand::ReplayStart, -1, false, ""},
        {{"--replay-stop"}, ControlRequest::Command, ControlCommand::ReplayStop, -1, false, ""},
        {{"--save-replay"}, ControlRequest::Command, ControlCommand::SaveReplay, -1, false, ""},
        {{"--save-replay", "30"}, ControlRequest::Command, ControlCommand::SaveReplay, 30, false, ""},
        {{"--status"}, ControlRequest::Status, ControlCommand::Start, -1, false, ""},
        {{"--help"}, ControlRequest::Help, ControlCommand::Start, -1, false, ""},
        {{"-h"}, ControlRequest::Help, ControlCommand::Start, -1, false, ""},
        {{"--version"}, ControlRequest::Version, ControlCommand::Start, -1, false, ""},
        {{"--save-replay", "0"}, ControlRequest::Invalid, ControlCommand::SaveReplay, -1, false, "'0'"},
        {{"--save-replay", "1e3"}, ControlRequest::Invalid, ControlCommand::SaveReplay, -1, false, "'1e3'"},
        {{"--save-replay", "9999999"}, ControlRequest::Invalid, ControlCommand::SaveReplay, -1, false, "'9999999'"},
        {{"--start", "--stop"}, ControlRequest::Invalid, ControlCommand::Start, -1, false, "one command at a time"},
        {{"--stat"}, ControlRequest::Invalid, ControlCommand::Start, -1, false, "unknown option '--stat'"},
        {{"start"}, ControlRequest::Invalid, ControlCommand::Start, -1, false, "unknown option 'start'"},
    };
    for (const Case& c : cases) {
        // Every argument is followed by a blank; the joined text is printed with a failure to name
        // the row.
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        const ControlRequest r = app::ParseControlRequest(c.args);
        EXPECT_EQ(r.kind, c.kind) << shown;
        // For Invalid rows only the message is checked, so the command, seconds and tray columns
        // of those rows are never compared.
        if (r.kind == ControlRequest::Invalid) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << shown << ": " << r.error;
            continue;
        }
        // The command is compared only for Command rows; for the other kinds it is not looked at.
        if (r.kind == ControlRequest::Command) {
            EXPECT_EQ(r.command, c.command) << shown;
        }
        EXPECT_EQ(r.seconds, c.seconds) << shown;
        EXPECT_EQ(r.tray, c.tray) << shown;
    }
}

// Hours are not padded: 3725 s is 1 h, 2 min and 5 s, which gives "1:02:05". A negative time such
// as -4 shows as 0:00:00, and an empty last file shows as "none".
TEST(ControlStatusLine, StateTimeReplayBufferAndLastFile) {
    // A default-constructed status reads as idle, with the buffer off and nothing saved.
    EXPECT_EQ(platform::ControlStatusLine({}), "idle 0:00:00, replay buffer off, last saved: none");
    EXPECT_EQ(platform::ControlStatusLine({"recording", 3725, false, "/v/Recorder-12-14_031500.avi"}),
              "recording 1:02:05, replay buffer off, last saved: /v/Recorder-12-14_031500.avi");
    EXPECT_EQ(platform::ControlStatusLine({"paused", 59, true, ""}), "paused 0:00:59, replay buffer on, last saved: none");
    EXPECT_EQ(platform::ControlStatusLine({"recording", -4, false, ""}),
              "recording 0:00:00, replay buffer off, last saved: none");
    // A non-empty sixth field is put after "replay buffer on holding"; without one the text stops
    // at "on".
    EXPECT_EQ(platform::ControlStatusLine({"recording", 40, true, "", false, "the last 30.0 s (1.2 MB in memory)"}),
              "recording 0:00:40, replay buffer on holding the last 30.0 s (1.2 MB in memory), last saved: none");
}

}  // namespace
