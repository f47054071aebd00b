#include "app/options_dlg.h"

#include "app/hot_keys.h"
#include "companions/phrasebook/phrasebook.h"
#include "platform/core/message_box.h"
#include "platform/ui/dialog_builder.h"
#include "platform/screen/display_backend.h"
#include "resources/cursors.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

namespace app {

using namespace resources::options_dialog;

namespace {

struct Label {
    int id;
    const char* key;
};
// Texts of section "Option"; the modifier boxes keep "CTRL", "ALT" and "SHIFT".
constexpr Label kLabels[] = {
    {IDC_GROUP_OPTIONS, "GroupOption"},       {IDC_START_MINIMIZE, "CheckMini"},
    {IDC_PLAY_VIDEO, "CheckPlayVideo"}, {IDC_TRAY_ICON, "CheckTrayIcon"},
    {IDC_CLOSE_TRAY, "CheckCloseToTray"}, {IDC_MINI_TRAY, "CheckMiniToTray"},
    {IDC_GROUP_KEYS, "GroupKey"},          {IDC_START_LABEL, "StartHotkey"},
    {IDC_PAUSE_LABEL, "PauseHotkey"},       {IDC_STOP_LABEL, "StopHotKey"},
    {resources::IDC_OK, "BtnOk"},                {resources::IDC_CANCEL, "BtnCancel"},
};

constexpr int kVisibleKeys = 10;  // rows of an open key list

// "A"-"Z", "1"-"9", "0", "F1"-"F12": Print Screen is not offered.
const std::vector<QString>& KeyListEntries() {
    static const std::vector<QString> entries = [] {
        std::vector<QString> list;
        for (char c = 'A'; c <= 'Z'; ++c) list.push_back(QString(QChar(c)));
        for (char c = '1'; c <= '9'; ++c) list.push_back(QString(QChar(c)));
        list.push_back(QStringLiteral("0"));
        for (int f = 1; f <= 12; ++f) list.push_back(QStringLiteral("F%1").arg(f));
        return list;
    }();
    return entries;
}

// The first entry that begins with the key's name; -1 when none does (no key, Print Screen).
int EntryOfCode(const QComboBox& list, int code) {
    const QString name = QString::fromStdString(KeyCodeToName(code));
    for (int i = 0; i < list.count(); ++i)
        if (list.itemText(i).startsWith(name)) return i;
    return -1;
}

}  // namespace

COptionsDlg::COptionsDlg(settings::RecordSettings& options, platform::HotKeys& keys,
                         platform::WindowHandle mainWindow, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      options_(options),
      keys_(keys),
      mainWindow_(mainWindow),
      messages_(this) {
    if (const platform::DialogTemplate* tmpl =
            resources::FindDialogTemplate(resources::IDD_OPTIONS))
        platform::BuildDialog(*tmpl, this);
    setWindowIcon(resources::LoadIconResource(resources::IDR_MAINFRAME));
    if (auto* ok = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, 1)))
        connect(ok, &QAbstractButton::clicked, this, [this] { OnOK(); });
    if (auto* cancel = qobject_cast<QAbstractButton*>(platform::GetDlgItem(this, 2)))
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

QCheckBox* COptionsDlg::CheckBox(int id) const {
    return qobject_cast<QCheckBox*>(platform::GetDlgItem(this, id));
}

QComboBox* COptionsDlg::KeyList(int row) const {
    if (row < 0 || row >= static_cast<int>(kHotKeyRows.size())) return nullptr;
    return qobject_cast<QComboBox*>(
        platform::GetDlgItem(this, kHotKeyRows[static_cast<std::size_t>(row)].list));
}

void COptionsDlg::setVisible(bool visible) {
    if (visible && !initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void COptionsDlg::BindCheckBoxes() {
    // Each box keeps its member up to date, whoever changes its state.
    auto bind = [this](int id, std::int32_t& member) {
        if (QCheckBox* box = CheckBox(id)) {
            box->setChecked(member != 0);
            connect(box, &QCheckBox::toggled, this, [&member](bool on) { member = on ? 1 : 0; });
        }
    };
    bind(IDC_START_MINIMIZE, StartMinimize);
    bind(IDC_PLAY_VIDEO, PlayVideo);
    bind(IDC_TRAY_ICON, TrayIcon);
    bind(IDC_CLOSE_TRAY, CloseTray);
    bind(IDC_MINI_TRAY, MiniTray);
    for (std::size_t row = 0; row < kHotKeyRows.size(); ++row) {
        bind(kHotKeyRows[row].ctrl, Keys[row].Ctrl);
        bind(kHotKeyRows[row].alt, Keys[row].Alt);
        bind(kHotKeyRows[row].shift, Keys[row].Shift);
    }
    // "Close to tray" and "Minimize to tray" only mean something with the tray icon.
    auto followTray = [this](bool on) {
        for (int id : {IDC_CLOSE_TRAY, IDC_MINI_TRAY})
            if (QCheckBox* box = CheckBox(id)) box->setEnabled(on);
    };
    followTray(TrayIcon != 0);
    if (QCheckBox* tray = CheckBox(IDC_TRAY_ICON))
        connect(tray, &QCheckBox::toggled, this, followTray);
}

bool COptionsDlg::OnInitDialog() {
    StartMinimize = options_.StartMinimize;
    PlayVideo = options_.PlayVideo;
    TrayIcon = options_.TrayIcon;
    MiniTray = options_.MiniTray;
    CloseTray = options_.CloseTray;
    BindCheckBoxes();

    for (int row = 0; row < static_cast<int>(kHotKeyRows.size()); ++row) {
        QComboBox* list = KeyList(row);
        if (!list) continue;
        list->clear();
        for (const QString& entry : KeyListEntries()) list->addItem(entry);
        // A short list below the box, as tall as the template's drop-down rectangle allows,
        // rather than the style's full-height menu over the dialog.
        list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        list->setMaxVisibleItems(kVisibleKeys);
        list->setCurrentIndex(EntryOfCode(*list, Keys[static_cast<std::size_t>(row)].Hotkey));
    }

    if (GetLanguageCount() > 0) {
        SelectLanguage("English");
        SetLabels();
    }
    if (auto* portal = dynamic_cast<platform::wayland::PortalHotKeys*>(&keys_))
        AddPortalShortcuts(*portal);
    else if (platform::Display().HotKeysOnlyInX11Windows())
        AddWaylandHotKeyNote();
    return true;
}

COptionsDlg::~COptionsDlg() {
    if (portal_) portal_->SetOnBound({});
}

// The desktop decides which keys it gives (it may give others, or none): a line under the
// controls for each hot key says what it gave, and a button asks it again.
void COptionsDlg::AddPortalShortcuts(platform::wayland::PortalHotKeys& portal) {
    using namespace resources::options_dialog;
    constexpr int kMargin = 8, kLine = 20, kButtonWidth = 200, kButtonHeight = 26;
    int top = height();
    const char* names[] = {"ShortcutStart", "ShortcutPause", "ShortcutStop"};
    const int ids[] = {IDC_START_GIVEN, IDC_PAUSE_GIVEN, IDC_STOP_GIVEN};
    for (int row = 0; row < 3; ++row) {
        auto* title = new QLabel(QString::fromUtf8(GetText("Option", names[row])), this);
        title->setGeometry(kMargin, top, 150, kLine);
        auto* given = new QLabel(this);
        platform::SetControlId(given, ids[row]);
        given->setGeometry(kMargin + 155, top, width() - 2 * kMargin - 155, kLine);
        top += kLine;
    }
    auto* fault = new QLabel(this);
    platform::SetControlId(fault, IDC_SHORTCUTS_FAULT);
    fault->setWordWrap(true);
    fault->setGeometry(kMargin, top, width() - 2 * kMargin, 2 * kLine);
    top += 2 * kLine;
    auto* again = new QPushButton(QString::fromUtf8(GetText("Option", "ShortcutsAskAgain")), this);
    platform::SetControlId(again, IDC_SHORTCUTS_ASK_AGAIN);
    again->setGeometry(kMargin, top, kButtonWidth, kButtonHeight);
    top += kButtonHeight;
    setFixedSize(width(), top + kMargin);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->show();
    portal_ = &portal;
    portal.SetOnBound([this] { ShowPortalShortcuts(*portal_); });
    connect(again, &QPushButton::clicked, this, [this] {
        portal_->BindAgain();
        ShowPortalShortcuts(*portal_);
    });
    ShowPortalShortcuts(portal);
}

void COptionsDlg::ShowPortalShortcuts(const platform::wayland::PortalHotKeys& portal) {
    using namespace resources::options_dialog;
    const int ids[] = {IDC_START_GIVEN, IDC_PAUSE_GIVEN, IDC_STOP_GIVEN};
    const std::vector<platform::wayland::ShortcutState> states = portal.States();
    const bool asking = portal.Binding();
    for (std::size_t row = 0; row < HotKeySlots().size(); ++row) {
        std::string text = GetText("Option", asking ? "ShortcutAsking" : "ShortcutNotGiven");
        for (const platform::wayland::ShortcutState& state : states)
            if (!asking && state.id == HotKeySlots()[row].id && state.given)
                text = GetText("Option", "ShortcutGiven") + state.trigger;
        platform::SetDlgItemText(this, ids[row], text.c_str());
    }
    const std::string fault = portal.Fault();
    platform::SetDlgItemText(this, IDC_SHORTCUTS_FAULT,
                             fault.empty() ? "" : (GetText("Option", "ShortcutsFault") + fault).c_str());
    if (QWidget* again = platform::GetDlgItem(this, IDC_SHORTCUTS_ASK_AGAIN)) again->setEnabled(!asking);
}

// X11 key grabs reach the recorder on a Wayland session only while one of its windows has the
// focus: a line below the dialog's controls says so.
void COptionsDlg::AddWaylandHotKeyNote() {
    constexpr int kMargin = 8, kNoteHeight = 34;
    auto* note = new QLabel(QString::fromUtf8(GetText("Option", "HotKeysWayland")), this);
    note->setObjectName(QStringLiteral("HotKeysWayland"));
    note->setWordWrap(true);
    const int top = height();
    note->setGeometry(kMargin, top, width() - 2 * kMargin, kNoteHeight);
    setFixedSize(width(), top + kNoteHeight + kMargin);
    note->show();
}

void COptionsDlg::SetLabels() {
    for (const Label& label : kLabels)
        platform::SetDlgItemText(this, label.id, GetText("Option", label.key));
}

void COptionsDlg::Tell(const std::string& text) {
    platform::MessageBox(Handle(), text, "", platform::MB_OK);
}

namespace {

constexpr int kPortalWaitMs = 70000;  // beyond the portal's own limit for an answer

// The message of a re-registered row: the row's text and keys, then how it went.
std::string RowMessage(const HotKeySlot& slot, int code, unsigned mask, const std::string& outcome) {
    return GetText("MsgBox", slot.registering) + HotKeyText(code, mask) + outcome;
}

// How a key asked of the desktop's portal went, from what it gave (`fault`: why it gave none).
std::string PortalOutcome(const platform::wayland::ShortcutState* state, const std::string& fault) {
    if (!state || !state->given)
        return GetText("MsgBox", "HotkeyNotGiven") +
               (fault.empty() ? std::string() : std::string(" ") + GetText("Option", "ShortcutsFault") + fault);
    if (state->asAsked) return GetText("MsgBox", "SaveSuccess");
    if (state->trigger.empty()) return GetText("MsgBox", "HotkeyKeysUnsaid");
    return GetText("MsgBox", "HotkeyGivenOther") + state->trigger;
}

}  // namespace

// The portal binds keys once control returns to the event loop and the desktop answers: the
// windows keep working meanwhile, this dialog aside, for as long as the portal waits for it.
void COptionsDlg::TellPortalRows(platform::wayland::PortalHotKeys& portal,
                                 const std::vector<AskedRow>& rows) {
    if (rows.empty()) return;
    if (portal.Binding()) {
        setEnabled(false);
        QEventLoop loop;
        QTimer poll, limit;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!portal.Binding()) loop.quit();
        });
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(50);
        limit.start(kPortalWaitMs);
        loop.exec();
        setEnabled(true);
    }
    const bool answered = !portal.Binding();
    const std::vector<platform::wayland::ShortcutState> states = portal.States();
    for (const AskedRow& row : rows) {
        const HotKeySlot& slot = HotKeySlots()[row.row];
        const platform::wayland::ShortcutState* state = nullptr;
        for (const platform::wayland::ShortcutState& s : states)
            if (answered && s.id == slot.id) state = &s;
        Tell(RowMessage(slot, row.code, row.mask, PortalOutcome(state, answered ? portal.Fault() : std::string())));
    }
}

