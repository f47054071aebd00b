/*
 * Holds every dialog layout of the program as constant data. Each template gives its id, width and
 * height, style flags, caption, font and point size, then one row per control: id, kind, initial
 * text, left, top, width, height and sometimes one more style flag. AllDialogTemplates gathers all
 * twelve in one list, and FindDialogTemplate picks one by id, as the status strip does for
 * IDD_STATUS before platform::BuildDialog makes its widgets. Read this way the numbers fit: the
 * region page's group box at 0,0 spans 351 by 135 of its 354 by 135 page.
 */
#include "resources/dialog_templates.h"

#include "resources/resource_ids.h"

namespace resources {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using K = platform::ControlKind;
// Marks controls that are never looked up: the about box's icon and texts, the progress caption,
// and the "+" signs between hotkey check boxes. They all share this one value, so it cannot tell
// them apart.
constexpr int kNoId = -1;
// Every template names this font and passes 8 as its point size, so all twelve share one text
// size.
constexpr const char* kFont = "MS Shell Dlg";

// A modal-frame popup with a caption and system menu, in which only the OK button has a real id.
// The button's left of 234 plus its width of 50 ends at 284, leaving 7 of the 291 width as margin.
const DialogTemplate kAbout{
    IDD_ABOUTBOX, 291, 80,
    platform::kPopup | platform::kCaption | platform::kSystemMenu | platform::kModalFrame,
    "About Velmora Zudodo Raridevi", kFont, 8,
    {
        {kNoId, K::Icon, "151", 14, 17, 21, 20},
        {kNoId, K::Static, "Velmora Zudodo Raridevi", 44, 17, 180, 8},
        {kNoId, K::Static, "Version: 1.1", 44, 30, 180, 8},
        {IDC_OK, K::DefPushButton, "OK", 234, 59, 50, 14},
    }};

// The only template with kVisible. The four tab buttons sit at 12, 97, 182 and 267; they are 65
// wide and 85 apart, leaving a gap of 20 between each. Start, Pause and Stop at 266, 318 and 370
// are 52 wide, so they touch. The etched lines at 65 and 225 frame the hidden group box captioned
// as the child dialog area, which runs from 77 to 218 and is 141 tall against the pages' 135. The
// four information texts stack 8 apart at 232, 240, 248 and 256, though the rows list the type
// line last.
const DialogTemplate kMain{
    IDD_MAIN, 435, 277,
    platform::kPopup | platform::kVisible | platform::kMinimizeBox | platform::kSystemMenu,
    "Velmora Zudodo Raridevi", kFont, 8,
    {
        {main_window::IDC_TAB_AREA, K::PushButton, "Select Area", 12, 42, 65, 22},
        {main_window::IDC_TAB_VIDEO, K::PushButton, "Video", 97, 42, 65, 22},
        {main_window::IDC_TAB_AUDIO, K::PushButton, "Audio", 182, 42, 65, 22},
        {main_window::IDC_TAB_OUTPUT, K::PushButton, "Output", 267, 42, 65, 22},
        {main_window::IDC_START, K::PushButton, "Start", 266, 235, 52, 22},
        {main_window::IDC_PAUSE, K::PushButton, "Pause", 318, 235, 52, 23},
        {main_window::IDC_STOP, K::PushButton, "Stop", 370, 235, 52, 23},
        {main_window::IDC_MINI, K::PushButton, "Mini", 400, 5, 14, 11},
        {main_window::IDC_CLOSE, K::PushButton, "Close", 416, 5, 14, 11},
        {main_window::IDC_OPTION, K::PushButton, "Option", 361, 24, 30, 11},
        {main_window::IDC_HELP, K::PushButton, "Help", 396, 24, 30, 11},
        {main_window::IDC_PAGE_AREA, K::GroupBox, "child dlg area", 36, 77, 354, 141, platform::kHidden},
        {main_window::IDC_LINE_BOTTOM, K::EtchedLine, "", 0, 225, 434, 1},
        {main_window::IDC_LINE_TOP, K::EtchedLine, "", 0, 65, 434, 1},
        {main_window::IDC_AREA_LINE, K::Static, "Information size", 20, 232, 92, 8},
        {main_window::IDC_SOUND_LINE, K::Static, "Audio: PCM", 20, 248, 189, 8},
        {main_window::IDC_CURSOR_LINE, K::Static, "Information mouse", 20, 256, 65, 8},
        {main_window::IDC_TYPE_LINE, K::Static, "Vide Type:", 20, 240, 226, 8},
    }};

// A child page with no caption. The monitor drop list starts hidden beside the Full Screen radio
// button, whose 16 plus 120 ends at 136, just before the drop list's left of 140. Each coordinate
// edit is 46 wide, and its spin starts at the edit's right edge: 64 plus 46 is 110, and 170 plus
// 46 is 216.
const DialogTemplate kRegionPage{
    IDD_REGION_PAGE, 354, 135, platform::kChild, nullptr, kFont, 8,
    {
        {region_page::IDC_GROUP_SCREEN, K::GroupBox, "Screen Area", 0, 0, 351, 135},
        {region_page::IDC_FULL_SCREEN, K::RadioButton, "Full Screen", 16, 16, 120, 10},
        {region_page::IDC_MONITOR, K::DropList, "", 140, 14, 150, 80, platform::kHidden},
        {region_page::IDC_SELECTED_REGION, K::RadioButton, "Selected Region", 16, 31, 120, 10},
        {region_page::IDC_LABEL_LEFT, K::Static, "Left:", 30, 50, 32, 8},
        {region_page::IDC_EDIT_LEFT, K::Edit, "", 64, 48, 46, 13, platform::kBorder},
        {region_page::IDC_SPIN_LEFT, K::Spin, "", 110, 48, 11, 13},
        {region_page::IDC_LABEL_TOP, K::Static, "Top:", 136, 50, 32, 8},
        {region_page::IDC_EDIT_TOP, K::Edit, "", 170, 48, 46, 13, platform::kBorder},
        {region_page::IDC_SPIN_TOP, K::Spin, "", 216, 48, 11, 13},
        {region_page::IDC_LABEL_WIDTH, K::Static, "Width :", 30, 68, 32, 8},
        {region_page::IDC_EDIT_WIDTH, K::Edit, "", 64, 66, 46, 13, platform::kBorder},
        {region_page::IDC_SPIN_WIDTH, K::Spin, "", 110, 66, 11, 13},
        {region_page::IDC_LABEL_HEIGHT, K::Static, "Height:", 136, 68, 32, 8},
        {region_page::IDC_EDIT_HEIGHT, K::Edit, "", 170, 66, 46, 13, platform::kBorder},
        {region_page::IDC_SPIN_HEIGHT, K::Spin, "", 216, 66, 11, 13},
        {region_page::IDC_SELECT_WINDOW, K::PushButton, "Select Window", 250, 47, 86, 14},
        {region_page::IDC_SELECT_REGION, K::PushButton, "Select Region", 250, 65, 86, 14},
        {region_page::IDC_SHOW_FLASHING, K::CheckBox, "Show Flashing Rectangle", 30, 92, 160, 10},
        {region_page::IDC_SHOW_SELECTED, K::CheckBox, "Show Selected Area", 30, 108, 160, 10},
    }};

// Two group boxes stack on the page: Video Setting from 0 down 78, and Mouse Setting from 82 down
// 53, ending at 135, the page height. The quality number at 186 sits just right of the trackbar,
// which runs from 62 to 182.
const DialogTemplate kVideoPage{
    IDD_VIDEO_PAGE, 354, 135, platform::kChild, nullptr, kFont, 8,
    {
        {video_page::IDC_GROUP_VIDEO, K::GroupBox, "Video Setting", 0, 0, 351, 78},
        {video_page::IDC_FORMAT_LABEL, K::Static, "Video Format:", 12, 15, 52, 8},
        {video_page::IDC_FORMAT_LIST, K::DropList, "", 66, 13, 150, 100},
        {video_page::IDC_ENCODE_LIVE, K::CheckBox, "Encode while recording", 226, 15, 120, 10},
        {video_page::IDC_QUALITY_LABEL, K::Static, "Quality:", 12, 35, 52, 8},
        {video_page::IDC_QUALITY_TRACKBAR, K::Trackbar, "", 62, 32, 120, 15},
        {video_page::IDC_QUALITY_NUMBER, K::Static, "Quality", 186, 35, 30, 8},
        {video_page::IDC_FPS_LABEL, K::Static, "FPS:", 226, 35, 22, 8},
        {video_page::IDC_FRAME_RATE_LIST, K::DropList, "", 250, 33, 60, 80},
        {video_page::IDC_TIP_LABEL, K::Static, "Tips:", 12, 55, 22, 8},
        {video_page::IDC_TIP, K::Static, "This type will be more fast than other type!", 36, 55, 306, 18},
        {video_page::IDC_GROUP_MOUSE, K::GroupBox, "Mouse Setting", 0, 82, 351, 53},
        {video_page::IDC_RECORD_MOUSE, K::CheckBox, "Record Cursor Movement", 12, 96, 150, 10},
        {video_page::IDC_HIGHLIGHT_MOUSE, K::CheckBox, "HighLight Mouse", 12, 114, 96, 10},
        {video_page::IDC_CLICK_HIGHLIGHT, K::CheckBox, "Hightlight Click", 112, 114, 96, 10},
        {video_page::IDC_SETTING, K::PushButton, "Setting", 250, 111, 60, 14},
    }};

// The right column lines up at 338. The Sound from drop list ends there (136 plus 202), as do the
// Volume Control and format buttons (212 plus 126) and the computer level's spin (328 plus 10).
// Each level edit is followed directly by its spin, so 234 plus 17 gives 251. The separate-tracks
// check box ends at 129, inside the compressed-format group, which ends at 130.
const DialogTemplate kAudioPage{
    IDD_AUDIO_PAGE, 357, 135, platform::kChild, nullptr, kFont, 8,
    {
        {audio_page::IDC_GROUP_AUDIO, K::GroupBox, "Audio Setting", 0, 0, 351, 135},
        {audio_page::IDC_RECORD_AUDIO, K::CheckBox, "Record Audio", 12, 14, 66, 10},
        {audio_page::IDC_SOUND_FROM_LABEL, K::Static, "Sound from:", 82, 15, 54, 8},
        {audio_page::IDC_SOUND_FROM, K::DropList, "", 136, 12, 202, 100},
        {audio_page::IDC_GROUP_QUALITY, K::GroupBox, "Audio Quality:", 8, 30, 336, 36},
        {audio_page::IDC_QUALITY_LIST, K::DropList, "", 16, 44, 180, 100},
        {audio_page::IDC_UNUSED_LIST, K::DropList, "", 200, 44, 30, 60},
        {audio_page::IDC_VOLUME_CONTROL, K::PushButton, "Volume Control", 212, 43, 126, 14},
        {audio_page::IDC_GROUP_COMPRESSED, K::GroupBox, "Audio Compressed Format:", 8, 72, 336, 58},
        {audio_page::IDC_TAG_NAME, K::ReadOnlyEdit, "", 16, 86, 188, 13, platform::kBorder},
        {audio_page::IDC_DETAILS, K::ReadOnlyEdit, "", 16, 106, 188, 13, platform::kBorder},
        {audio_page::IDC_CHOOSE_FORMAT, K::PushButton, "Choose  Compressed Format", 212, 85, 126, 14},
        {audio_page::IDC_MICROPHONE_LABEL, K::Static, "Mic %", 212, 108, 22, 8},
        {audio_page::IDC_MICROPHONE_LEVEL, K::Edit, "", 234, 106, 17, 13, platform::kBorder},
        {audio_page::IDC_MICROPHONE_SPIN, K::Spin, "", 251, 106, 10, 13},
        {audio_page::IDC_COMPUTER_LABEL, K::Static, "Computer %", 263, 108, 47, 8},
        {audio_page::IDC_COMPUTER_LEVEL, K::Edit, "", 310, 106, 18, 13, platform::kBorder},
        {audio_page::IDC_COMPUTER_SPIN, K::Spin, "", 328, 106, 10, 13},
        {audio_page::IDC_SEPARATE_TRACKS, K::CheckBox, "Also keep each source on a track of its own", 16, 120, 322, 9},
    }};

// The three number edits, for replay seconds, the stop-after time and the free-space floor in MB,
// share left 190 and width 46. Their unit or hint texts sit at 240, just past the edits' right
// edge of 236. The folder edit ends at 253, and the Open button follows at 255.
const DialogTemplate kOutputPage{
    IDD_OUTPUT_PAGE, 355, 135, platform::kChild, nullptr, kFont, 8,
    {
        {output_page::IDC_GROUP_OUTPUT, K::GroupBox, "Output Setting", 0, 0, 351, 135},
        {output_page::IDC_REPLAY_LABEL, K::Static, "Replay buffer: keep the last", 40, 17, 148, 8},
        {output_page::IDC_REPLAY_SECONDS, K::Edit, "", 190, 14, 46, 14, platform::kBorder},
        {output_page::IDC_REPLAY_UNIT, K::Static, "seconds (0: off)", 240, 17, 108, 8},
        {output_page::IDC_SAVE_MANUALLY, K::RadioButton, "Save manually", 40, 32, 105, 10},
        {output_page::IDC_AUTO_SAVE, K::RadioButton, "Auto Save", 40, 53, 80, 10},
        {output_page::IDC_FOLDER, K::FolderEdit, "", 49, 68, 204, 14, platform::kBorder},
        {output_page::IDC_OPEN, K::PushButton, "Open", 255, 68, 38, 14},
        {output_page::IDC_STOP_AFTER, K::CheckBox, "Stop after", 40, 95, 64, 10},
        {output_page::IDC_STOP_AFTER_TIME, K::Edit, "", 190, 93, 46, 14, platform::kBorder},
        {output_page::IDC_STOP_AFTER_HINT, K::Static, "(hours:minutes:seconds)", 240, 96, 108, 8},
        {output_page::IDC_FREE_SPACE, K::CheckBox, "Stop when free space falls below", 40, 114, 148, 10},
        {output_page::IDC_FREE_SPACE_MB, K::Edit, "", 190, 112, 46, 14, platform::kBorder},
        {output_page::IDC_FREE_SPACE_UNIT, K::Static, "MB", 240, 115, 30, 8},
    }};

// Like the window picker below, a top-most popup with no controls and no caption; only its id,
// size and style come from here.
const DialogTemplate kRegionOverlay{
    IDD_REGION_OVERLAY, 320, 200, platform::kPopup | platform::kTopMost, nullptr, kFont, 8, {}};

const DialogTemplate kWindowPicker{
    IDD_WINDOW_PICKER, 320, 200, platform::kPopup | platform::kTopMost, nullptr, kFont, 8, {}};

// The three hotkey rows repeat one pattern 21 apart, at 108, 129 and 150. Each row has CTRL, ALT
// and SHIFT check boxes with "+" texts between them, then the key drop list at 197. Close to tray
// and Minimize to tray are indented to 28, under Use Tray Icon at 16. Cancel ends at 274 (224 plus
// 50), the same right edge as both group boxes (7 plus 267).
const DialogTemplate kOptions{
    IDD_OPTIONS, 281, 203,
    platform::kPopup | platform::kCaption | platform::kSystemMenu | platform::kModalFrame,
    "Options", kFont, 8,
    {
        {options_dialog::IDC_GROUP_OPTIONS, K::GroupBox, "Program Options", 7, 5, 267, 82},
        {options_dialog::IDC_START_MINIMIZE, K::CheckBox, "Minimize the program when start recording", 16, 18, 250, 10},
        {options_dialog::IDC_PLAY_VIDEO, K::CheckBox, "Play video when finish recording", 16, 31, 250, 10},
        {options_dialog::IDC_TRAY_ICON, K::CheckBox, "Use Tray Icon", 16, 44, 250, 10},
        {options_dialog::IDC_CLOSE_TRAY, K::CheckBox, "Close to tray", 28, 57, 238, 10},
        {options_dialog::IDC_MINI_TRAY, K::CheckBox, "Minimize to tray", 28, 70, 238, 10},
        {options_dialog::IDC_GROUP_KEYS, K::GroupBox, "Hot Key Settings", 7, 92, 267, 82},
        {options_dialog::IDC_START_LABEL, K::Static, "Start Hotkey:", 14, 109, 52, 8},
        {options_dialog::IDC_START_CTRL, K::CheckBox, "CTRL", 68, 108, 35, 10},
        {kNoId, K::Static, "+", 104, 109, 6, 8},
        {options_dialog::IDC_START_ALT, K::CheckBox, "ALT", 112, 108, 29, 10},
        {kNoId, K::Static, "+", 142, 109, 6, 8},
        {options_dialog::IDC_START_SHIFT, K::CheckBox, "SHIFT", 150, 108, 37, 10},
        {kNoId, K::Static, "+", 188, 109, 6, 8},
        {options_dialog::IDC_START_KEY, K::DropList, "", 197, 107, 68, 120},
        {options_dialog::IDC_PAUSE_LABEL, K::Static, "Pause Hotkey:", 14, 130, 52, 8},
        {options_dialog::IDC_PAUSE_CTRL, K::CheckBox, "CTRL", 68, 129, 35, 10},
        {kNoId, K::Static, "+", 104, 130, 6, 8},
        {options_dialog::IDC_PAUSE_ALT, K::CheckBox, "ALT", 112, 129, 29, 10},
        {kNoId, K::Static, "+", 142, 130, 6, 8},
        {options_dialog::IDC_PAUSE_SHIFT, K::CheckBox, "SHIFT", 150, 129, 37, 10},
        {kNoId, K::Static, "+", 188, 130, 6, 8},
        {options_dialog::IDC_PAUSE_KEY, K::DropList, "", 197, 128, 68, 120},
        {options_dialog::IDC_STOP_LABEL, K::Static, "Stop Hotkey:", 14, 151, 52, 8},
        {options_dialog::IDC_STOP_CTRL, K::CheckBox, "CTRL", 68, 150, 35, 10},
        {kNoId, K::Static, "+", 104, 151, 6, 8},
        {options_dialog::IDC_STOP_ALT, K::CheckBox, "ALT", 112, 150, 29, 10},
        {kNoId, K::Static, "+", 142, 151, 6, 8},
        {options_dialog::IDC_STOP_SHIFT, K::CheckBox, "SHIFT", 150, 150, 37, 10},
        {kNoId, K::Static, "+", 188, 151, 6, 8},
        {options_dialog::IDC_STOP_KEY, K::DropList, "", 197, 149, 68, 120},
        {IDC_OK, K::DefPushButton, "OK", 170, 182, 50, 14},
        {IDC_CANCEL, K::PushButton, "Cancel", 224, 182, 50, 14},
    }};

// Unlike the about, options and highlight dialogs, it has no system menu. Its progress bar runs
// from 19 to 231 across the 252 width, below the text at 3.
const DialogTemplate kProgress{
    IDD_PROGRESS, 252, 33, platform::kPopup | platform::kCaption | platform::kModalFrame,
    "Zudodo Raridevi", kFont, 8,
    {
        {kNoId, K::Static, "Merging......", 25, 3, 184, 8},
        {progress_dialog::IDC_PROGRESS_BAR, K::Progress, "", 19, 15, 212, 14, platform::kBorder},
    }};

// Three label and color picker pairs stand 20 apart, at 14, 34 and 54, with the pickers at 88. The
// size trackbar runs from 40 to 144, and its number text follows at 148. Cancel's 120 plus 50 ends
// at 170, 10 short of the 180 width.
const DialogTemplate kCursorHighlight{
    IDD_CURSOR_HIGHLIGHT, 180, 174,
    platform::kPopup | platform::kCaption | platform::kSystemMenu | platform::kModalFrame,
    "Zudodo Raridevi", kFont, 8,
    {
        {highlight_dialog::IDC_CURSOR_LABEL, K::Static, "Cursor Color:", 12, 14, 72, 8},
        {highlight_dialog::IDC_CURSOR_COLOR, K::ColorPicker, "Color", 88, 11, 80, 14},
        {highlight_dialog::IDC_LEFT_LABEL, K::Static, "Left-click Color:", 12, 34, 72, 8},
        {highlight_dialog::IDC_LEFT_COLOR, K::ColorPicker, "Left Button Color", 88, 31, 80, 14},
        {highlight_dialog::IDC_RIGHT_LABEL, K::Static, "Right-click Color:", 12, 54, 72, 8},
        {highlight_dialog::IDC_RIGHT_COLOR, K::ColorPicker, "Right Button Color", 88, 51, 80, 14},
        {highlight_dialog::IDC_SIZE_LABEL, K::Static, "Size:", 12, 76, 28, 8},
        {highlight_dialog::IDC_SIZE_TRACKBAR, K::Trackbar, "", 40, 73, 104, 15},
        {highlight_dialog::IDC_SIZE_NUMBER, K::Static, "Static", 148, 76, 24, 8},
        {IDC_OK, K::DefPushButton, "OK", 66, 154, 50, 14},
        {IDC_CANCEL, K::PushButton, "Cancel", 120, 154, 50, 14},
    }};

// The recording strip, 92 by 17, with a thin border, top-most and with no caption. The time text
// runs from 7 to 38 and holds "00:00:00", the same sample the status dialog measures to fit its
// font to this label's width. The Pause and Stop buttons are 16 by 15 and touch at 57 (41 plus
// 16); the status dialog hands the builder skinned buttons for these two ids.
const DialogTemplate kStatus{
    IDD_STATUS, 92, 17, platform::kPopup | platform::kThinBorder | platform::kTopMost, nullptr,
    kFont, 8,
    {
        {status_window::IDC_PAUSE, K::PushButton, "", 41, 0, 16, 15},
        {status_window::IDC_STOP, K::PushButton, "", 57, 0, 16, 15},
        {status_window::IDC_TIME, K::Static, "00:00:00", 7, 3, 31, 8},
    }};

}  // namespace

const std::vector<const DialogTemplate*>& AllDialogTemplates() {
    // A function-local static, so the list is built once, on the first call. Its order is the
    // order in which FindDialogTemplate searches.
    static const std::vector<const DialogTemplate*> all{
        &kAbout,     &kMain,      &kRegionPage,    &kVideoPage,       &kAudioPage, &kOutputPage,
        &kRegionOverlay, &kWindowPicker, &kOptions, &kProgress, &kCursorHighlight, &kStatus};
    return all;
}

const DialogTemplate* FindDialogTemplate(int id) {
    // A linear scan of the twelve entries: the first template with the id wins, and an unknown id
    // gives nullptr.
    for (const DialogTemplate* t : AllDialogTemplates())
        if (t->id == id) return t;
    return nullptr;
}

}  // namespace resources
