#pragma once
// Global hot keys through the desktop portal's GlobalShortcuts interface, for a Wayland session,
// where X11 key grabs reach the recorder only while one of its windows has the focus. Each key
// registered is asked of the desktop with its description and its keys as the preferred
// trigger; the desktop decides what it gives (it may give other keys, or none). Keys registered
// together are bound in one request once control returns to the event loop, and bound again when
// the user asks. Each activation reaches the registered window as WM_HOTKEY with the id, as an
// X11 hot key does.
// Thread contract: user-interface thread only (the session bus connection's thread). Nothing
// waits for the desktop: every request is answered through the event loop, or given up after
// a timeout with the reason kept.
#include "platform/screen/hot_keys.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::wayland {

// One hot key as the desktop is asked for it.
struct ShortcutWish {
    int id = 0;
    std::string name;              // the shortcut's id on the portal
    std::string description;
    std::string preferredTrigger;  // empty: no preference
};
// One shortcut as the desktop's answer lists it.
struct ShortcutGiven {
    std::string name;
    std::string trigger;  // the desktop's words for its keys (may be empty)
};
// What became of one wished-for hot key.
struct ShortcutState {
    int id = 0;
    bool given = false;
    std::string trigger;
    bool asAsked = false;  // given with the keys wished for (as far as the desktop's words tell)
};

// The portal's text of a key with modifiers (mask bits 1 ALT, 2 CTRL, 4 SHIFT): "CTRL+SHIFT+F9",
// "ALT+s"; empty for a code without a key.
std::string PreferredTrigger(unsigned mask, int vkCode);
// Whether the desktop's words for a trigger ("Press Ctrl+Shift+F9", "<Control>F9") name the
// keys of `preferred` (PreferredTrigger's text): the same modifiers and the key, case aside.
bool TriggerMatches(const std::string& preferred, const std::string& description);
// The state of each wish in order: given when the answer lists its name.
std::vector<ShortcutState> MatchGiven(const std::vector<ShortcutWish>& wishes,
                                      const std::vector<ShortcutGiven>& given);

class PortalHotKeys final : public HotKeys {
public:
    PortalHotKeys();
    ~PortalHotKeys() override;
    // True once the key is to be asked for: what the desktop gave is known only when the binding
    // has ended (Binding() false), from States().
    bool Register(WindowHandle window, int id, unsigned mask, int vkCode) override;
    bool Unregister(WindowHandle window, int id) override;
    void Describe(int id, const std::string& name, const std::string& description) override;

    // Asks the desktop again for every registered key.
    void BindAgain();
    // True while a binding waits for the desktop.
    bool Binding() const;
    // Each registered key's state after the last binding (none given before it answered).
    std::vector<ShortcutState> States() const;
    // Why the last binding gave nothing ("" when the desktop answered).
    std::string Fault() const;
    // Called after each binding ends (answered or not); null: nobody.
    void SetOnBound(std::function<void()> onBound);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// True when the session's desktop portal offers GlobalShortcuts (asked once, with a timeout).
bool PortalOffersShortcuts();
// The process-wide portal service (made at the first call).
PortalHotKeys& PortalShortcutService();

}  // namespace platform::wayland
