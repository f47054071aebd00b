/*
 * Checks the static resource tables and the builders that turn them into Qt objects. Dialog
 * templates measured in dialog units become widgets placed in pixels, and menu templates become
 * QMenus whose actions carry command ids. Cursor, icon, status-label and skin-layout tables give
 * fixed values. Each test looks templates up by id, builds them onto a throwaway QWidget or QMenu,
 * and compares the result with hard-coded pixel rectangles and ids, so a change to a table or to
 * the unit conversion shows up here as a mismatch.
 */
#include "app/main_skin_layout.h"
#include "app/status_lines.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/menu_template.h"
#include "resources/cursors.h"
#include "resources/dialog_templates.h"
#include "resources/menus.h"
#include "resources/resource_ids.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// The expected values fit a horizontal factor of 3/2 and a vertical one of 13/8, with halves
// rounded away from zero. For example, 4 units give 6 and 6.5, so 6 and 7 pixels; -3 gives -4.5,
// so -5.
TEST(DialogUnits, RoundHalfAwayFromZeroWithTheFixedBaseUnits) {
    struct Case {
        int units, x, y;
    } cases[] = {{0, 0, 0},   {1, 2, 2},     {2, 3, 3},     {3, 5, 5},       {4, 6, 7},
                 {8, 12, 13}, {-3, -5, -5}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DialogUnitsToPixelsX(c.units), c.x) << c.units;
        EXPECT_EQ(platform::DialogUnitsToPixelsY(c.units), c.y) << c.units;
    }
    // 435 times 3/2 is 652.5, which rounds to 653, and 277 times 13/8 is 450.125, which rounds to
    // 450; that is the pixel size the main window checks expect.
    EXPECT_EQ(platform::DialogUnitsToPixelsX(435), 653);
    EXPECT_EQ(platform::DialogUnitsToPixelsY(277), 450);
}

TEST(DialogTemplates, EveryTemplateIsConsistentAndBuildsWithItsIds) {
    // Exactly these template ids must exist, so adding or removing a dialog template means
    // updating this set.
    const std::set<int> expected{100, 102, 129, 130, 131, 132, 133, 136, 138, 147, 149, 152};
    std::set<int> found;
    for (const platform::DialogTemplate* t : resources::AllDialogTemplates()) {
        found.insert(t->id);
        // The lookup by id must return the very object the list holds.
        EXPECT_EQ(resources::FindDialogTemplate(t->id), t);
        std::set<int> ids;
        for (const platform::ControlTemplate& c : t->controls) {
            // Id -1 may repeat, so it is left out of the duplicate check and out of the lookup
            // check after the build.
            if (c.id != -1) {
                EXPECT_TRUE(ids.insert(c.id).second) << t->id << " repeats " << c.id;
            }
            EXPECT_GE(c.x, 0) << t->id << "/" << c.id;
            EXPECT_GE(c.y, 0) << t->id << "/" << c.id;
            EXPECT_LE(c.x + c.w, t->width) << t->id << "/" << c.id;
            // Drop lists are checked only against the width, so their height may reach past the
            // bottom edge.
            if (c.kind != platform::ControlKind::DropList) {
                EXPECT_LE(c.y + c.h, t->height) << t->id << "/" << c.id;
            }
        }
        QWidget dialog;
        // BuildDialog returns how many controls it made, and that must equal one widget per
        // template control.
        EXPECT_EQ(platform::BuildDialog(*t, &dialog), static_cast<int>(t->controls.size()));
        // Every distinct id must be found again in the built widget.
        for (int id : ids) EXPECT_NE(platform::GetDlgItem(&dialog, id), nullptr) << t->id << "/" << id;
    }
    EXPECT_EQ(found, expected);
    // An id lying between existing ones (100 and 102) finds nothing.
    EXPECT_EQ(resources::FindDialogTemplate(101), nullptr);
}

