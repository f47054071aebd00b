// What the desktop's portal is asked for each hot key, and what its answer gives.
#include "platform/wayland/portal_shortcuts.h"

#include <gtest/gtest.h>

namespace {

using platform::wayland::MatchGiven;
using platform::wayland::PreferredTrigger;
using platform::wayland::ShortcutGiven;
using platform::wayland::ShortcutWish;
using platform::wayland::TriggerMatches;

TEST(PortalShortcuts, TheHotKeysAreAskedForInThePortalsWords) {
    struct Case {
        unsigned mask;
        int code;
        const char* trigger;
    } cases[] = {
        {0, 119, "F8"},
        {2 | 4, 120, "CTRL+SHIFT+F9"},
        {1, 'S', "ALT+s"},        // key names as keysyms: lower-case letters
        {2 | 4 | 1, '7', "CTRL+SHIFT+ALT+7"},
        {0, 44, "Print"},
        {2, 0, ""},               // no key: no preference
        {0, 200, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PreferredTrigger(c.mask, c.code), c.trigger) << c.code;
}

TEST(PortalShortcuts, TheAnswerGivesSomeKeysPerhapsOthersAndNeverOnesNotAskedFor) {
    const std::vector<ShortcutWish> wishes{{1, "start-recording", "Start", "F8"},
                                           {2, "pause-recording", "Pause", "F9"},
                                           {3, "stop-recording", "Stop", "F10"}};
    // The desktop gave Stop other keys, refused Pause, and lists one it was not asked for.
    const auto states = MatchGiven(wishes, {{"stop-recording", "Shift+F12"},
                                            {"start-recording", "F8"},
                                            {"somebody-else", "F1"}});
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].id, 1);
    EXPECT_TRUE(states[0].given);
    EXPECT_EQ(states[0].trigger, "F8");
    EXPECT_FALSE(states[1].given);
    EXPECT_TRUE(states[0].asAsked);
    EXPECT_TRUE(states[2].given);
    EXPECT_EQ(states[2].trigger, "Shift+F12");
    EXPECT_FALSE(states[2].asAsked) << "other keys are not the keys asked for";
    // A refusal of everything (or no answer): none given.
    for (const auto& state : MatchGiven(wishes, {})) EXPECT_FALSE(state.given);
}

// The desktop's words for the keys it gave, against the keys asked for: the same modifiers and
// key, however the desktop writes them; another key, a modifier more or less, or none, is not.
TEST(PortalShortcuts, TheDesktopsWordsAreReadForTheKeysAskedFor) {
    struct Case {
        const char* asked;
        const char* given;
        bool same;
    } cases[] = {
        {"F8", "F8", true},
        {"F8", "Press F8", true},
        {"CTRL+SHIFT+F9", "Shift+Ctrl+F9", true},
        {"CTRL+SHIFT+F9", "<Control><Shift>F9", true},
        {"ALT+s", "Alt+S", true},
        {"Print", "Print Screen", true},
        {"CTRL+F10", "Press CTRL+F11", false},
        {"F10", "F1", false},
        {"F9", "Ctrl+F9", false},
        {"CTRL+F9", "F9", false},
        {"F8", "Unassigned", false},
        {"F8", "", false},
        {"", "F8", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TriggerMatches(c.asked, c.given), c.same) << c.asked << " / " << c.given;
}

}  // namespace
