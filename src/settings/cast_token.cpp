#include "settings/cast_token.h"

#include "platform/core/profile.h"
#include "platform/wayland/screen_cast.h"
#include "settings/ini.h"
#include "settings/settings_table.h"

namespace settings {

std::string LoadCastToken(const std::string& iniPath) {
    return CIni(iniPath).GetString(kCastTokenSetting.section, kCastTokenSetting.key,
                                   kCastTokenSetting.def);
}

bool SaveCastToken(const std::string& iniPath, const std::string& token) {
    return platform::WritePrivateProfileString(kCastTokenSetting.section, kCastTokenSetting.key,
                                               token.c_str(), iniPath);
}

void InstallCastTokenStore(const std::string& iniPath) {
    platform::SetCastTokenStore({[iniPath] { return LoadCastToken(iniPath); },
                                 [iniPath](const std::string& token) {
                                     return SaveCastToken(iniPath, token);
                                 }});
}

}  // namespace settings
