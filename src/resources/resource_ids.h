#pragma once
// Resource numbers: dialog templates and their controls, menus and their commands, the private
// messages of the main window, hot keys, icon and cursors. Every number has one name, here.
// Control numbers are unique within their template only: each template's controls have a
// namespace of their own.
#include <cstdint>

namespace resources {

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_MAIN = 102;
constexpr int IDD_REGION_PAGE = 129;
constexpr int IDD_VIDEO_PAGE = 130;
constexpr int IDD_AUDIO_PAGE = 131;
constexpr int IDD_OUTPUT_PAGE = 132;
constexpr int IDD_REGION_OVERLAY = 133;
constexpr int IDD_WINDOW_PICKER = 136;
constexpr int IDD_OPTIONS = 138;
constexpr int IDD_PROGRESS = 147;
constexpr int IDD_CURSOR_HIGHLIGHT = 149;
constexpr int IDD_STATUS = 152;

// The OK and Cancel buttons of any dialog.
constexpr int IDC_OK = 1;
constexpr int IDC_CANCEL = 2;

// The main window (IDD_MAIN).
namespace main_window {
constexpr int IDC_TAB_AREA = 1052;
constexpr int IDC_TAB_VIDEO = 1053;
constexpr int IDC_TAB_AUDIO = 1055;
constexpr int IDC_TAB_OUTPUT = 1056;
constexpr int IDC_START = 1016;
constexpr int IDC_PAUSE = 1003;
constexpr int IDC_STOP = 1004;
constexpr int IDC_MINI = 1020;
constexpr int IDC_CLOSE = 1019;
constexpr int IDC_OPTION = 1017;
constexpr int IDC_HELP = 1018;
constexpr int IDC_PAGE_AREA = 1006;
constexpr int IDC_LINE_BOTTOM = 1054;
constexpr int IDC_LINE_TOP = 1057;
// Status lines, written by the pages too.
constexpr int IDC_AREA_LINE = 1039;
constexpr int IDC_SOUND_LINE = 1040;
constexpr int IDC_CURSOR_LINE = 1041;
constexpr int IDC_TYPE_LINE = 1088;
}  // namespace main_window

// The Select Area page (IDD_REGION_PAGE). The main window reads its boxes at Start.
namespace region_page {
constexpr int IDC_GROUP_SCREEN = 1071;
constexpr int IDC_FULL_SCREEN = 1028;
constexpr int IDC_SELECTED_REGION = 1029;
constexpr int IDC_LABEL_LEFT = 1036;
constexpr int IDC_EDIT_LEFT = 1030;
constexpr int IDC_SPIN_LEFT = 1044;
constexpr int IDC_LABEL_TOP = 1039;
constexpr int IDC_EDIT_TOP = 1031;
constexpr int IDC_SPIN_TOP = 1045;
constexpr int IDC_LABEL_WIDTH = 1037;
constexpr int IDC_EDIT_WIDTH = 1013;
constexpr int IDC_SPIN_WIDTH = 1046;
constexpr int IDC_LABEL_HEIGHT = 1040;
constexpr int IDC_EDIT_HEIGHT = 1014;
constexpr int IDC_SPIN_HEIGHT = 1047;
constexpr int IDC_SELECT_WINDOW = 1032;
constexpr int IDC_SELECT_REGION = 1018;
constexpr int IDC_SHOW_FLASHING = 1038;
constexpr int IDC_SHOW_SELECTED = 1065;
constexpr int IDC_MONITOR = 1207;  // which monitor Full Screen records, when there are several
}  // namespace region_page

// The Video page (IDD_VIDEO_PAGE).
namespace video_page {
constexpr int IDC_GROUP_VIDEO = 1073;
constexpr int IDC_FORMAT_LABEL = 1070;
constexpr int IDC_FORMAT_LIST = 1019;
constexpr int IDC_QUALITY_LABEL = 1060;
constexpr int IDC_QUALITY_TRACKBAR = 1022;
constexpr int IDC_QUALITY_NUMBER = 1035;
constexpr int IDC_FPS_LABEL = 1061;
constexpr int IDC_FRAME_RATE_LIST = 1024;
constexpr int IDC_TIP_LABEL = 1036;
constexpr int IDC_TIP = 1089;
constexpr int IDC_GROUP_MOUSE = 1074;
constexpr int IDC_RECORD_MOUSE = 1023;
constexpr int IDC_HIGHLIGHT_MOUSE = 1020;
constexpr int IDC_CLICK_HIGHLIGHT = 1021;
constexpr int IDC_SETTING = 1027;
constexpr int IDC_ENCODE_LIVE = 1091;
}  // namespace video_page

// The Audio page (IDD_AUDIO_PAGE).
namespace audio_page {
constexpr int IDC_GROUP_AUDIO = 1072;
constexpr int IDC_RECORD_AUDIO = 1018;
constexpr int IDC_GROUP_QUALITY = 1058;
constexpr int IDC_QUALITY_LIST = 1025;
constexpr int IDC_UNUSED_LIST = 1024;
constexpr int IDC_VOLUME_CONTROL = 1033;
constexpr int IDC_GROUP_COMPRESSED = 1059;
constexpr int IDC_TAG_NAME = 1011;
constexpr int IDC_DETAILS = 1012;
constexpr int IDC_CHOOSE_FORMAT = 1015;
constexpr int IDC_SOUND_FROM_LABEL = 1073;
constexpr int IDC_SOUND_FROM = 1026;
constexpr int IDC_MICROPHONE_LABEL = 1074;
constexpr int IDC_MICROPHONE_LEVEL = 1028;
constexpr int IDC_MICROPHONE_SPIN = 1029;
constexpr int IDC_COMPUTER_LABEL = 1075;
constexpr int IDC_COMPUTER_LEVEL = 1030;
constexpr int IDC_COMPUTER_SPIN = 1031;
constexpr int IDC_SEPARATE_TRACKS = 1076;
}  // namespace audio_page

// The Output page (IDD_OUTPUT_PAGE).
namespace output_page {
constexpr int IDC_GROUP_OUTPUT = 1075;
constexpr int IDC_SAVE_MANUALLY = 1008;
constexpr int IDC_AUTO_SAVE = 1009;
constexpr int IDC_FOLDER = 1011;
constexpr int IDC_OPEN = 1018;
constexpr int IDC_STOP_AFTER = 1200;
constexpr int IDC_STOP_AFTER_TIME = 1201;
constexpr int IDC_STOP_AFTER_HINT = 1202;
constexpr int IDC_FREE_SPACE = 1203;
constexpr int IDC_FREE_SPACE_MB = 1204;
constexpr int IDC_FREE_SPACE_UNIT = 1205;
constexpr int IDC_REPLAY_LABEL = 1206;
constexpr int IDC_REPLAY_SECONDS = 1207;
constexpr int IDC_REPLAY_UNIT = 1208;
}  // namespace output_page

// The Options dialog (IDD_OPTIONS).
namespace options_dialog {
constexpr int IDC_GROUP_OPTIONS = 1076;
constexpr int IDC_START_MINIMIZE = 1018;
constexpr int IDC_PLAY_VIDEO = 1049;
constexpr int IDC_TRAY_ICON = 1050;
constexpr int IDC_CLOSE_TRAY = 1051;
constexpr int IDC_MINI_TRAY = 1052;
constexpr int IDC_GROUP_KEYS = 1077;
constexpr int IDC_START_LABEL = 1078;
constexpr int IDC_START_CTRL = 1040;
constexpr int IDC_START_ALT = 1041;
constexpr int IDC_START_SHIFT = 1042;
constexpr int IDC_START_KEY = 1024;
constexpr int IDC_PAUSE_LABEL = 1079;
constexpr int IDC_PAUSE_CTRL = 1043;
constexpr int IDC_PAUSE_ALT = 1044;
constexpr int IDC_PAUSE_SHIFT = 1045;
constexpr int IDC_PAUSE_KEY = 1025;
constexpr int IDC_STOP_LABEL = 1080;
constexpr int IDC_STOP_CTRL = 1046;
constexpr int IDC_STOP_ALT = 1047;
constexpr int IDC_STOP_SHIFT = 1048;
constexpr int IDC_STOP_KEY = 1026;
// Added on a Wayland session whose portal binds the hot keys: what the desktop gave each of
// Start, Pause and Stop, why it gave none, and the button that asks it again.
constexpr int IDC_START_GIVEN = 1240;
constexpr int IDC_PAUSE_GIVEN = 1241;
constexpr int IDC_STOP_GIVEN = 1242;
constexpr int IDC_SHORTCUTS_FAULT = 1243;
constexpr int IDC_SHORTCUTS_ASK_AGAIN = 1244;
}  // namespace options_dialog

// The progress dialog of a save (IDD_PROGRESS).
namespace progress_dialog {
constexpr int IDC_PROGRESS_BAR = 1051;
}  // namespace progress_dialog

// The cursor highlight dialog (IDD_CURSOR_HIGHLIGHT).
namespace highlight_dialog {
constexpr int IDC_CURSOR_LABEL = 1081;
constexpr int IDC_CURSOR_COLOR = 1015;
constexpr int IDC_LEFT_LABEL = 1036;
constexpr int IDC_LEFT_COLOR = 1018;
constexpr int IDC_RIGHT_LABEL = 1037;
constexpr int IDC_RIGHT_COLOR = 1026;
constexpr int IDC_SIZE_LABEL = 1082;
constexpr int IDC_SIZE_TRACKBAR = 1064;
constexpr int IDC_SIZE_NUMBER = 1090;
}  // namespace highlight_dialog

// The status window shown while recording (IDD_STATUS).
namespace status_window {
constexpr int IDC_PAUSE = 1003;
constexpr int IDC_STOP = 1004;
constexpr int IDC_TIME = 1069;
}  // namespace status_window

constexpr int IDR_TRAY_MENU = 139;
constexpr int IDR_HELP_MENU = 145;

// Commands of the tray menu.
constexpr int ID_TRAY_RECORD = 32771;
constexpr int ID_TRAY_PAUSE = 32772;
constexpr int ID_TRAY_STOP = 32773;
constexpr int ID_TRAY_EXIT = 32774;
constexpr int ID_TRAY_REPLAY = 32775;       // starts or stops the replay buffer
constexpr int ID_TRAY_SAVE_REPLAY = 32776;

// Commands of the Help menu.
constexpr int ID_HELP_FILE = 32783;
constexpr int ID_SUPPORT = 32791;
constexpr int ID_PRODUCT_PAGE = 32782;
constexpr int ID_OPEN_LOG = 32778;
constexpr int ID_ABOUT = 32784;

// Private messages of the main window.
constexpr std::uint32_t WM_USER_RECORDFINISH = 0x401;
constexpr std::uint32_t WM_USER_RECORDINTERRUPTED = 0x402;
constexpr std::uint32_t WM_USER_TRAYNOTIFY = 0x46F;
constexpr std::uint32_t WM_USER_FLASHFRAME = 0x470;  // wParam 0 show, 1 hide
// The recording stopped itself at a limit (wParam the LimitStop, lParam the recording's number).
constexpr std::uint32_t WM_USER_LIMITSTOP = 0x480;

// Hot-key ids.
constexpr int kHotKeyStart = 0xB1A5;
constexpr int kHotKeyPause = 0xB1A7;
constexpr int kHotKeyStop = 0xB1A9;
constexpr int kHotKeySaveReplay = 0xB1AB;

constexpr int IDR_MAINFRAME = 151;  // application icon

constexpr int kIdcHand = 129;       // hand cursor over skinned buttons
constexpr int kIdcOverlay = 1015;   // region overlay cursor

}  // namespace resources
