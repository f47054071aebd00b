#pragma once
// A main window whose recordings are saved through a stand-in for the Save As dialog, whose
// answers are out1.EXT, out2.EXT, ... in a folder of the test's own; a test may act while the
// dialog is open, as a user who goes on recording would.
#include "app/main_finish_host.h"
#include "finishing/record_finish.h"
#include "recording/finished_recording.h"
#include "resources/resource_ids.h"
#include "support/main_window_fixture.h"

#include <chrono>
#include <functional>
#include <string>

class SaveAsWindowTest : public MainWindowTest {
protected:
    static constexpr std::chrono::seconds kDeadline{60};

    // A small region with sound in `videoType` (as VideoType in Config.ini).
    app::CRiviveZuzuveDlg& Open(int videoType = settings::kVideoAvi) {
        WriteConfig(SmallRegionConfig(videoType, 1, 0));
        app::CRiviveZuzuveDlg& dlg = Make();
        Show();
        const std::string ext = videoType == settings::kVideoMp4 ? ".mp4" : ".avi";
        finishing::FinishServices services;
        services.chooseSavePath = [this, ext](const finishing::SaveAsRequest&, std::string* path) {
            const int n = ++dialogs_;
            if (whileDialogOpen_) {
                auto inside = std::move(whileDialogOpen_);
                inside();
            }
            *path = dir_.File("out" + std::to_string(n) + ext);
            return true;
        };
        services.shellOpen = [](const std::string&) { return true; };
        app::InstallFinishing(dlg, services);
        return dlg;
    }
    // Start, given again while the previous recording's files are still being closed.
    bool Start(app::CRiviveZuzuveDlg& dlg) {
        return testsupport::WaitUntil(
            [&] {
                if (!dlg.Flags().IsRecording) dlg.RunCommand(resources::main_window::IDC_START);
                return dlg.Flags().IsRecording == 1;
            },
            kDeadline);
    }
    // `count` saved-file messages shown and nothing left to finish.
    bool Saved(int count) {
        return testsupport::WaitUntil(
            [&] {
                return boxes_.Boxes().size() >= static_cast<std::size_t>(count) &&
                       finishing::FinishesInProgress() == 0 && recording::PendingFinishes() == 0;
            },
            kDeadline);
    }

    testsupport::TempDir dir_;
    testsupport::MessageBoxRecorder boxes_{platform::IDOK};
    int dialogs_ = 0;
    std::function<void()> whileDialogOpen_;
};
