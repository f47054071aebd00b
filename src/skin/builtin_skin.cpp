/*
 * Returns a built-in skin picture from the program's Qt resources in place of a bitmap under the
 * program's skins folder. The part of `path` after that folder becomes the resource name; for
 * example, with the folder "/app/skins/", "/app/skins/main.bmp" is read from ":/skins/main.bmp" as
 * a BMP and converted to RGB32. A path outside the folder, or one with no such resource, gives a
 * null image. The first call for each name writes one log line; a static set guarded by a mutex
 * keeps later calls for that name silent.
 */
#include "skin/builtin_skin.h"

#include "companions/diary/diary.h"
#include "platform/core/paths.h"
#include "platform/ui/pixels.h"

#include <QFile>
#include <QImageReader>
#include <mutex>
#include <set>

namespace skin {

QImage BuiltInSkin(const std::string& path) {
    const std::string folder = platform::GetProgramFolder() + "skins/";
    // A path equal to the folder itself has an empty name and is refused too.
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return {};
    const std::string name = path.substr(folder.size());
    const QString resource = QStringLiteral(":/skins/") + QString::fromStdString(name);
    if (!QFile::exists(resource)) return {};
    QImageReader reader(resource, "BMP");
    QImage image = platform::ToRgb32(reader.read());

    static std::mutex mutex;
    static std::set<std::string> logged;
    std::lock_guard lock(mutex);
    if (logged.insert(name).second) {
        const std::string line = "Skin bitmap " + path + " is missing or unreadable: the built-in picture is used";
        WriteLogLine(line);
    }
    return image;
}

}  // namespace skin
