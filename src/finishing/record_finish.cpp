/*
 * Finishes a stopped recording on the user-interface thread. It picks the output path, either a
 * free numbered name in the automatic folder or one from the Save As dialog, and checks that a
 * file can be made there. It then hands the join, conversion or copy to a worker thread, and
 * offers another place when the output is refused. RecordFinisher tracks its workers, the quit
 * handles of copies and joins, and how many Save As dialogs are open, so a quit waits for those
 * dialogs and is sent at most once. Each job carries a finish token, so FinishesInProgress counts
 * each recording until its worker ends.
 */
#include "finishing/record_finish.h"

#include "audio/compressed_format.h"
#include "companions/diary/diary.h"
#include "companions/phrasebook/phrasebook.h"
#include "finishing/file_copy.h"
#include "finishing/finish_texts.h"
#include "finishing/finish_plan.h"
#include "finishing/join_worker.h"
#include "finishing/output_refused.h"
#include "finishing/output_names.h"
#include "finishing/progess_dlg.h"
#include "finishing/saved_file_message.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "recording/recording_messages.h"
#include "settings/record_settings.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace finishing {

namespace {

// Holds the last chosen output path. Each Start function writes it before its worker begins.
std::string& OutputPathStore() {
    static std::string path;
    return path;
}

void LogFilePath(const std::string& path) {
    const std::string line = "File Path is " + path + " ";
    WriteLogLine(line);
}

std::atomic<int> finishesInProgress{0};

// Counts one recording as being finished for as long as a copy of it lives (handed to a worker,
// it lives until the worker ends).
std::shared_ptr<const void> FinishToken() {
    ++finishesInProgress;
    // shared_ptr calls its deleter even for a null pointer, so the count drops when the last copy
    // of this token is destroyed.
    return std::shared_ptr<const void>(nullptr, [](const void*) { --finishesInProgress; });
}

// With its missing parents, so a first automatic save into ~/Documents/... works even where
// the documents folder does not exist yet.
bool EnsureFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Success is judged by the directory existing afterwards, not by ec, so a folder that already
    // existed also passes.
    return platform::IsDirectory(folder);
}

}  // namespace

const std::string& OutputPath() { return OutputPathStore(); }

int FinishesInProgress() { return finishesInProgress.load(); }

FinishServices SystemFinishServices() {
    FinishServices services;
    services.chooseSavePath = ShowSaveAsDialog;
    services.shellOpen = [](const std::string& path) { return platform::ShellOpen(path); };
    services.closeSaveAs = CloseSaveAsDialogs;
    return services;
}

RecordFinisher::RecordFinisher(FinishHost& host, FinishServices services)
    : host_(host), services_(std::move(services)) {}

RecordFinisher::Recording RecordFinisher::CurrentRecording() {
    return recording::FinishedFromJob(host_.Job(), host_.TempAviPath(), host_.TempWavPath());
}

platform::LRESULT RecordFinisher::OnRecordFinish(platform::WPARAM wParam, platform::LPARAM) {
    std::optional<Recording> deposited = recording::TakeFinished(static_cast<std::uintptr_t>(wParam));
    // A wParam that matches a deposited recording, such as one sent by OfferAnotherPlace, takes
    // precedence. Otherwise the host's current job and temporary paths are used.
    const Recording rec = deposited ? *deposited : CurrentRecording();
    // After a quit request the recording is not finished: its temporary paths go to the log and
    // the recorder quits.
    if (QuitIfRequested(rec.tempAviPath + " " + rec.tempWavPath)) return 0;
    Finish(rec);
    return 0;
}

void RecordFinisher::RequestQuit() {
    quitRequested_ = true;
    // Closing open Save As dialogs lets a finish that is waiting on one return. With
    // quitRequested_ set, an unconfirmed dialog keeps the recording.
    if (services_.closeSaveAs) services_.closeSaveAs();
}

bool RecordFinisher::QuitIfRequested(const std::string& kept) {
    if (!quitRequested_) return false;
    const std::string line = kQuitKeptLine + kept;
    WriteLogLine(line);
    QuitOnce();
    return true;
}

bool RecordFinisher::StopCopies() {
    bool stopped = false;
    for (const std::weak_ptr<CopyQuit>& copy : copies_)
        if (const std::shared_ptr<CopyQuit> quit = copy.lock()) stopped = quit->Request() || stopped;
    return stopped;
}

void RecordFinisher::QuitOnce() {
    // No quit is sent while a Save As is still open, since the run that closes it calls QuitOnce
    // again, and each finisher sends at most one quit.
    if (dialogsOpen_ > 0 || quitSent_) return;
    quitSent_ = true;
    host_.Quit();
}

