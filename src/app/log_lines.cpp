/*
 * Builds the start-of-run log banner with the program's version, and logs the line written when
 * the settings cannot be saved.
 */
#include "app/log_lines.h"

#include "companions/diary/diary.h"


namespace app {

std::string StartLine(const std::string& version) {
    return "--------------------- Start Rivive Zuzuve.exe " + version + " --------------------";
}

void LogSettingsNotSaved(const std::string& path) {
    WriteLogLine("Save Settings Error!,Config File Path is " + path);
}

}  // namespace app
