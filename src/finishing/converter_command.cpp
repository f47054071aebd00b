/*
 * Builds the converter's command lines from printf-style patterns, one per output format and per
 * sound or silence. PatternFor picks the pattern, ConvertCommand fills it (inserting the
 * per-source tracks before the output where the format holds them), and FormatCommand makes both
 * the log text and the argv in one pass over the pattern, so the two cannot disagree. VideoBitRate
 * turns the probed rate into the "-b" value.
 */
#include "finishing/converter_command.h"

#include "settings/record_settings.h"

#include <algorithm>
#include <limits>

namespace finishing {

namespace {

// Takes (folder, video); the quoted "%s" before codes/Transmux joins the folder and the
// converter's name into one argument.
constexpr const char* kProbe = "\"%scodes/Transmux\" -i \"%s\"";

// Lines with sound take (folder, video, sound, rate, output); lines without take (folder, video,
// rate, output).
constexpr const char* kFlvWithSound = "\"%scodes/Transmux\" -i \"%s\" -i \"%s\" -ab 56 -ar 22050 -y -b %d \"%s\"";
constexpr const char* kMp4WithSound = "\"%scodes/Transmux\" -i \"%s\" -i \"%s\" -y -b %d \"%s\"";
constexpr const char* kMpeg1WithSound = "\"%scodes/Transmux\" -i \"%s\" -i \"%s\" -y -b %d -vcodec mpeg1video \"%s\"";
constexpr const char* kWmvWithSound = "\"%scodes/Transmux\" -i \"%s\" -i \"%s\"  -ab 56 -ar 22050 -y -b %d \"%s\"";
constexpr const char* kMpeg2WithSound = "\"%scodes/Transmux\" -i \"%s\" -i \"%s\" -y -b %d -vcodec mpeg2video \"%s\"";

constexpr const char* kFlvSilent = "\"%scodes/Transmux\" -i \"%s\" -y -b %d \"%s\"";
constexpr const char* kMpeg1Silent = "\"%scodes/Transmux\" -i \"%s\"  -y -b %d -vcodec mpeg1video \"%s\"";
constexpr const char* kWmvSilent = "\"%scodes/Transmux\" -i \"%s\"  -y -b %d \"%s\"";
constexpr const char* kMpeg2Silent = "\"%scodes/Transmux\" -i \"%s\"  -y -b %d -vcodec mpeg2video \"%s\"";
constexpr const char* kSwfSilent = "\"%scodes/Transmux\" -i \"%s\"  -y -b %d  \"%s\"";

// Returns null for any type outside the six handled, which ConvertCommand turns into an empty
// command.
const char* PatternFor(std::int32_t videoType, bool withSound) {
    switch (videoType) {
        case settings::kVideoFlv: return withSound ? kFlvWithSound : kFlvSilent;
        case settings::kVideoMp4: return withSound ? kMp4WithSound : kFlvSilent;
        case settings::kVideoMpeg1: return withSound ? kMpeg1WithSound : kMpeg1Silent;
        case settings::kVideoWmv: return withSound ? kWmvWithSound : kWmvSilent;
        case settings::kVideoMpeg2: return withSound ? kMpeg2WithSound : kMpeg2Silent;
        case settings::kVideoSwf: return withSound ? kFlvWithSound : kSwfSilent;
        default: return nullptr;
    }
}

}  // namespace

// A value is appended as it stands and never scanned, so blanks or quotes inside it cannot split
// or end an argument; only the pattern's own characters delimit. For "\"%scodes/Transmux\" -i
// \"%s\"" with "/opt/a b/" and "/tmp/x.avi", argv is {"/opt/a b/codes/Transmux", "-i",
// "/tmp/x.avi"}. Placeholders beyond the last value are filled with empty strings.
ConverterCommand FormatCommand(const std::string& pattern, const std::vector<std::string>& values) {
    ConverterCommand command;
    std::size_t next = 0;
    std::string argument;
    bool inArgument = false, quoted = false;
    // Pushes only when something opened an argument, so the doubled blanks in the patterns add no
    // empty arguments; a quote pair alone does open one, so "" yields an empty argument.
    auto endArgument = [&] {
        if (inArgument) command.argv.push_back(argument);
        argument.clear();
        inArgument = false;
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Only %s and %d are placeholders, and both take the string value; any other '%' is copied
        // as a plain character.
        if (c == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')) {
            const std::string& value = next < values.size() ? values[next] : std::string();
            ++next;
            command.text += value;
            argument += value;
            inArgument = true;
            ++i;
            continue;
        }
        command.text += c;
        if (c == '"') {
            // The quote goes to the log text but never into the argument.
            quoted = !quoted;
            inArgument = true;
        } else if (c == ' ' && !quoted) {
            endArgument();
        } else {
            argument += c;
            inArgument = true;
        }
    }
    endArgument();
    return command;
}

std::string ConverterPath(const std::string& programFolder) { return programFolder + "codes/Transmux"; }

ConverterCommand ProbeCommand(const std::string& programFolder, const std::string& tempAviPath) {
    return FormatCommand(kProbe, {programFolder, tempAviPath});
}

bool HoldsSourceTracks(std::int32_t videoType) {
    return videoType != settings::kVideoFlv && videoType != settings::kVideoSwf;
}

ConverterCommand ConvertCommand(const ConvertRequest& r) {
    const char* pattern = PatternFor(r.videoType, r.withSound);
    if (!pattern) return {};
    // The rate is already in bit/s here and fills the %d as text.
    const std::string rate = std::to_string(r.bitRate);
    if (r.withSound && !r.soundTracks.empty() && HoldsSourceTracks(r.videoType)) {
        // The tracks go between the options and the output, which comes last.
        std::string withTracks = pattern;
        // Every with-sound pattern ends in a blank and the quoted output, so the last match is the
        // output's slot; for the MP4 pattern with two tracks the line becomes "... -y -b %d -track
        // "%s" -name "%s" -track "%s" -name "%s" "%s"".
        const std::size_t output = withTracks.rfind(" \"%s\"");
        // Values follow the placeholders' order: the pattern's four before the output, then each
        // track's path and name, then the output last.
        std::vector<std::string> values = {r.programFolder, r.tempAviPath, r.tempWavPath, rate};
        std::string part;
        for (const audio::SoundTrack& track : r.soundTracks) {
            part += " -track \"%s\" -name \"%s\"";
            values.push_back(track.path);
            values.push_back(track.name);
        }
        withTracks.insert(output, part);
        values.push_back(r.outputPath);
        return FormatCommand(withTracks, values);
    }
    if (r.withSound) return FormatCommand(pattern, {r.programFolder, r.tempAviPath, r.tempWavPath, rate, r.outputPath});
    return FormatCommand(pattern, {r.programFolder, r.tempAviPath, rate, r.outputPath});
}

std::int32_t VideoBitRate(std::int32_t probedKbits) {
    // Worked: a probe of 1000 kbit/s gives 800000; the 500000 that a probe without a rate yields
    // gives 400000000, within int32. The clamp keeps a negative probe at 0 and avoids an
    // out-of-range cast for huge ones.
    const double rate = static_cast<double>(probedKbits) * 0.8 * 1000;
    return static_cast<std::int32_t>(std::clamp(rate, 0.0, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace finishing
