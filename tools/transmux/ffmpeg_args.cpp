/*
 * Builds the ffprobe and ffmpeg argument vectors for a Request and reads back what ffprobe prints.
 * ProbeArgs asks for the container bit rate and each stream's type and average frame rate.
 * ParseProbeOutput turns that text into an InputInfo, which BitrateLine reports in kb/s and
 * ConvertArgs uses to pick an MPEG frame rate. ConvertArgs lists the inputs as video, then sound,
 * then each track, so its -map indices depend on that order. Every file name passes through
 * FileUrl.
 */
#include "ffmpeg_args.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace transmux {

namespace {

struct Codecs {
    const char* format;
    const char* video;
    const char* audio;
};

// Gives the container, video encoder and audio encoder for each kind; the return after the switch
// is reached only for a value outside the enum.
Codecs CodecsOf(OutputKind kind) {
    switch (kind) {
        case OutputKind::Mp4: return {"mp4", "libx264", "aac"};
        case OutputKind::Wmv: return {"asf", "wmv2", "wmav2"};
        case OutputKind::Flv: return {"flv", "flv1", "libmp3lame"};
        case OutputKind::Swf: return {"swf", "flv1", "libmp3lame"};
        case OutputKind::Mpeg1: return {"mpeg", "mpeg1video", "mp2"};
        case OutputKind::Mpeg2: return {"vob", "mpeg2video", "mp2"};
    }
    return {"mp4", "libx264", "aac"};
}

// std::atof stops at the slash, so "30000/1001" reads 30000 over 1001, about 29.97. A zero or
// unreadable denominator gives 0, and text without a slash is read as one number.
double Fraction(const std::string& text) {
    const std::size_t slash = text.find('/');
    const double num = std::atof(text.c_str());
    if (slash == std::string::npos) return num;
    const double den = std::atof(text.c_str() + slash + 1);
    return den > 0 ? num / den : 0;
}

// Names go to the file protocol whatever they look like ("pipe:", "http:", a leading '-').
std::string FileUrl(const std::string& path) { return "file:" + path; }

}  // namespace

std::vector<std::string> ProbeArgs(const std::string& input) {
    return {"ffprobe", "-v", "error", "-show_entries", "format=bit_rate:stream=codec_type,avg_frame_rate",
            "-of", "default=noprint_wrappers=1", FileUrl(input)};
}

InputInfo ParseProbeOutput(const std::string& text) {
    InputInfo info;
    std::istringstream lines(text);
    std::string line;
    bool video = false;
    while (std::getline(lines, line)) {
        if (line.rfind("codec_type=", 0) == 0) {
            // The flag is consumed by the next avg_frame_rate line, so the first video stream
            // whose rate is nonzero wins; once frameRate is set, later video streams never raise
            // the flag.
            video = line == "codec_type=video" && info.frameRate == 0;
        } else if (line.rfind("avg_frame_rate=", 0) == 0) {
            // The offsets 15 and 9 are the lengths of "avg_frame_rate=" and "bit_rate=".
            if (video) info.frameRate = Fraction(line.substr(15));
            video = false;
        } else if (line.rfind("bit_rate=", 0) == 0) {
            info.bitRate = std::atol(line.c_str() + 9);
        }
    }
    return info;
}

// Rounds bit/s to kb/s: 128400 gives lround(128.4), which prints as 128.
std::string BitrateLine(std::size_t index, const std::string& input, const InputInfo& info) {
    return "Input #" + std::to_string(index) + ", " + input +
           ": bitrate: " + std::to_string(std::lround(info.bitRate / 1000.0)) + " kb/s";
}

// Rounds up to the next of 24, 25, 30 or 50, else 60: 29.97 gives 30, an unknown rate of 0 gives
// 24, and 55 gives 60.
int MpegFrameRate(double inputRate) {
    for (int rate : {24, 25, 30, 50})
        if (inputRate <= rate) return rate;
    return 60;
}

std::vector<std::string> ConvertArgs(const Request& request, const InputInfo& video, const std::string& target) {
    const Codecs codecs = CodecsOf(request.kind);
    std::vector<std::string> a = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-nostats",
                                  "-progress", "pipe:1", "-stats_period", "0.25", "-y"};
    for (const std::string& input : request.inputs) a.insert(a.end(), {"-i", FileUrl(input)});
    for (const TrackInput& track : request.tracks) a.insert(a.end(), {"-i", FileUrl(track.path)});
    // Input 0 is the video and input 1 the sound, so the tracks start at input 2.
    a.insert(a.end(), {"-map", "0:v:0"});
    if (request.WithSound()) a.insert(a.end(), {"-map", "1:a:0"});
    else a.push_back("-an");
    // The mix is the sound players choose; each source's track follows it, named.
    for (std::size_t i = 0; i < request.tracks.size(); ++i) {
        // Output audio stream 0 is the mix, so track i becomes audio stream i+1.
        const std::string n = std::to_string(i + 1);
        const std::string& name = request.tracks[i].name;
        a.insert(a.end(), {"-map", std::to_string(i + 2) + ":a:0", "-metadata:s:a:" + n, "title=" + name,
                           "-metadata:s:a:" + n, "handler_name=" + name, "-disposition:a:" + n, "0"});
    }
    if (!request.tracks.empty()) a.insert(a.end(), {"-disposition:a:0", "default"});
    // Chroma is stored at half size: every encoder here wants even frame sizes.
    a.insert(a.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", codecs.video, "-pix_fmt", "yuv420p"});
    // A bit rate of 0 adds no -b:v and leaves the encoder's own rate.
    if (request.videoBitrate && *request.videoBitrate > 0)
        a.insert(a.end(), {"-b:v", std::to_string(*request.videoBitrate)});
    if (request.kind == OutputKind::Mpeg1 || request.kind == OutputKind::Mpeg2)
        a.insert(a.end(), {"-r", std::to_string(MpegFrameRate(video.frameRate))});
    if (request.WithSound()) {
        a.insert(a.end(), {"-c:a", codecs.audio});
        // AudioBitsPerSecond has already turned kbit/s values into bit/s.
        if (auto bits = request.AudioBitsPerSecond()) a.insert(a.end(), {"-b:a", std::to_string(*bits)});
        if (request.sampleRate) a.insert(a.end(), {"-ar", std::to_string(*request.sampleRate)});
    }
    if (request.kind == OutputKind::Mp4) a.insert(a.end(), {"-movflags", "+faststart"});
    a.insert(a.end(), {"-f", codecs.format, FileUrl(target)});
    return a;
}

}  // namespace transmux
