/*
 * Shows Qt message boxes shaped by the MB_ type flags, trying an installed hook first. A call on
 * the user-interface thread runs the box there with exec; a worker's call registers a WorkerBox in
 * the shared list, queues the box onto the application's thread and blocks on its condition
 * variable until Answer sets the result. DismissWorkerBoxes answers every registered box with its
 * default and closes any on screen, and while dismissed, later worker calls and queued notices
 * show nothing.
 */
#include "platform/core/message_box.h"

#include "platform/core/guarded.h"
#include "platform/core/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Guards only the hook's storage; callers copy the hook and release this before calling it, so a
// hook may set a hook or show a box itself.
std::mutex hookMutex;
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

// CTRL+C copies the whole box as text: caption, message and buttons between dashed lines. The
// press reaches the box from its focused button, which does not take it.
class CopyOnCtrlC : public QObject {
public:
    // Parented to the box, so the filter is destroyed with it when the box goes out of scope.
    explicit CopyOnCtrlC(QMessageBox& box) : QObject(&box), box_(box) { box.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
            return false;
        const QString line = QStringLiteral("---------------------------\n");
        QStringList buttons;
        for (QAbstractButton* button : box_.buttons()) buttons << button->text().remove('&');
        QGuiApplication::clipboard()->setText(line + box_.windowTitle() + '\n' + line +
                                              box_.text() + '\n' + line +
                                              buttons.join(QStringLiteral("   ")) + '\n' + line);
        return true;
    }

private:
    QMessageBox& box_;
};

// A box a worker thread waits for. `answered` and `result` are guarded by `mutex`; `shown` is
// touched on the user-interface thread only.
struct WorkerBox {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    int result = IDOK;
    unsigned type = MB_OK;
    // Null until the box is on screen and again once it is destroyed, so a dismissal closes only a
    // live box.
    QPointer<QMessageBox> shown;
};

// The boxes workers wait for, and whether they are answered at once (the recorder is quitting).
struct WorkerBoxes {
    // Set from shutdown until AllowWorkerBoxes; while set, worker boxes and queued notices are
    // skipped.
    bool dismissed = false;
    std::vector<std::shared_ptr<WorkerBox>> waiting;
};

Guarded<WorkerBoxes>& TheWorkerBoxes() {
    static Guarded<WorkerBoxes> boxes;
    return boxes;
}

// The answer of a box that is not shown: OK for a box with OK alone, else No or Cancel.
int DefaultAnswer(unsigned type) {
    // Only the button bits decide: MB_YESNO|MB_ICONQUESTION is 0x24, masked to 0x4, giving IDNO;
    // MB_OKCANCEL and MB_YESNOCANCEL fall to IDCANCEL.
    switch (type & 0x0F) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        default: return IDCANCEL;
    }
}

void Answer(WorkerBox& box, int result) {
    {
        std::lock_guard lock(box.mutex);
        // The first answer wins: a dismissal and the user's click may both arrive, and only one is
        // kept and notified.
        if (box.answered) return;
        box.answered = true;
        box.result = result;
    }
    box.done.notify_all();
}

