// What the desktop's portal is asked for each hot key, and what its answer gives.
#include "platform/wayland/portal_shortcuts.h"

#include <gtest/gtest.h>

namespace {

using platform::wayland::MatchGiven;
using platform::wayland::PreferredTrigger;
using platform::wayland::ShortcutGiven;
using platform::wayland::ShortcutWish;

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
    EXPECT_TRUE(states[2].given);
    EXPECT_EQ(states[2].trigger, "Shift+F12");
    // A refusal of everything (or no answer): none given.
    for (const auto& state : MatchGiven(wishes, {})) EXPECT_FALSE(state.given);
}

}  // namespace
