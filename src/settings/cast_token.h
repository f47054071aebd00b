#pragma once
// The screen cast's restore tokens in Config.ini ([Screen Cast] RestoreToken for the monitor,
// WindowRestoreToken for a picked window).
#include "platform/wayland/portal_screencast.h"

#include <string>

namespace settings {

std::string LoadCastToken(const std::string& iniPath, platform::wayland::CastSource source);
// An empty token removes the permission. False when Config.ini could not be written.
bool SaveCastToken(const std::string& iniPath, platform::wayland::CastSource source,
                   const std::string& token);

// Makes Config.ini at `iniPath` the screen cast's token store.
void InstallCastTokenStore(const std::string& iniPath);

}  // namespace settings
