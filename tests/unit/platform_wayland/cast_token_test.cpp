/*
 * Checks that screen-cast restore tokens are loaded from and saved to Config.ini, one key per
 * source kind, in a section of their own, leaving the other sections as they were. LoadCastToken
 * gives an empty string when the file or key is absent, SaveCastToken replaces an existing key in
 * place, and saving an empty token makes later loads empty.
 */
#include "settings/cast_token.h"
#include "settings/settings_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using platform::wayland::CastSource;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

int Count(const std::string& text, const std::string& word) {
    int n = 0;
    // Each search restarts one past the last match, so overlapping matches count; for example
    // "aaa" holds "aa" twice.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// Each kind's token (the monitor's, the picked window's) is replaced after every cast of that
// kind that starts, in a section of its own, and the rest of Config.ini stays as it was.
TEST(PortalRestoreToken, RoundTripsThroughItsOwnSectionOfConfigIni) {
    struct Case {
        CastSource source, other;
        const char* key;
    };
    // The leading "\n" in each key keeps "RestoreToken=" from also matching inside
    // "WindowRestoreToken=".
    for (const Case& c : {Case{CastSource::Monitor, CastSource::Window, "\nRestoreToken="},
                          Case{CastSource::Window, CastSource::Monitor, "\nWindowRestoreToken="}}) {
        SCOPED_TRACE(c.key);
        TempDir dir;
        const std::string path = dir.File("Config.ini");
        EXPECT_EQ(settings::LoadCastToken(path, c.source), "") << "no file yet";
        WriteFile(path, "[Video Settings]\nFrameRate=25\n");
        EXPECT_EQ(settings::LoadCastToken(path, c.source), "");

        const std::string first = "4f1c2e1a-0b7d-4c55-9b1e-3a2f6d8e9c01";
        // The other kind is saved first, so the checks below show that saving one kind leaves the
        // other kind's token in place.
        ASSERT_TRUE(settings::SaveCastToken(path, c.other, "the-other-kind"));
        ASSERT_TRUE(settings::SaveCastToken(path, c.source, first));
        EXPECT_EQ(settings::LoadCastToken(path, c.source), first);
        ASSERT_TRUE(settings::SaveCastToken(path, c.source, "second-token"));
        EXPECT_EQ(settings::LoadCastToken(path, c.source), "second-token");
        EXPECT_EQ(settings::LoadCastToken(path, c.other), "the-other-kind");

        const std::string text = ReadFile(path);
        EXPECT_NE(text.find("[Video Settings]\nFrameRate=25\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("[") + settings::kScreenCastSection + "]"), std::string::npos);
        EXPECT_EQ(text.find(first), std::string::npos) << "a spent token is not kept";
        // Exactly one key after two saves shows that the second save replaced the first rather
        // than adding to it.
        EXPECT_EQ(Count(text, c.key), 1) << "one key, replaced: " << text;

        // Refused: dropped, so the user is asked again; the other kind's stays.
        ASSERT_TRUE(settings::SaveCastToken(path, c.source, ""));
        EXPECT_EQ(settings::LoadCastToken(path, c.source), "");
        EXPECT_EQ(settings::LoadCastToken(path, c.other), "the-other-kind");
    }
}

TEST(PortalRestoreToken, AHandEditedTokenIsReadTrimmedAndAnUnwritableFileIsSaid) {
    TempDir dir;
    const std::string path = dir.File("Config.ini");
    // A hand-edited file with CRLF line ends, a lower-case key, spaces around "=", quotes and a
    // trailing space; the value is still read as abc-123.
    WriteFile(path, "[screen cast]\r\nrestoretoken = \"abc-123\" \r\nWindowRestoreToken=w-9\r\n");
    EXPECT_EQ(settings::LoadCastToken(path, CastSource::Monitor), "abc-123");
    EXPECT_EQ(settings::LoadCastToken(path, CastSource::Window), "w-9");
    // The folder does not exist, so the file cannot be written, and SaveCastToken reports this by
    // returning false.
    EXPECT_FALSE(settings::SaveCastToken(dir.File("no/such/folder/Config.ini"), CastSource::Monitor, "x"));
}

}  // namespace
