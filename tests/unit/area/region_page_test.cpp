// The Select Area page: its controls, the integer exchange, the clamping and the two modes.
#include "area_fixture.h"
#include "platform/ui/up_down_ctrl.h"
#include "resources/resource_ids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>

using namespace resources::region_page;

namespace {

using namespace areatest;
using namespace recording;
using area::Box;

// Builds the expectations as QStrings from UTF-8 literals, so they compare directly with the
// std::vector<QString> that Boxes() returns.
std::vector<QString> Texts(std::initializer_list<const char*> values) {
    std::vector<QString> out;
    for (const char* v : values) out.push_back(QString::fromUtf8(v));
    return out;
}

TEST_F(AreaPageTest, StartsFromTheSettingsWithCatalogueTextsAndScreenRanges) {
    // Cleared before the page is built, so the unchecked Show Flashing box below shows that the
    // page reads this setting rather than a default.
    settings_.FlashingRect = 0;
    MakePage();
    // The four boxes are left, top, width and height, taken from the fixture's settings.
    EXPECT_EQ(Boxes(), Texts({"100", "100", "800", "600"}));
    auto button = [&](int id) { return qobject_cast<QAbstractButton*>(Control(id)); };
    EXPECT_EQ(button(IDC_SELECT_WINDOW)->text(), "Select Window");
    EXPECT_EQ(button(IDC_SHOW_SELECTED)->text(), "Show Selected Area");
    EXPECT_EQ(qobject_cast<QGroupBox*>(Control(IDC_GROUP_SCREEN))->title(), "Screen Area");
    EXPECT_TRUE(button(IDC_SELECTED_REGION)->isChecked());
    EXPECT_FALSE(button(IDC_FULL_SCREEN)->isChecked());
    EXPECT_FALSE(button(IDC_SHOW_FLASHING)->isChecked());
    EXPECT_TRUE(button(IDC_SHOW_SELECTED)->isChecked());
    EXPECT_TRUE(Control(IDC_EDIT_LEFT)->isEnabled());
    // Each spin's upper bound follows the 1920 x 1080 screen: left and width share the screen's
    // width, and top and height share its height.
    struct Spin {
        int id, upper;
    } spins[] = {{IDC_SPIN_LEFT, 1920}, {IDC_SPIN_TOP, 1080},
                 {IDC_SPIN_WIDTH, 1920}, {IDC_SPIN_HEIGHT, 1080}};
    for (const Spin& s : spins) {
        auto* spin = qobject_cast<platform::UpDownCtrl*>(Control(s.id));
        ASSERT_NE(spin, nullptr) << s.id;
        EXPECT_EQ(spin->Lower(), 0);
        EXPECT_EQ(spin->Upper(), s.upper) << s.id;
    }
    // Building the page does not move or show the frame; only later clicks and typing add entries
    // to flashes_.
    EXPECT_TRUE(flashes_.empty());
}

TEST_F(AreaPageTest, FullScreenModeLeavesOnlyTheTwoChoicesUsable) {
    // RecordMode 1 is the full-screen mode: clicking Selected Region below stores 0 and clicking
    // Full Screen stores 1 again.
    settings_.RecordMode = 1;
    MakePage();
    for (int id : {IDC_EDIT_LEFT, IDC_EDIT_TOP, IDC_EDIT_WIDTH, IDC_EDIT_HEIGHT, IDC_LABEL_LEFT,
                   IDC_LABEL_HEIGHT, IDC_SELECT_WINDOW, IDC_SELECT_REGION, IDC_SHOW_FLASHING,
                   IDC_SHOW_SELECTED, IDC_SPIN_LEFT, IDC_SPIN_HEIGHT})
        EXPECT_FALSE(Control(id)->isEnabled()) << id;
    EXPECT_TRUE(Control(IDC_FULL_SCREEN)->isEnabled());
    EXPECT_TRUE(Control(IDC_SELECTED_REGION)->isEnabled());

    // Selected Region: everything usable, the frame flashes during recording again.
    settings_.FlashingRect = 0;
    // Clicking Selected Region turns FlashingRect back on even though it was just set to 0, and
    // adds a frame call with 0, the same value typing adds while Show Selected Area is on.
    qobject_cast<QAbstractButton*>(Control(IDC_SELECTED_REGION))->click();
    EXPECT_EQ(settings_.RecordMode, 0);
    EXPECT_EQ(settings_.FlashingRect, 1);
    EXPECT_EQ(flashes_, std::vector<int>{0});
    EXPECT_TRUE(Control(IDC_SPIN_WIDTH)->isEnabled());
    EXPECT_TRUE(Control(IDC_SHOW_SELECTED)->isEnabled());
    EXPECT_EQ(statusLine_->text().toStdString(), GetText("StatusInfo", "SelectMode"));

    // Going back to full screen adds a frame call with 1, as unchecking Show Selected Area does,
    // and greys the boxes again.
    qobject_cast<QAbstractButton*>(Control(IDC_FULL_SCREEN))->click();
    EXPECT_EQ(settings_.RecordMode, 1);
    EXPECT_EQ(flashes_, (std::vector<int>{0, 1}));
    EXPECT_FALSE(Control(IDC_EDIT_WIDTH)->isEnabled());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(Control(IDC_SELECTED_REGION))->isChecked());
    EXPECT_EQ(statusLine_->text().toStdString(), GetText("StatusInfo", "FullRecordMode"));
}

