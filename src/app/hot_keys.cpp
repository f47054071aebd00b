/*
 * Ties the Start, Pause and Stop hot keys and the replay buffer's Save to their settings fields,
 * converts key names, codes and display text, and registers them with a hot-key service.
 * HotKeySlots holds pointers to members of RecordSettings, so RegisterHotKeys reads each key's
 * flags and code from one settings object in a loop. HotKeyService returns the replacement given
 * to SetHotKeyService when there is one, else the display backend's service, fetched once and
 * cached.
 */
#include "app/hot_keys.h"

#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/message_box.h"
#include "platform/wayland/portal_shortcuts.h"
#include "platform/screen/display_backend.h"

#include <cstdint>

namespace app {

namespace {

// Null means the system's service is used; it is set only through SetHotKeyService.
platform::HotKeys* replacement = nullptr;

}  // namespace

const std::array<HotKeySlot, 3>& HotKeySlots() {
    using S = settings::RecordSettings;
    // Built once on first use. Each row follows HotKeySlot's field order: ctrl, alt, shift, code,
    // mask, so alt comes before shift here.
    static const std::array<HotKeySlot, 3> kSlots{{
        {kHotKeyStart, &S::StartCtrl, &S::StartAlt, &S::StartShift, &S::StartHotkey,
         &S::uHotkeyMaskStart, "StartHotkeyError", "RegisterStart", "start-recording",
         "ShortcutStart"},
        {kHotKeyPause, &S::PauseCtrl, &S::PauseAlt, &S::PauseShift, &S::PauseHotkey,
         &S::uHotkeyMaskPause, "PauseHotkeyError", "RegisterPause", "pause-recording",
         "ShortcutPause"},
        {kHotKeyStop, &S::StopCtrl, &S::StopAlt, &S::StopShift, &S::StopHotkey,
         &S::uHotkeyMaskStop, "StopHotkeyError", "RegisterStop", "stop-recording",
         "ShortcutStop"},
    }};
    return kSlots;
}

// Any nonzero flag counts as set: ctrl=1, shift=0, alt=2 gives MOD_CONTROL | MOD_ALT.
unsigned HotKeyMask(int ctrl, int shift, int alt) {
    unsigned mask = 0;
    if (ctrl) mask |= platform::MOD_CONTROL;
    if (shift) mask |= platform::MOD_SHIFT;
    if (alt) mask |= platform::MOD_ALT;
    return mask;
}

int KeyNameToCode(const std::string& name) {
    // A single uppercase letter or digit is its own character code: "A" gives 65 and "7" gives 55.
    // Lowercase "a" gives 0.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0];
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int number = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
            number = number * 10 + (name[i] - '0');
        }
        // A leading zero is refused, so "F0" and "F05" give 0. F1 maps to 112 and F12 to 123,
        // while "F13" gives 0.
        if (name[1] != '0' && number >= 1 && number <= 12) return 111 + number;
        return 0;
    }
    if (name == "Print Screen") return 44;
    return 0;
}

std::string KeyCodeToName(int code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return std::string(1, static_cast<char>(code));
    // The inverse of the F-key mapping: 112 gives "F1" and 123 gives "F12".
    if (code >= 112 && code <= 123) return "F" + std::to_string(code - 111);
    if (code == 44) return "Print Screen";
    return "None";
}

std::string HotKeyText(int code, unsigned mask) {
    std::string text;
    if (mask & platform::MOD_CONTROL) text += "CTRL + ";
    if (mask & platform::MOD_SHIFT) text += "SHIFT + ";
    if (mask & platform::MOD_ALT) text += "ALT + ";
    // Mask bits other than these three are ignored; code 0 leaves only the modifiers, as in "CTRL
    // + ".
    if (code != 0) text += KeyCodeToName(code);
    return text;
}

int RegisterHotKeys(platform::HotKeys& keys, platform::WindowHandle window,
                    const settings::RecordSettings& s) {
    int registered = 0;
    for (const HotKeySlot& slot : HotKeySlots()) {
        keys.Describe(slot.id, slot.name, GetText("Option", slot.description));
        // The stored mask is not used here: the flags make the mask.
        const unsigned mask = HotKeyMask(s.*slot.ctrl, s.*slot.shift, s.*slot.alt);
        if (keys.Register(window, slot.id, mask, s.*slot.code))
            ++registered;
        else
            platform::MessageBox(window, GetText("MsgBox", slot.refusedAtStart), "",
                                 platform::MB_OK);
    }
    // The replay buffer's Save: a key taken elsewhere leaves the tray and the command line.
    keys.Describe(kHotKeySaveReplay, "save-replay", GetText("Option", "ShortcutSaveReplay"));
    // The same mask is built again for the log text, so a refused Save key is logged with the
    // combination that was tried.
    if (keys.Register(window, kHotKeySaveReplay, HotKeyMask(s.SaveReplayCtrl, s.SaveReplayShift, s.SaveReplayAlt),
                      s.SaveReplayHotkey))
        ++registered;
    else
        WriteLogLine("The Save replay hot key " +
                     HotKeyText(s.SaveReplayHotkey, HotKeyMask(s.SaveReplayCtrl, s.SaveReplayShift, s.SaveReplayAlt)) +
                     " could not be registered: another program may already use it");
    // At most four: the three slots and Save.
    return registered;
}

void UnregisterHotKeys(platform::HotKeys& keys, platform::WindowHandle window) {
    // All four ids are unregistered, whether or not their registration succeeded.
    for (int id : {kHotKeyStart, kHotKeyPause, kHotKeyStop, kHotKeySaveReplay}) keys.Unregister(window, id);
}

platform::HotKeys& HotKeyService() {
    if (replacement) return *replacement;
    // On a Wayland session the desktop's portal binds them where it can; X11 grabs else.
    static platform::HotKeys& chosen = platform::Display().HotKeyService();
    return chosen;
}

platform::wayland::PortalHotKeys* PortalHotKeyService() {
    // Null whenever the current service, a replacement included, is not a PortalHotKeys.
    return dynamic_cast<platform::wayland::PortalHotKeys*>(&HotKeyService());
}

// The pointer is stored as given and never deleted here, so the caller keeps it alive while it is
// set.
void SetHotKeyService(platform::HotKeys* keys) { replacement = keys; }

}  // namespace app