void RecordFinisher::Finish(const Recording& rec) {
    // Counts this finish for the length of this call; each worker started below takes a token of
    // its own.
    const std::shared_ptr<const void> token = FinishToken();
    WriteLogLine("OnRecordFinish Math!");
    // A recording started since keeps its click hook and its minimised window.
    if (host_.Job().Running == 0) {
        // HookInstalled() returns a reference, so clearing it resets the host's own flag after the
        // hook is removed.
        if (host_.HookInstalled() != 0) {
            host_.RemoveClickHook();
            host_.HookInstalled() = 0;
        }
        host_.RestoreMain();
    }

    std::string path;
    bool replace = false;
    if (!ChooseOutputPath(rec, &path, &replace)) {
        // The outermost run ends the recorder once every dialog is closed.
        if (quitRequested_) QuitOnce();
        return;
    }

    const OutputStep step = StepFor(rec);
    // A plain copy refuses an existing file and finds out itself; every other step first makes
    // sure a file can be made there, so that a refused place is offered before any work.
    if (step != OutputStep::kCopy && !CanCreateBeside(path)) {
        if (rec.RecordAudio) WriteLogLine("Create Audio File Error!");
        LogFilePath(path);
        // A refused place starts nothing, and ClosingStep is skipped.
        OutputRefused(rec, FolderOf(path));
        return;
    }
    switch (step) {
        case OutputStep::kJoin: StartJoin(rec, path, replace); break;
        case OutputStep::kConvert: StartConversion(rec, path, replace); break;
        case OutputStep::kPlaceEncoded: StartCopy(rec, path, replace); break;
        // On this step replace is always false, even when the dialog confirmed replacing.
        case OutputStep::kCopy: StartCopy(rec, path, /*replace=*/false); break;
    }
    // Runs as soon as the worker has started, not when it ends.
    ClosingStep(rec);
}

RecordFinisher::~RecordFinisher() { CancelAndJoinWorkers(); }

void RecordFinisher::StartWorker(std::function<void()> body) {
    // Ended threads are joined and removed before each start, so finished workers do not pile up;
    // running ones stay.
    std::erase_if(workers_, [](Worker& worker) {
        if (!*worker.ended) return false;
        worker.thread.join();
        return true;
    });
    auto ended = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([body = std::move(body), ended] {
                            body();
                            *ended = true;
                        }),
                        ended});
    workerId_ = workers_.back().thread.get_id();
}

void RecordFinisher::CancelAndJoinWorkers() {
    if (workers_.empty()) return;
    StopCopies();
    // CancelConvert() returns a reference; setting it to 1 asks a running conversion to stop
    // before the joins below wait for it.
    if (host_.Converting()) host_.CancelConvert() = 1;
    // Worker message boxes are dismissed before joining, so a worker waiting on one of them can
    // return.
    const bool dismissed = platform::DismissWorkerBoxes();
    for (Worker& worker : workers_) worker.thread.join();
    workers_.clear();
    if (!dismissed) platform::AllowWorkerBoxes();
}

void RecordFinisher::OutputRefused(const Recording& rec, const std::string& folder) {
    OfferAnotherPlace(host_.MainWindow(), rec, folder);
}

void RecordFinisher::StartCopy(const Recording& rec, const std::string& path, bool replace) {
    ShowProgress(true);
    OutputPathStore() = path;
    CopyJob copy;
    copy.mainWindow = host_.MainWindow();
    copy.tempAviPath = rec.tempAviPath;
    copy.outputPath = path;
    copy.reindex = rec.IndexMissing;
    // The sound file kept beside an MP4 encoded while recording goes with the temporary video.
    if (recording::IsEncodedWhileRecording(rec)) {
        copy.tempWavPath = rec.tempWavPath;
        copy.soundTracks = rec.SoundTracks;
    }
    copy.replace = replace ? 1 : 0;
    copy.autoSave = rec.AutoSave;
    copy.notes = NotesOf(rec);
    copy.playVideo = host_.Settings().PlayVideo;
    copy.shellOpen = services_.shellOpen;
    copy.outputRefused = OfferAnotherPlaceFor(host_.MainWindow(), rec);
    copy.quit = std::make_shared<CopyQuit>();
    copy.endApplication = host_.EndApplication();
    copy.inProgress = FinishToken();
    // Handles whose jobs are gone are pruned before adding, which keeps copies_ from growing with
    // every finish.
    std::erase_if(copies_, [](const std::weak_ptr<CopyQuit>& c) { return c.expired(); });
    copies_.push_back(copy.quit);
    StartWorker([copy = std::move(copy)] { CopyThreadProc(copy); });
}

