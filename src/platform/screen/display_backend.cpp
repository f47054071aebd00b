/*
 * Picks one of two DisplayBackend implementations once per process. The X11 one reads the screen
 * directly, sees clicks and uses X grabs for hot keys. The portal one reads a screen cast opened
 * on demand, and takes hot keys from the portal's shortcuts when offered, else from X grabs.
 */
#include "platform/screen/display_backend.h"

#include "platform/screen/screen_backend.h"
#include "platform/wayland/portal_shortcuts.h"
#include "platform/wayland/screen_cast.h"
#include "platform/x11/hot_keys.h"
#include "platform/x11/screen_source.h"

namespace platform {

namespace {

class X11Backend final : public DisplayBackend {
public:
    bool ReadsACast() const override { return false; }
    std::unique_ptr<ScreenSource> OpenForSnapshot() override { return OpenScreenSource(); }
    void PrepareMonitorArea() override {}
    bool DesktopPicksWindows() const override { return false; }
    bool SeesClicks() const override { return true; }
    bool DesktopDrawsPointer() const override { return false; }
    HotKeys& HotKeyService() override { return SystemHotKeys(); }
    bool HotKeysOnlyInX11Windows() override { return false; }
};

class PortalBackend final : public DisplayBackend {
public:
    bool ReadsACast() const override { return true; }
    std::unique_ptr<ScreenSource> OpenForSnapshot() override {
        // A cast opened here, when the area is chosen before the first recording, is the one the
        // recording uses.
        constexpr int kCastFrameRate = 30;
        // Any fault other than None from setting up the cast yields no source, which
        // SnapshotScreen turns into a null image.
        if (EnsureScreenCast(kCastFrameRate) != wayland::CastFault::None) return nullptr;
        return OpenCastScreenSource(nullptr);
    }
    void PrepareMonitorArea() override { UseMonitorCast(); }
    bool DesktopPicksWindows() const override { return true; }
    // A Wayland session gives no program a global click hook.
    bool SeesClicks() const override { return false; }
    // True when the cast offers no cursor metadata, so the pointer arrives painted into the
    // frames.
    bool DesktopDrawsPointer() const override { return !CastOffersCursorMetadata(); }
    HotKeys& HotKeyService() override {
        if (wayland::PortalOffersShortcuts()) return wayland::PortalShortcutService();
        return SystemHotKeys();
    }
    bool HotKeysOnlyInX11Windows() override { return !wayland::PortalOffersShortcuts(); }
};

}  // namespace

// A function-local static: the choice from ActiveScreenBackend is made at the first call, and the
// same object is returned for the rest of the process.
DisplayBackend& Display() {
    static const std::unique_ptr<DisplayBackend> backend =
        ActiveScreenBackend().backend == ScreenBackend::Portal ? std::unique_ptr<DisplayBackend>(new PortalBackend)
                                                               : std::unique_ptr<DisplayBackend>(new X11Backend);
    return *backend;
}

}  // namespace platform
