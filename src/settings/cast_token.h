#pragma once
// The screen cast's restore token in Config.ini ([Screen Cast] RestoreToken).
#include <string>

namespace settings {

std::string LoadCastToken(const std::string& iniPath);
// An empty token removes the permission. False when Config.ini could not be written.
bool SaveCastToken(const std::string& iniPath, const std::string& token);

// Makes Config.ini at `iniPath` the screen cast's token store.
void InstallCastTokenStore(const std::string& iniPath);

}  // namespace settings
