// Picture against sound over a long recording: the recorder records the flash-and-beep window
// (a flash and a beep every 2 s) for the given number of seconds (default 600), saved in the given
// format (VideoType as in Config.ini, default AVI); the saved file is decoded with ffmpeg and every flash is paired with its beep. Prints the offset at the start
// (mean of the first five pairs), at the end (mean of the last five) and the drift per minute
// (slope of a straight line through all offsets). SOUND_FROM is the Audio page's "Sound from"
// (SoundFrom in Config.ini, default 0, the microphone); with 2 (microphone and computer sound) the
// beeps are the computer's sound and a silent microphone (the monitor of a second null sink) is
// made the default input for the run. With "full" the whole screen is recorded (on a 4K session:
// scripts/session --screen 3840x2160 build/bench/av_sync 30 100 0 full). Run inside
// scripts/session.
//   build/bench/av_sync [SECONDS [VIDEO_TYPE [SOUND_FROM [full]]]]
#include "support/av_sync.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    char folder[] = "/tmp/rz-av-sync-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::int32_t videoType = argc > 2 ? std::atoi(argv[2]) : settings::kVideoAvi;
    const std::int32_t soundFrom = argc > 3 ? std::atoi(argv[3]) : settings::kSoundFromMicrophone;
    const bool fullScreen = argc > 4 && std::string(argv[4]) == "full";
    int microphoneModule = 0;
    if (soundFrom == settings::kSoundFromBoth) {
        if (FILE* p = popen("pactl load-module module-null-sink sink_name=rz_bench_mic", "r")) {
            if (std::fscanf(p, "%d", &microphoneModule) != 1) microphoneModule = 0;
            pclose(p);
        }
        if (microphoneModule <= 0 || std::system("pactl set-default-source rz_bench_mic.monitor") != 0) {
            std::printf("the silent microphone could not be made\n");
            return 1;
        }
    }
    testsupport::FlashBeepRun run =
        testsupport::RecordFlashBeep(std::string(folder) + "/", seconds, 0, 0, videoType, {fullScreen, "", soundFrom});
    if (microphoneModule > 0) {
        const std::string unload = "pactl set-default-source rz_null.monitor && pactl unload-module " +
                                   std::to_string(microphoneModule);
        if (std::system(unload.c_str()) != 0) std::printf("the silent microphone could not be removed\n");
    }
    if (run.output.empty()) {
        std::printf("no saved recording\n%s\n", run.log.c_str());
        return 1;
    }
    testsupport::AvEvents events = testsupport::MeasureFlashesAndBeeps(run.output, fullScreen ? testsupport::kFlashCrop : "");
    auto pairs = testsupport::WithoutLateFlashes(testsupport::PairFlashesWithBeeps(events), run);
    if (pairs.size() < 10) {
        std::printf("only %zu flashes paired with beeps (%zu flashes, %zu beeps found; %zu flashes drawn late)\n",
                    pairs.size(), events.flashes.size(), events.beeps.size(), run.lateFlashes.size());
        return 1;
    }
    const std::size_t edge = 5;
    auto first = testsupport::Fit({pairs.begin(), pairs.begin() + edge});
    auto last = testsupport::Fit({pairs.end() - edge, pairs.end()});
    auto all = testsupport::Fit(pairs);
    std::printf("%s, sound from %d, recording of %d s at 30 fps: %zu flashes paired with beeps (%zu drawn late, "
                "left out)\n",
                std::filesystem::path(run.output).extension().c_str(), soundFrom, seconds,
                pairs.size(), run.lateFlashes.size());
    std::printf("offset at the start: %+.1f ms\n", first.mean * 1000);
    std::printf("offset at the end:   %+.1f ms\n", last.mean * 1000);
    std::printf("mean offset %+.1f ms, largest %+.1f ms\n", all.mean * 1000, all.largest * 1000);
    std::printf("drift: %+.2f ms per minute (picture against sound)\n", all.driftPerMinute * 1000);
    std::filesystem::remove_all(folder);
    return 0;
}