TEST_F(AreaPageTest, TypedValuesAreClampedToTheScreenAndMoveTheFrame) {
    MakePage();
    // Each row types into one box and gives all four boxes afterwards. Worked through: left 1500
    // with width 800 passes 1920, so left becomes 1920 - 800 = 1120. Width -5 becomes the largest
    // width that fits, 1920 - 1120 = 800, and later 1920 - 300 = 1620. Height 2000 becomes 1080 -
    // 100 = 980. Top 200 would end at 1180, so it stays at 100.
    struct Case {
        Box box;
        const char* typed;
        std::vector<QString> boxes;
    } cases[] = {
        {Box::Left, "1500", Texts({"1120", "100", "800", "600"})},
        {Box::Width, "-5", Texts({"1120", "100", "800", "600"})},  // 1920 - 1120
        {Box::Left, "300", Texts({"300", "100", "800", "600"})},
        {Box::Width, "-5", Texts({"300", "100", "1620", "600"})},
        {Box::Height, "2000", Texts({"300", "100", "1620", "980"})},
        {Box::Top, "200", Texts({"300", "100", "1620", "980"})},  // 200 + 980 > 1080
    };
    // Every typed value adds exactly one frame call, including the last row, where clamping leaves
    // the boxes unchanged.
    int flashes = 0;
    for (const Case& c : cases) {
        page_->Edit(c.box)->setText(c.typed);
        EXPECT_EQ(Boxes(), c.boxes) << c.typed;
        EXPECT_EQ(flashes_.size(), static_cast<std::size_t>(++flashes)) << c.typed;
    }
    EXPECT_EQ(flashes_.back(), 0);
    // The settings hold the width and height in RecordRight and RecordBottom: 1620 and 980 here,
    // not the right and bottom edges.
    EXPECT_EQ(settings_.RecordLeft, 300);
    EXPECT_EQ(settings_.RecordTop, 100);
    EXPECT_EQ(settings_.RecordRight, 1620);
    EXPECT_EQ(settings_.RecordBottom, 980);
}

TEST_F(AreaPageTest, ANonIntegerIsRefusedAndReplacedByTheStoredValue) {
    testsupport::MessageBoxRecorder boxes;
    MakePage();
    // The text with a letter, the empty text and a lone minus sign are each refused. The box goes
    // back to the stored width, 800.
    for (const char* typed : {"12a", "", "-"}) {
        page_->Edit(Box::Width)->setText(typed);
        EXPECT_EQ(BoxText(Box::Width), "800") << typed;
    }
    // One message box per refused text, so three in all.
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Enter an integer.");
    EXPECT_EQ(settings_.RecordRight, 800);
    // A good value still goes through afterwards.
    page_->Edit(Box::Width)->setText("640");
    EXPECT_EQ(settings_.RecordRight, 640);
    // The accepted value adds no message box.
    EXPECT_EQ(boxes.Boxes().size(), 3u);
}

TEST_F(AreaPageTest, TheFrameFollowsTypingOnlyWhileShowSelectedAreaIsChecked) {
    MakePage();
    auto* show = qobject_cast<QAbstractButton*>(Control(IDC_SHOW_SELECTED));
    // Unchecking clears the shared ShowSelectedArea flag and adds a single frame call with 1.
    show->click();
    EXPECT_EQ(area::ShowSelectedArea.load(), 0);
    EXPECT_EQ(flashes_, std::vector<int>{1});
    // While the box is unchecked, typing still stores the value but adds no frame call.
    page_->Edit(Box::Left)->setText("50");
    EXPECT_EQ(flashes_, std::vector<int>{1});
    EXPECT_EQ(settings_.RecordLeft, 50);
    show->click();
    EXPECT_EQ(area::ShowSelectedArea.load(), 1);
    EXPECT_EQ(flashes_, (std::vector<int>{1, 0}));
}

