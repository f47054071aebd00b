/*
 * Holds the tray and Help menu templates, each a resource number followed by command and label
 * pairs, and hands out a pointer to one by its resource number.
 */
#include "resources/menus.h"

#include "resources/resource_ids.h"

namespace resources {

namespace {

// The {0, nullptr} entries stand between groups of commands, so the tray menu shows record
// controls, replay controls and Exit as three groups.
const platform::MenuTemplate kTrayMenu{IDR_TRAY_MENU,
                                       {{ID_TRAY_RECORD, "&Record"},
                                        {ID_TRAY_PAUSE, "&Pause"},
                                        {ID_TRAY_STOP, "&Stop"},
                                        {0, nullptr},
                                        {ID_TRAY_REPLAY, "Start re&play buffer"},
                                        {ID_TRAY_SAVE_REPLAY, "Sa&ve replay"},
                                        {0, nullptr},
                                        {ID_TRAY_EXIT, "&Exit"}}};

const platform::MenuTemplate kHelpMenu{IDR_HELP_MENU,
                                       {{ID_HELP_FILE, "Help File"},
                                        {ID_SUPPORT, "Support"},
                                        {ID_PRODUCT_PAGE, "Product Page"},
                                        {ID_OPEN_LOG, "Open Log File"},
                                        {0, nullptr},
                                        {ID_ABOUT, "About"}}};

}  // namespace

// Both pointers are to namespace-scope constants and stay valid for the whole run; any other id, 0
// included, gives nullptr.
const platform::MenuTemplate* FindMenuTemplate(int id) {
    if (id == IDR_TRAY_MENU) return &kTrayMenu;
    if (id == IDR_HELP_MENU) return &kHelpMenu;
    return nullptr;
}

}  // namespace resources
