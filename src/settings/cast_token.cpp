/*
 * Reads and writes the screen cast's restore tokens in Config.ini, one key per cast source, and
 * installs the load and save pair as the platform's token store so the cast code reaches
 * Config.ini through them.
 */
#include "settings/cast_token.h"

#include "platform/core/profile.h"
#include "platform/wayland/screen_cast.h"
#include "settings/ini.h"
#include "settings/settings_table.h"

namespace settings {

namespace {

// Window picks WindowRestoreToken; every other source falls to the monitor's RestoreToken.
const TextSetting& TokenSetting(platform::wayland::CastSource source) {
    return source == platform::wayland::CastSource::Window ? kCastWindowTokenSetting
                                                            : kCastTokenSetting;
}

}  // namespace

std::string LoadCastToken(const std::string& iniPath, platform::wayland::CastSource source) {
    const TextSetting& setting = TokenSetting(source);
    // A missing key gives the setting's default.
    return CIni(iniPath).GetString(setting.section, setting.key, setting.def);
}

bool SaveCastToken(const std::string& iniPath, platform::wayland::CastSource source,
                   const std::string& token) {
    const TextSetting& setting = TokenSetting(source);
    return platform::WritePrivateProfileString(setting.section, setting.key, token.c_str(), iniPath);
}

void InstallCastTokenStore(const std::string& iniPath) {
    // Each lambda holds its own copy of iniPath, so the store keeps working after the caller's
    // string is gone.
    platform::SetCastTokenStore(
        {[iniPath](platform::wayland::CastSource source) { return LoadCastToken(iniPath, source); },
         [iniPath](platform::wayland::CastSource source, const std::string& token) {
             return SaveCastToken(iniPath, source, token);
         }});
}

}  // namespace settings
