/*
 * Loads RecordSettings from Config.ini and writes it back, driven by the settings table: integer
 * and flag keys go through kIntSettings, while the text keys and the compressed sound format are
 * handled by name. Start-up loading takes the area defaults from the main window's rectangle and
 * skips the hot-key masks, which only LoadHotKeyOptions reads. The writers return false when any
 * key failed, but still attempt the rest.
 */
#include "settings/settings_store.h"

#include "platform/core/profile.h"
#include "settings/ini.h"
#include "settings/settings_table.h"

#include <string_view>

namespace settings {

namespace {

// The result is the platform write's success for this one key.
bool WriteInt(const char* section, const char* key, std::int64_t value, const std::string& path) {
    return platform::WritePrivateProfileString(section, key, std::to_string(value).c_str(), path);
}

// The four area keys take their default from the window rectangle; every other key takes the
// table's def.
std::int32_t DefaultFor(const IntSetting& setting, const platform::Rect& window) {
    switch (setting.window) {
        case WindowDefault::Left: return window.left;
        case WindowDefault::Top: return window.top;
        case WindowDefault::Width: return window.Width();
        case WindowDefault::Height: return window.Height();
        case WindowDefault::None: break;
    }
    return setting.def;
}

// Writes through the member pointer into s; def applies when the key is missing or empty.
void Read(const CIni& ini, const IntSetting& setting, std::int32_t def, RecordSettings& s) {
    s.*setting.member = setting.kind == ValueKind::Flag
                            ? ini.GetBool(setting.section, setting.key, def)
                            : ini.GetInt(setting.section, setting.key, def);
}

// The table's keys of one section, in table order. False when any could not be written.
bool WriteSection(const RecordSettings& s, const char* section, const std::string& path) {
    bool ok = true;
    for (const IntSetting& setting : kIntSettings) {
        if (std::string_view(setting.section) != section) continue;
        const std::int32_t value = s.*setting.member;
        // A flag is written as 0 or 1 whatever nonzero value the member holds; &= records a
        // failure but lets the loop try every remaining key.
        ok &= WriteInt(section, setting.key, setting.kind == ValueKind::Flag ? (value != 0) : value, path);
    }
    return ok;
}

}  // namespace

// A 1920x1080 screen and a 640x480 window give x 640 and y 300, so the rectangle is (640, 300,
// 1280, 780); a window larger than the screen gets a negative origin.
platform::Rect CentredWindowRect(int screenWidth, int screenHeight, int windowWidth,
                                 int windowHeight) {
    int x = (screenWidth - windowWidth) / 2;
    int y = (screenHeight - windowHeight) / 2;
    return {x, y, x + windowWidth, y + windowHeight};
}

void LoadSettings(RecordSettings& s, const std::string& iniPath, const platform::Rect& window,
                  platform::WAVEFORMATEX* compressed) {
    CIni ini(iniPath);
    // The hot-key masks are skipped here, leaving those members at their initial values.
    for (const IntSetting& setting : kIntSettings)
        if (setting.reader != Reader::Options) Read(ini, setting, DefaultFor(setting, window), s);
    s.RecordMonitor = ini.GetString(kAreaSection, "RecordMonitor", "");
    s.AutoSaveDir = ini.GetString(kOutputSection, "AutoSaveDir", "");
    s.SoundInput = ini.GetString(kAudioSection, "SoundInput", "");
    s.SoundProgram = ini.GetString(kAudioSection, "SoundProgram", "");
    s.SoundProgramBinary = ini.GetString(kAudioSection, "SoundProgramBinary", "");
    // A null compressed skips the seven format keys; each value read is narrowed by that field's
    // setter.
    if (compressed)
        for (const FormatSetting& field : kFormatSettings)
            field.set(*compressed, ini.GetInt(kAudioSection, field.key, field.def));
}

void LoadHotKeyOptions(RecordSettings& s, const std::string& iniPath) {
    CIni ini(iniPath);
    // None of these hot-key keys has a window default, so plain table defaults serve.
    for (const IntSetting& setting : kIntSettings)
        if (setting.reader != Reader::StartUp) Read(ini, setting, setting.def, s);
}

bool SaveSettings(const RecordSettings& s, const std::string& path,
                  const platform::WAVEFORMATEX* compressed) {
    // Sections go in table order, each section's text keys after its integers; Global Options is
    // left to SaveGlobalOptions.
    bool ok = WriteSection(s, kAreaSection, path);
    ok &= platform::WritePrivateProfileString(kAreaSection, "RecordMonitor", s.RecordMonitor.c_str(), path);
    ok &= WriteSection(s, kOutputSection, path);
    ok &= platform::WritePrivateProfileString(kOutputSection, "AutoSaveDir", s.AutoSaveDir.c_str(), path);
    ok &= WriteSection(s, kVideoSection, path);
    ok &= WriteSection(s, kAudioSection, path);
    ok &= platform::WritePrivateProfileString(kAudioSection, "SoundInput", s.SoundInput.c_str(), path);
    ok &= platform::WritePrivateProfileString(kAudioSection, "SoundProgram", s.SoundProgram.c_str(), path);
    ok &= platform::WritePrivateProfileString(kAudioSection, "SoundProgramBinary", s.SoundProgramBinary.c_str(),
                                              path);
    // The format keys come last in [Audio Settings], after its integers and text keys.
    if (compressed)
        for (const FormatSetting& field : kFormatSettings)
            ok &= WriteInt(kAudioSection, field.key, field.get(*compressed), path);
    return ok;
}

bool SaveGlobalOptions(const RecordSettings& s, const std::string& path) {
    // Writes every [Global Options] key in the table, the hot-key masks included.
    return WriteSection(s, kGlobalSection, path);
}

}  // namespace settings
