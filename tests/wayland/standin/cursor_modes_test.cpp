// The cast's cursor mode in the test's own process, on the stand-in portal with and without
// cursor metadata: without it the cast is asked for the pointer hidden or embedded as the
// recording wants, opened again when that changes (and only then), and the Video page shows the
// halo as unavailable with a tip saying why; with it nothing is opened again and the halo is
// offered.
#include "companions/phrasebook/phrasebook.h"
#include "platform/ui/dialog_builder.h"
#include "platform/wayland/screen_cast.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "video_settings/video_dlg.h"
#include "wayland/recorder/wayland_desktop.h"

#include <QLabel>

namespace wayland {
namespace {

using platform::CastPointer;
using platform::wayland::CastFault;

class StandInCursorModes : public StandInDesktop {
protected:
    void TearDown() override {
        platform::CloseScreenCast();
        StandIn("OfferCursorModes", {"uint32:7"});
        StandInDesktop::TearDown();
    }
    // The cursor modes of the SelectSources calls made since `from` (a length of Calls), in order.
    static std::vector<std::string> ModesAsked(std::size_t from) {
        const std::string calls = StandIn("Calls").substr(from);
        std::vector<std::string> modes;
        for (std::size_t at = calls.find("SelectSources"); at != std::string::npos;
             at = calls.find("SelectSources", at + 1)) {
            const std::size_t mode = calls.find("cursor_mode=", at);
            modes.push_back(calls.substr(mode + 12, 1));
        }
        return modes;
    }
    struct Page {
        Page() {
            LoadLanguageFiles(RZ_BIN_DIR "/Languages/*.xml");
            SelectLanguage("English");
            platform::BuildDialog(*resources::FindDialogTemplate(resources::IDD_MAIN), &main);
            settings.RecordMouse = settings.HighLightMouse = 1;
            page = std::make_unique<video_settings::CVideoDlg>(settings, &main);
        }
        QWidget* Halo() const { return page->Control(resources::video_page::IDC_HIGHLIGHT_MOUSE); }
        settings::RecordSettings settings;
        QWidget main;
        std::unique_ptr<video_settings::CVideoDlg> page;
    };
};

TEST_F(StandInCursorModes, WithoutMetadataTheCastFollowsTheCursorSettingAndTheHaloIsOff) {
    StandIn("OfferCursorModes", {"uint32:3"});
    const std::size_t before = StandIn("Calls").size();
    ASSERT_EQ(platform::EnsureScreenCast(10, nullptr, CastPointer::Hidden), CastFault::None);
    ASSERT_EQ(platform::EnsureScreenCast(10, nullptr, CastPointer::Hidden), CastFault::None);
    ASSERT_EQ(platform::EnsureScreenCast(10, nullptr, CastPointer::Any), CastFault::None);
    EXPECT_EQ(ModesAsked(before), std::vector<std::string>{"1"}) << "kept while the wish is the same";
    ASSERT_EQ(platform::EnsureScreenCast(10, nullptr, CastPointer::Shown), CastFault::None);
    EXPECT_EQ(ModesAsked(before), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(platform::CastEmbedsCursor());

    const Page page;
    EXPECT_FALSE(page.Halo()->isEnabled());
    EXPECT_EQ(page.Halo()->toolTip(), QString::fromUtf8(GetText("Video", "HighLightNoMetadata")));
    EXPECT_EQ(page.settings.HighLightMouse, 1) << "the setting keeps its value";
}

TEST_F(StandInCursorModes, WithMetadataThePointerIsTheRecordersAndTheHaloIsOffered) {
    const std::size_t before = StandIn("Calls").size();
    ASSERT_EQ(platform::EnsureScreenCast(10, nullptr, CastPointer::Hidden), CastFault::None);
    ASSERT_EQ(platform::EnsureScreenCast(10, nullptr, CastPointer::Shown), CastFault::None);
    EXPECT_EQ(ModesAsked(before), std::vector<std::string>{"4"});
    EXPECT_FALSE(platform::CastEmbedsCursor());

    const Page page;
    EXPECT_TRUE(page.Halo()->isEnabled());
    EXPECT_TRUE(page.Halo()->toolTip().isEmpty());
}

}  // namespace
}  // namespace wayland
