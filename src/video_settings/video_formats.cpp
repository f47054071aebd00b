/*
 * Maps VideoType codes to list positions and labels by linear search over kVideoFormats, and frame
 * rates to positions in kFrameRates. It also builds the main window's type and cursor status texts
 * from phrasebook entries.
 */
#include "video_settings/video_formats.h"

#include "companions/phrasebook/phrasebook.h"

namespace video_settings {

// List order is not code order: position 2 holds code 102 (MP4), and position 5 holds 101.
const std::array<VideoFormatEntry, 7> kVideoFormats{{
    {100, "AVI - Audio Video Interleaved(*.avi)", "AVI - Audio Video Interleaved", "AVIFILETIPS"},
    {104, "WMV - Windows Media Video(*.wmv)", "WMV - Windows Media Video", "OTHERFILETIPS"},
    {102, "MP4 - MPEG-4 Video(*.mp4)", "MP4 - MPEG-4 Video", "OTHERFILETIPS"},
    {103, "MPEG-1 Movie(*mpg)", "MPEG-1 Movie", "OTHERFILETIPS"},
    {105, "MPEG-2 Movie(*mpg)", "MPEG-2 Movie", "OTHERFILETIPS"},
    {101, "FLV - Flash Video Format(*.flv)", "FLV - Flash Video Format", "OTHERFILETIPS"},
    {106, "SWF - SWF Video Format(*.swf)", "SWF - SWF Video Format", "OTHERFILETIPS"},
}};

// For example, 101 gives 5, and 107 gives -1.
int FormatPosition(std::int32_t videoType) {
    for (std::size_t i = 0; i < kVideoFormats.size(); ++i)
        if (kVideoFormats[i].code == videoType) return static_cast<int>(i);
    return -1;
}

const char* VideoFormatLabel(std::int32_t videoType) {
    const int position = FormatPosition(videoType);
    return position < 0 ? nullptr : kVideoFormats[static_cast<std::size_t>(position)].label;
}

bool VideoTypeLineText(std::int32_t videoType, std::string& text) {
    const char* label = VideoFormatLabel(videoType);
    if (!label) return false;
    // The phrase and the label are joined with no separator added.
    text = std::string(GetText("Video", "VideoType")) + label;
    return true;
}

std::string CursorLineText(std::int32_t recordMouse, bool desktopDraws) {
    // A recordMouse of zero gives "NotRecordMouse" whatever `desktopDraws` is.
    if (!recordMouse) return GetText("StatusInfo", "NotRecordMouse");
    return GetText("StatusInfo", desktopDraws ? "RecordMouseByDesktop" : "RecordMouse");
}

int FrameRatePosition(std::int32_t frameRate) {
    for (std::size_t i = 0; i < kFrameRates.size(); ++i)
        if (kFrameRates[i] == frameRate) return static_cast<int>(i);
    return -1;
}

}  // namespace video_settings
