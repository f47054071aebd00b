// The session itself: its portal casts the output over shared memory (through the shim of
// tests/support), about as often as the picture changes, with a restore token.
#include "wayland/recorder/wayland_desktop.h"

#include <QRegularExpression>

namespace wayland {
namespace {

class SessionCast : public WaylandDesktop {};

TEST_F(SessionCast, ThePortalCastsTheMovingOutputOverSharedMemory) {
    NeedCast();
    StartBands();
    int code = -1;
    const std::string out = testsupport::Run(RZ_BIN_DIR "/../tests/rz_portal_cast", {"3"}, &code);
    ASSERT_EQ(code, 0) << out << testsupport::ReadFile(std::string(std::getenv("RZ_SESSION_DIR")) +
                                                       "/portal-wlr.log");
    auto value = [&](const char* key) {
        QRegularExpressionMatch m =
            QRegularExpression(QString("%1=(\\S*)").arg(key)).match(QString::fromStdString(out));
        return m.hasMatch() ? m.captured(1) : QString();
    };
    EXPECT_EQ(value("width"), "1920") << out;
    EXPECT_EQ(value("height"), "1080") << out;
    // At most 30 a second (max_fps); the bands change 20 times a second or less on a loaded machine.
    EXPECT_GE(value("frames").toInt(), 30) << out;
    EXPECT_LE(value("frames").toInt(), 3 * 30 + 3) << out;
    EXPECT_GE(value("distinct").toInt(), 30) << out;
    EXPECT_GT(value("mean").toDouble(), 40) << "a black cast: " << out;
    EXPECT_FALSE(value("token").isEmpty()) << "no restore token: " << out;
}

}  // namespace
}  // namespace wayland