TEST_F(AreaPageTest, ShowFlashingRectangleSetsTheSettingOnly) {
    MakePage();
    auto* flash = qobject_cast<QAbstractButton*>(Control(IDC_SHOW_FLASHING));
    // Each click flips FlashingRect between 1 and 0. No frame call is made, so the frame itself is
    // not touched.
    flash->click();
    EXPECT_EQ(settings_.FlashingRect, 0);
    flash->click();
    EXPECT_EQ(settings_.FlashingRect, 1);
    EXPECT_TRUE(flashes_.empty());
}

TEST_F(AreaPageTest, UpDownButtonsStepTheirBoxWithinTheScreen) {
    // A top of 1079 with a height of 1 already reaches the screen's bottom edge, so stepping the
    // top up can only be clamped back.
    settings_.RecordTop = 1079;
    settings_.RecordBottom = 1;
    MakePage();
    auto* left = qobject_cast<platform::UpDownCtrl*>(Control(IDC_SPIN_LEFT));
    auto* top = qobject_cast<platform::UpDownCtrl*>(Control(IDC_SPIN_TOP));
    left->Step(1);
    EXPECT_EQ(BoxText(Box::Left), "101");
    EXPECT_EQ(settings_.RecordLeft, 101);
    top->Step(1);
    top->Step(1);
    EXPECT_EQ(BoxText(Box::Top), "1079");  // clamped: 1080 + height 1 passes the edge
    // The Down arrow in the box steps it like the spin's down button, taking the left edge from
    // 101 back to 100.
    Key(page_->Edit(Box::Left), Qt::Key_Down);
    EXPECT_EQ(BoxText(Box::Left), "100");
    // Disabled with their box (during a recording the boxes are disabled from outside).
    page_->Edit(Box::Left)->setEnabled(false);
    EXPECT_FALSE(left->isEnabled());
    // A spin that is greyed with its box ignores Step, so the box keeps 100.
    left->Step(1);
    EXPECT_EQ(BoxText(Box::Left), "100");
}

TEST_F(AreaPageTest, EnterAndEscapeLeaveThePageAlone) {
    MakePage();
    page_->show();
    // Neither key closes or hides the page.
    Key(page_.get(), Qt::Key_Escape);
    Key(page_.get(), Qt::Key_Return);
    EXPECT_TRUE(page_->isVisible());
}

}  // namespace

// One monitor: no list. Several: each by name and size and "All monitors"; a new configuration
// takes the monitor the main window is on, a choice is kept in the setting, and a change of the
// monitors refills the list.
TEST_F(AreaPageTest, FullScreenListsTheMonitorsWhenThereAreSeveral) {
    // With a single monitor the list stays hidden and no monitor name is stored.
    monitors_ = {{"HDMI-1", {0, 0, 1920, 1080}}};
    MakePage();
    auto* list = qobject_cast<QComboBox*>(Control(IDC_MONITOR));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisibleTo(page_.get()));
    EXPECT_EQ(settings_.RecordMonitor, "");

    monitors_ = {{"HDMI-1", {0, 0, 1920, 1080}}, {"DP-2", {1920, 0, 2560, 1440}}};
    mainMonitor_ = "DP-2";
    // MakePage builds a new page, so the combo box has to be looked up again below.
    MakePage();
    list = qobject_cast<QComboBox*>(Control(IDC_MONITOR));
    EXPECT_TRUE(list->isVisibleTo(page_.get()));
    std::vector<QString> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i));
    // Each monitor is listed as its name followed by its width x height, and "All monitors" comes
    // last.
    EXPECT_EQ(items, Texts({"HDMI-1 (1920x1080)", "DP-2 (2560x1440)", "All monitors"}));
    // An empty RecordMonitor counts as a new configuration, so it takes mainMonitor_ and selects
    // its row, index 1.
    EXPECT_EQ(settings_.RecordMonitor, "DP-2");
    EXPECT_EQ(list->currentIndex(), 1);

    // The "All monitors" row is stored as "*". A monitor's row is stored as that monitor's name.
    list->activated(2);
    EXPECT_EQ(settings_.RecordMonitor, "*");
    list->activated(0);
    EXPECT_EQ(settings_.RecordMonitor, "HDMI-1");

    // One unplugged: the list goes, the choice stays for when it comes back.
    desktop_->monitors.pop_back();
    // After the refresh only one monitor is left, so the list is hidden but RecordMonitor keeps
    // "HDMI-1".
    page_->RefreshMonitors();
    EXPECT_FALSE(list->isVisibleTo(page_.get()));
    EXPECT_EQ(settings_.RecordMonitor, "HDMI-1");
}