int ShowOnThisThread(const MessageBoxRequest& request, WorkerBox* worker = nullptr) {
    QMessageBox box(WidgetOf(request.owner));
    if (worker) worker->shown = &box;
    box.setText(QString::fromStdString(request.text));
    box.setWindowTitle(request.caption.empty() ? QApplication::applicationDisplayName()
                                               : QString::fromStdString(request.caption));
    // The high nibble picks the icon and the low nibble the buttons; unknown values give no icon
    // or a lone OK.
    switch (request.type & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    switch (request.type & 0x0F) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    // Custom texts go to the buttons present in this fixed order, so MB_YESNOCANCEL with three
    // texts names Yes, No, Cancel in turn; extra texts are ignored.
    const QMessageBox::StandardButton order[] = {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No,
                                                 QMessageBox::Cancel};
    std::size_t named = 0;
    for (QMessageBox::StandardButton which : order)
        if (QAbstractButton* button = box.button(which); button && named < request.buttonTexts.size())
            button->setText(QString::fromStdString(request.buttonTexts[named++]));
    new CopyOnCtrlC(box);
    // Any result but Cancel, Yes or No maps to IDOK; a box closed by a dismissal returns Cancel,
    // which Answer ignores as already answered.
    switch (box.exec()) {
        case QMessageBox::Cancel: return IDCANCEL;
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        default: return IDOK;
    }
}

// Shows the box on the user-interface thread and waits for its answer, or for the worker boxes
// to be dismissed.
int ShowForWorker(QCoreApplication* app, MessageBoxRequest request) {
    auto box = std::make_shared<WorkerBox>();
    box->type = request.type;
    {
        auto boxes = TheWorkerBoxes().Lock();
        // Checking dismissal and registering under one lock means a dismissal either comes first,
        // answering here, or finds this box in the list.
        if (boxes->dismissed) return DefaultAnswer(request.type);
        boxes->waiting.push_back(box);
    }
    // The lambda holds the shared box, so it stays alive if it runs after the worker has returned;
    // an answered box is not shown.
    QMetaObject::invokeMethod(
        app,
        [box, request] {
            {
                std::lock_guard lock(box->mutex);
                if (box->answered) return;
            }
            Answer(*box, ShowOnThisThread(request, box.get()));
        },
        Qt::QueuedConnection);
    int result = IDOK;
    {
        std::unique_lock lock(box->mutex);
        box->done.wait(lock, [&] { return box->answered; });
        result = box->result;
    }
    // Removed after waking so a later dismissal does not answer or close a finished box.
    std::erase(TheWorkerBoxes().Lock()->waiting, box);
    return result;
}

bool WorkerBoxesDismissed() { return TheWorkerBoxes().Lock()->dismissed; }

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard lock(hookMutex);
    Hook() = std::move(hook);
}

int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned type) {
    return MessageBox(owner, text, caption, type, {});
}

bool DismissWorkerBoxes() {
    // The list is copied so boxes are answered and closed after the lock is released.
    std::vector<std::shared_ptr<WorkerBox>> waiting;
    bool already = false;
    {
        auto boxes = TheWorkerBoxes().Lock();
        already = boxes->dismissed;
        boxes->dismissed = true;
        waiting = boxes->waiting;
    }
    for (const auto& box : waiting) {
        Answer(*box, DefaultAnswer(box->type));
        // A box on the screen goes too; its own answer comes too late to count.
        if (QPointer<QMessageBox> shown = box->shown) shown->done(QMessageBox::Cancel);
    }
    return already;
}

void AllowWorkerBoxes() { TheWorkerBoxes().Lock()->dismissed = false; }

int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned type,
               std::vector<std::string> buttonTexts) {
    MessageBoxRequest request{owner, text, caption, type, std::move(buttonTexts)};
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application every call counts as the main thread's and, past the hook, answers
    // IDOK.
    const bool worker = app && QThread::currentThread() != app->thread();
    if (worker && WorkerBoxesDismissed()) return DefaultAnswer(type);
    {
        std::unique_lock lock(hookMutex);
        if (Hook()) {
            MessageBoxHook hook = Hook();
            lock.unlock();
            if (const int answer = hook(request)) return answer;
        }
    }
    if (!app) return IDOK;
    if (!worker) return ShowOnThisThread(request);
    return ShowForWorker(app, std::move(request));
}

void ShowNotice(WindowHandle owner, const std::string& text, const std::string& caption, unsigned type) {
    // Notices always have a lone OK button; only the icon bits of `type` are kept.
    MessageBoxRequest request{owner, text, caption, (type & 0xF0) | MB_OK, {}};
    if (WorkerBoxesDismissed()) return;
    {
        std::unique_lock lock(hookMutex);
        if (Hook()) {
            MessageBoxHook hook = Hook();
            lock.unlock();
            if (hook(request)) return;
        }
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [request] {
            // Checked again when the queued call runs, since a dismissal may come between posting
            // and showing.
            if (!WorkerBoxesDismissed()) ShowOnThisThread(request);
        },
        Qt::QueuedConnection);
}

}  // namespace platform
