#pragma once
// Everything the recorder keeps between runs, named by its Config.ini keys. Owned by the main
// window; pages and dialogs edit these members in place on the user-interface thread.
#include <cstdint>
#include <string>

namespace settings {

// Output format codes.
enum VideoTypeCode : std::int32_t {
    kVideoAvi = 100,
    kVideoFlv = 101,
    kVideoMp4 = 102,
    kVideoMpeg1 = 103,
    kVideoWmv = 104,
    kVideoMpeg2 = 105,
    kVideoSwf = 106,
};

// Sound sources.
enum SoundFromCode : std::int32_t {
    kSoundFromMicrophone = 0,  // the default input
    kSoundFromComputer = 1,    // the monitor of the default output
    kSoundFromBoth = 2,        // microphone and computer sound mixed
    kSoundFromInput = 3,       // the input named by SoundInput
    kSoundFromProgram = 4,     // the program named by SoundProgram and SoundProgramBinary
    kSoundFromProgramAndMicrophone = 5,  // that program mixed with the default input
};

// Every member starts at its default of the settings table (settings_table.h); the area
// starts empty until LoadSettings gives it the main window's rectangle.
struct RecordSettings {
    RecordSettings();

    // [Area Settings]; RecordRight and RecordBottom are the width and height.
    std::int32_t RecordMode, RecordLeft, RecordTop, RecordRight, RecordBottom, FlashingRect;
    // The monitor Full Screen records when there are several: its name, "*" for all of them,
    // empty until one is chosen (then the monitor the main window is on).
    std::string RecordMonitor;
    // [Output Settings]
    std::int32_t AutoSave;
    std::string AutoSaveDir;
    // Stop after StopAfterSeconds of recording when StopAfter is set; stop when a folder written
    // to has less than StopFreeSpaceMB free when StopFreeSpace is set.
    std::int32_t StopAfter, StopAfterSeconds, StopFreeSpace, StopFreeSpaceMB;
    // The replay buffer keeps the last ReplaySeconds (0: off; else 5 to 3600) in ReplayMemoryMB of
    // memory at most, the rest in the private temporary folder.
    std::int32_t ReplaySeconds, ReplayMemoryMB;
    // [Video Settings]
    std::int32_t VideoQuanlity, HighLightSize, RecordMouse, FrameRate, HighLightMouse;
    std::int32_t HighLightMouseCOLOR, ClickHighMouse, ClickHighMouseLeftCOLOR,
        ClickHighMouseRightCOLOR, VideoType;
    // An MP4 is encoded while recording (ready at Stop) rather than converted afterwards.
    std::int32_t EncodeWhileRecording;
    // [Audio Settings]; the compressed format fields live in the audio code's format record.
    std::int32_t RecordAudio, WaveInSelected, Audio_bits_per_sample, Audio_num_channels,
        Audio_samples_per_seconds;
    // Where the sound comes from (a SoundFromCode), the input named by SoundInput for
    // kSoundFromInput, and the level of each source in percent (0-200).
    std::int32_t SoundFrom, MicrophoneLevel, ComputerSoundLevel;
    // With two sources, each is also kept on a track of its own after the mix.
    std::int32_t SeparateTracks;
    std::string SoundInput;
    // The program of kSoundFromProgram(AndMicrophone): its application name and binary.
    std::string SoundProgram, SoundProgramBinary;
    // [Global Options]
    std::int32_t StartMinimize, PlayVideo, TrayIcon, MiniTray, CloseTray;
    std::int32_t StartCtrl, StartAlt, StartShift, StartHotkey, uHotkeyMaskStart;
    std::int32_t PauseCtrl, PauseAlt, PauseShift, PauseHotkey, uHotkeyMaskPause;
    std::int32_t StopCtrl, StopAlt, StopShift, StopHotkey, uHotkeyMaskStop;
    // The replay buffer's Save hot key (F11 unless set).
    std::int32_t SaveReplayCtrl, SaveReplayAlt, SaveReplayShift, SaveReplayHotkey;
};

}  // namespace settings