TEST(DialogBuilder, MainTemplatePlacesControlsInPixels) {
    QWidget dialog;
    // BuildDialog also sizes the parent widget from the template.
    platform::BuildDialog(*resources::FindDialogTemplate(resources::IDD_MAIN), &dialog);
    EXPECT_EQ(dialog.size(), QSize(653, 450));
    struct Case {
        int id;
        QRect pixels;
    } cases[] = {
        {1006, QRect(54, 125, 531, 229)},  // the page area
        {1039, QRect(30, 377, 138, 13)},
        {1052, QRect(18, 68, 98, 36)},
    };
    for (const auto& c : cases) {
        QWidget* w = platform::GetDlgItem(&dialog, c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_EQ(w->geometry(), c.pixels) << c.id;
    }
    // The page-area control is built hidden; the main window places its pages on this same
    // rectangle.
    EXPECT_FALSE(platform::GetDlgItem(&dialog, 1006)->isVisibleTo(&dialog));
    auto* line = qobject_cast<QLabel*>(platform::GetDlgItem(&dialog, 1039));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Information size");
    // SetDlgItemText reaches the QLabel found by id, so the label object itself changes.
    platform::SetDlgItemText(&dialog, 1039, "changed");
    EXPECT_EQ(line->text(), "changed");
    platform::SetDlgItemText(&dialog, 4242, "nothing");  // no such control: no effect
    // The failed lookup confirms that the earlier call created no control for 4242.
    EXPECT_EQ(platform::GetDlgItem(&dialog, 4242), nullptr);
}

TEST(DialogBuilder, AFactoryCanSupplyItsOwnControls) {
    QWidget dialog;
    int made = 0;
    // A factory that returns nullptr leaves that control to the builder's default. A returned
    // widget replaces it, and the builder still gives it the template's geometry, as the check of
    // 1003 shows.
    platform::BuildDialog(*resources::FindDialogTemplate(resources::IDD_STATUS), &dialog,
                          [&](const platform::ControlTemplate& c, QWidget* parent) -> QWidget* {
                              if (c.id != 1003) return nullptr;
                              ++made;
                              auto* w = new QWidget(parent);
                              w->setObjectName("own");
                              return w;
                          });
    // The factory is consulted for every control, but only 1003 took its widget.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(platform::GetDlgItem(&dialog, 1003)->objectName(), "own");
    EXPECT_EQ(platform::GetDlgItem(&dialog, 1003)->geometry(), QRect(62, 0, 24, 24));
}

TEST(Menus, TrayAndHelpMenusCarryTheirCommands) {
    struct Case {
        int menu;
        std::vector<int> commands;  // 0 = separator
    } cases[] = {
        {resources::IDR_TRAY_MENU, {32771, 32772, 32773, 0, 32775, 32776, 0, 32774}},
        {resources::IDR_HELP_MENU, {32783, 32791, 32782, 32778, 0, 32784}},
    };
    for (const auto& c : cases) {
        const platform::MenuTemplate* t = resources::FindMenuTemplate(c.menu);
        ASSERT_NE(t, nullptr);
        // BuildMenu with no parent returns a menu that the unique_ptr must delete.
        std::unique_ptr<QMenu> menu(platform::BuildMenu(*t, nullptr));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(c.commands.size()));
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            // A separator's command is 0, so one list checks both the action's kind and its
            // command.
            EXPECT_EQ(actions[static_cast<qsizetype>(i)]->isSeparator(), c.commands[i] == 0);
            EXPECT_EQ(platform::CommandOf(actions[static_cast<qsizetype>(i)]), c.commands[i]);
        }
    }
    std::unique_ptr<QMenu> help(
        platform::BuildMenu(*resources::FindMenuTemplate(resources::IDR_HELP_MENU), nullptr));
    ASSERT_NE(platform::FindMenuItem(help.get(), 32778), nullptr);
    EXPECT_EQ(platform::FindMenuItem(help.get(), 32778)->text(), "Open Log File");
    // FindMenuItem returns null for a command the menu does not hold.
    EXPECT_EQ(platform::FindMenuItem(help.get(), 1), nullptr);
    EXPECT_EQ(resources::FindMenuTemplate(140), nullptr);
}

TEST(Cursors, OverlayCursorHasItsHotSpot) {
    // The overlay cursor is a picture with its own hot spot, while kIdcHand maps to Qt's built-in
    // pointing-hand shape.
    QCursor overlay = resources::LoadCursorResource(resources::kIdcOverlay);
    EXPECT_EQ(overlay.hotSpot(), QPoint(5, 12));
    EXPECT_FALSE(overlay.pixmap().isNull());
    EXPECT_EQ(resources::LoadCursorResource(resources::kIdcHand).shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(resources::LoadIconResource(resources::IDR_MAINFRAME).isNull());
}

TEST(StatusLines, FormatLabelsCoverTheSevenCodesOnly) {
    struct Case {
        int code;
        const char* label;
    } cases[] = {
        {99, nullptr},
        {100, "AVI - Audio Video Interleaved"},
        {101, "FLV - Flash Video Format"},
        {102, "MP4 - MPEG-4 Video"},
        {103, "MPEG-1 Movie"},
        {104, "WMV - Windows Media Video"},
        {105, "MPEG-2 Movie"},
        {106, "SWF - SWF Video Format"},
        {107, nullptr},
    };
    // Only 100 to 106 have labels. For 99 and 107, just outside that range, there is no label, and
    // VideoTypeLineText returns false and leaves its out-parameter untouched.
    for (const auto& c : cases) {
        const char* label = app::VideoFormatLabel(c.code);
        if (!c.label) {
            EXPECT_EQ(label, nullptr) << c.code;
            std::string text = "unchanged";
            EXPECT_FALSE(app::VideoTypeLineText(c.code, text));
            EXPECT_EQ(text, "unchanged");
        } else {
            ASSERT_NE(label, nullptr) << c.code;
            EXPECT_STREQ(label, c.label);
        }
    }
}

TEST(SkinLayout, ButtonsMeasureFromTheRightAndBottomEdges) {
    struct Case {
        int id, x, y;
    } cases[] = {{app::IDC_MINI, 604, 8},    {app::IDC_CLOSE, 627, 8},
                 {app::IDC_OPTION, 538, 39}, {app::IDC_START, 393, 382},
                 {app::IDC_STOP, 553, 382},  {app::IDC_TAB_OUTPUT, 327, 71}};
    for (const auto& c : cases) {
        const app::SkinButtonPlace* place = nullptr;
        // The search is linear and the last matching id wins; a missing id fails the assert below.
        for (const auto& p : app::kSkinButtons)
            if (p.id == c.id) place = &p;
        ASSERT_NE(place, nullptr);
        // Positions are measured from the right and bottom edges of the 653 by 450 size passed in,
        // so a different size would shift these expected lefts and tops.
        platform::Rect r = app::SkinButtonRect(*place, 653, 450);
        EXPECT_EQ(r.left, c.x) << c.id;
        EXPECT_EQ(r.top, c.y) << c.id;
        EXPECT_EQ(r.Width(), place->width);
    }
}

}  // namespace
