#pragma once
// Fixed log lines of start-up and shutdown.
#include <string>

namespace app {

// The first line of every run, with the program's version.
std::string StartLine(const std::string& version);
constexpr const char* kQuitLine =
    "----------------------- Quit Rivive Zuzuve.exe ---------------------------";
constexpr const char* kBuiltInTextsLine =
    "No translation file could be read from Languages/: the built-in English texts are used";
// Config.ini at `path` could not be written on exit: the recorder closes all the same.
void LogSettingsNotSaved(const std::string& path);
constexpr const char* kAppName = "Rivive Zuzuve";
constexpr const char* kProductName = "Velmora Zudodo Raridevi";

}  // namespace app
