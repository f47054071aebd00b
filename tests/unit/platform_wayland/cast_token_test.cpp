#include "settings/cast_token.h"
#include "settings/settings_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The token is replaced after every cast that starts, in a section of its own, and the rest of
// Config.ini stays as it was.
TEST(PortalRestoreToken, RoundTripsThroughItsOwnSectionOfConfigIni) {
    TempDir dir;
    const std::string path = dir.File("Config.ini");
    EXPECT_EQ(settings::LoadCastToken(path), "") << "no file yet";
    WriteFile(path, "[Video Settings]\nFrameRate=25\n");
    EXPECT_EQ(settings::LoadCastToken(path), "");

    const std::string first = "4f1c2e1a-0b7d-4c55-9b1e-3a2f6d8e9c01";
    ASSERT_TRUE(settings::SaveCastToken(path, first));
    EXPECT_EQ(settings::LoadCastToken(path), first);
    ASSERT_TRUE(settings::SaveCastToken(path, "second-token"));
    EXPECT_EQ(settings::LoadCastToken(path), "second-token");

    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("[Video Settings]\nFrameRate=25\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("[") + settings::kScreenCastSection + "]"), std::string::npos);
    EXPECT_EQ(text.find(first), std::string::npos) << "a spent token is not kept";
    EXPECT_EQ(text.find("RestoreToken"), text.rfind("RestoreToken")) << "one key, replaced";

    // Refused: dropped, so the user is asked again.
    ASSERT_TRUE(settings::SaveCastToken(path, ""));
    EXPECT_EQ(settings::LoadCastToken(path), "");
}

TEST(PortalRestoreToken, AHandEditedTokenIsReadTrimmedAndAnUnwritableFileIsSaid) {
    TempDir dir;
    const std::string path = dir.File("Config.ini");
    WriteFile(path, "[screen cast]\r\nrestoretoken = \"abc-123\" \r\n");
    EXPECT_EQ(settings::LoadCastToken(path), "abc-123");
    EXPECT_FALSE(settings::SaveCastToken(dir.File("no/such/folder/Config.ini"), "x"));
}

}  // namespace
