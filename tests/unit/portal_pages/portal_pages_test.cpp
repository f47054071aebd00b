// The pages on the portal back end (a Wayland session): what they say about what the desktop
// does not give. This executable forces the portal back end before anything reads it.
#include "app/options_dlg.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/screen/display_backend.h"
#include "resources/resource_ids.h"
#include "video_settings/video_dlg.h"
#include "unit/video_settings/page_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <cstdlib>
#include <memory>

namespace {

const bool kForcedPortal = setenv("RZ_SCREEN_BACKEND", "portal", 1) == 0;
// No session bus, so no portal answers: it sends no cursor metadata.
const bool kNoBus = setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/rz-no-bus", 1) == 0;

class NoHotKeys : public platform::HotKeys {
public:
    bool Register(platform::WindowHandle, int, unsigned, int) override { return true; }
    bool Unregister(platform::WindowHandle, int) override { return true; }
};

class PortalPagesTest : public PageTest {};

// Without cursor metadata the desktop draws the pointer itself: the halo is off too, with its
// own tip, and the cursor line says the desktop draws it. The settings keep their values.
TEST_F(PortalPagesTest, HighlightClickAndHaloAreOffOnThePortalWithATipSayingWhy) {
    ASSERT_TRUE(kForcedPortal && kNoBus && platform::Display().ReadsACast());
    settings_.RecordMouse = 1;
    settings_.ClickHighMouse = 1;
    settings_.HighLightMouse = 1;
    video_settings::CVideoDlg page(settings_, &main_);
    using namespace resources::video_page;
    EXPECT_FALSE(page.Control(IDC_CLICK_HIGHLIGHT)->isEnabled());
    EXPECT_EQ(page.Control(IDC_CLICK_HIGHLIGHT)->toolTip(), QString::fromUtf8(GetText("Video", "ClickLightWayland")));
    EXPECT_FALSE(page.Control(IDC_HIGHLIGHT_MOUSE)->isEnabled());
    EXPECT_EQ(page.Control(IDC_HIGHLIGHT_MOUSE)->toolTip(), QString::fromUtf8(GetText("Video", "HighLightNoMetadata")));
    EXPECT_TRUE(page.Control(IDC_SETTING)->isEnabled());

    auto* record = qobject_cast<QAbstractButton*>(page.Control(IDC_RECORD_MOUSE));
    ASSERT_NE(record, nullptr);
    record->click();  // off
    EXPECT_EQ(Line(resources::main_window::IDC_CURSOR_LINE), QString::fromUtf8(GetText("StatusInfo", "NotRecordMouse")));
    record->click();  // on again: still no halo
    EXPECT_FALSE(page.Control(IDC_HIGHLIGHT_MOUSE)->isEnabled());
    EXPECT_EQ(Line(resources::main_window::IDC_CURSOR_LINE),
              QString::fromUtf8(GetText("StatusInfo", "RecordMouseByDesktop")));
    EXPECT_EQ(settings_.HighLightMouse, 1);
    EXPECT_EQ(settings_.ClickHighMouse, 1);
}

TEST_F(PortalPagesTest, OptionsSayHotKeysWorkOnlyWhileARecorderWindowHasTheFocus) {
    ASSERT_TRUE(platform::Display().ReadsACast());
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