void COptionsDlg::OnOK() {
    // The options take effect at once, even if a hot key below keeps the dialog open.
    options_.StartMinimize = StartMinimize;
    options_.PlayVideo = PlayVideo;
    options_.TrayIcon = TrayIcon;
    options_.MiniTray = MiniTray;
    options_.CloseTray = CloseTray;

    // A desktop's portal says what it gave only later: its rows are told once it has answered,
    // also when a row below keeps the dialog open.
    auto* portal = dynamic_cast<platform::wayland::PortalHotKeys*>(&keys_);
    std::vector<AskedRow> asked;
    auto tellAsked = [&] {
        if (portal) TellPortalRows(*portal, asked);
    };
    const std::string selectKeyFirst = GetText("MsgBox", "SelectKeyFirst");
    const std::string selectKeyWithCtrl = GetText("MsgBox", "SelectKeyWithCTRL");
    for (std::size_t row = 0; row < kHotKeyRows.size(); ++row) {
        const HotKeyRowControls& controls = kHotKeyRows[row];
        const QComboBox* list = KeyList(static_cast<int>(row));
        if (!list || list->currentIndex() < 0) {
            tellAsked();
            Tell(selectKeyFirst);
            return;
        }
        auto checked = [this](int id) {
            const QCheckBox* box = CheckBox(id);
            return box && box->isChecked() ? 1 : 0;
        };
        const unsigned mask =
            HotKeyMask(checked(controls.ctrl), checked(controls.shift), checked(controls.alt));
        const int code = KeyNameToCode(list->currentText().toStdString());
        if (mask != 0 && code == 0) {
            tellAsked();
            Tell(selectKeyWithCtrl);
            return;
        }
        HotKeyChoice& stored = Keys[row];
        if (code == 0 || (static_cast<std::int32_t>(mask) == stored.Mask && code == stored.Hotkey))
            continue;
        const HotKeySlot& slot = HotKeySlots()[row];
        keys_.Unregister(mainWindow_, slot.id);
        const bool registered = keys_.Register(mainWindow_, slot.id, mask, code);
        if (portal)
            asked.push_back({row, code, mask});
        else
            Tell(RowMessage(slot, code, mask, GetText("MsgBox", registered ? "SaveSuccess" : "Fail")));
        // Kept whether or not the key could be had: it is what the user chose.
        stored.Mask = static_cast<std::int32_t>(mask);
        stored.Hotkey = code;
    }
    tellAsked();
    accept();
}

}  // namespace app
