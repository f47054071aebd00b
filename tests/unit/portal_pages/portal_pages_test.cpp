// The pages on the portal back end (a Wayland session): what they say about what the desktop
// does not give. This executable forces the portal back end before anything reads it.
#include "app/options_dlg.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/wayland/screen_backend.h"
#include "video_settings/video_dlg.h"
#include "unit/video_settings/page_fixture.h"

#include <QLabel>
#include <cstdlib>
#include <memory>

namespace {

const bool kForcedPortal = setenv("RZ_SCREEN_BACKEND", "portal", 1) == 0;

class NoHotKeys : public platform::HotKeys {
public:
    bool Register(platform::WindowHandle, int, unsigned, int) override { return true; }
    bool Unregister(platform::WindowHandle, int) override { return true; }
};

class PortalPagesTest : public PageTest {};

TEST_F(PortalPagesTest, HighlightClickIsOffOnThePortalWithATipSayingWhy) {
    ASSERT_TRUE(kForcedPortal && platform::UsesScreenCastPortal());
    settings_.RecordMouse = 1;
    settings_.ClickHighMouse = 1;
    video_settings::CVideoDlg page(settings_, &main_);
    using video_settings::CVideoDlg;
    EXPECT_FALSE(page.Control(CVideoDlg::kClickHighMouse)->isEnabled());
    EXPECT_EQ(page.Control(CVideoDlg::kClickHighMouse)->toolTip(),
              QString::fromUtf8(GetText("Video", "ClickLightWayland")));
    EXPECT_TRUE(page.Control(CVideoDlg::kHighLightMouse)->isEnabled());
    EXPECT_TRUE(page.Control(CVideoDlg::kSettingButton)->isEnabled());
}

TEST_F(PortalPagesTest, OptionsSayHotKeysWorkOnlyWhileARecorderWindowHasTheFocus) {
    ASSERT_TRUE(platform::UsesScreenCastPortal());
    NoHotKeys keys;
    app::COptionsDlg dialog(settings_, keys, 0);
    const int height = dialog.height();
    dialog.show();
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("HotKeysWayland"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromUtf8(GetText("Option", "HotKeysWayland")));
    EXPECT_TRUE(note->isVisible());
    EXPECT_GT(dialog.height(), height) << "the dialog grows to show it";
    EXPECT_LE(note->geometry().bottom(), dialog.height());
    dialog.hide();
}

}  // namespace