void RecordFinisher::StartConversion(const Recording& rec, const std::string& path, bool replace) {
    OutputPathStore() = path;
    ShowProgress(true);
    ConvertJob convert;
    convert.mainWindow = host_.MainWindow();
    convert.programFolder = services_.programFolder.empty() ? platform::GetProgramFolder() : services_.programFolder;
    convert.tempAviPath = rec.tempAviPath;
    convert.tempWavPath = rec.tempWavPath;
    convert.soundTracks = rec.SoundTracks;
    convert.outputPath = path;
    convert.replace = replace ? 1 : 0;
    convert.videoType = rec.VideoType;
    convert.recordAudio = rec.RecordAudio;
    convert.autoSave = rec.AutoSave;
    convert.playVideo = host_.Settings().PlayVideo;
    convert.recordedSeconds = rec.RecordedSeconds;
    convert.notes = NotesOf(rec);
    convert.shellOpen = services_.shellOpen;
    convert.launcher = services_.launcher;
    convert.converting = &host_.Converting();
    convert.cancelConvert = &host_.CancelConvert();
    convert.endApplication = host_.EndApplication();
    convert.outputRefused = OfferAnotherPlaceFor(host_.MainWindow(), rec);
    convert.inProgress = FinishToken();
    // Set before the worker runs, so a quit asked for at once already sees the conversion.
    if (convert.converting) *convert.converting = 1;
    StartWorker([convert = std::move(convert)] { ConvertThreadProc(convert); });
}

bool RecordFinisher::ChooseOutputPath(const Recording& rec, std::string* path, bool* replace) {
    *replace = false;
    const std::string defaultName = DefaultFileName(rec.VideoType);
    if (rec.AutoSave) {
        std::string folder = host_.Settings().AutoSaveDir;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // An empty folder setting is refused without trying to create anything.
        if (folder.empty() || !EnsureFolder(folder)) {
            WriteLogLine("Create Folder Error!");
            OutputRefused(rec, folder);
            return false;
        }
        // Nothing there is replaced: a name already taken gets a number.
        *path = FreeOutputPath(folder, rec.VideoType);
        LogFilePath(*path);
        return true;
    }

    // The first Save As opens in the documents folder; later ones open in the folder of the last
    // confirmed path.
    if (lastSaveFolder_.empty()) lastSaveFolder_ = platform::DocumentsFolder();
    SaveAsRequest request;
    request.owner = host_.MainWindow();
    request.title = "Save As";
    request.fileName = defaultName;
    request.filter = SaveAsFilter(rec.VideoType);
    request.initialFolder = lastSaveFolder_;
    std::string chosen;
    ++dialogsOpen_;
    // Raising dialogsOpen_ around the dialog makes a quit asked for meanwhile wait until the
    // dialog closes. A missing chooser counts as cancelled.
    const bool confirmed = services_.chooseSavePath && services_.chooseSavePath(request, &chosen);
    --dialogsOpen_;
    // At the session's end an unconfirmed dialog neither deletes nor finishes the recording: it is
    // deposited again and logged.
    if (!confirmed && quitRequested_ && host_.SessionEnding()) {
        const std::string line = "Save As closed at the session's end, saved without asking: " + rec.tempAviPath;
        WriteLogLine(line);
        recording::DepositFinished(rec);
        return false;
    }
    if (!confirmed && (quitRequested_ || rec.KeepOnCancel)) {
        const std::string line = "Save Canceled, recording kept: " + rec.tempAviPath + " " + rec.tempWavPath;
        WriteLogLine(line);
        return false;
    }
    // A plain cancel deletes the temporary video, sound and per-source tracks, then still runs
    // ClosingStep.
    if (!confirmed) {
        DeleteFileQuietly(rec.tempAviPath);
        DeleteFileQuietly(rec.tempWavPath);
        DeleteSoundTracks(rec.SoundTracks);
        ClosingStep(rec);
        WriteLogLine("Save Canceled!");
        return false;
    }
    // The dialog asked before a file there may be replaced.
    *path = chosen;
    *replace = true;
    const std::size_t slash = chosen.find_last_of('/');
    // A path without a slash clears lastSaveFolder_, so the next dialog starts from the documents
    // folder again.
    lastSaveFolder_ = slash == std::string::npos ? std::string() : chosen.substr(0, slash);
    LogFilePath(*path);
    return true;
}

void RecordFinisher::StartJoin(const Recording& rec, const std::string& path, bool replace) {
    OutputPathStore() = path;
    JoinJob join;
    join.mainWindow = host_.MainWindow();
    join.recording = rec;
    join.outputPath = path;
    join.replace = replace;
    join.format = host_.JoinFormat();
    join.api = services_.mergeApi;
    join.playVideo = host_.Settings().PlayVideo;
    join.shellOpen = services_.shellOpen;
    join.outputRefused = OfferAnotherPlaceFor(host_.MainWindow(), rec);
    join.quit = std::make_shared<CopyQuit>();
    join.endApplication = host_.EndApplication();
    join.inProgress = FinishToken();
    std::erase_if(copies_, [](const std::weak_ptr<CopyQuit>& c) { return c.expired(); });
    copies_.push_back(join.quit);
    StartWorker([join = std::move(join)] { JoinThreadProc(join); });
}

void RecordFinisher::ClosingStep(const Recording& rec) {
    // Acts only for a recording of mode 0 while the host shows the selected area and no new
    // recording is running. The message is sent rather than posted, so it is handled before this
    // returns.
    if (rec.RecordMode == 0 && host_.ShowSelectedArea() && host_.Job().Running == 0)
        platform::SendMessage(host_.MainWindow(), recording::WM_USER_FLASHFRAME, 0, 0);
}

}  // namespace finishing
