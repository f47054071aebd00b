/*
 * Parses the converter's command line into a Request and checks it. ParseCommandLine walks the
 * arguments once and fills a local Request. The output kind comes from the output's extension and
 * -vcodec. The local Request is moved into the caller's only after every final check passes, so a
 * refusal leaves *request untouched. Each refusal writes a one-line reason to *error and returns
 * false.
 */
#include "request.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace transmux {

namespace {

// Only ASCII digits pass, so signs, spaces and empty text are refused, while "0" is accepted.
// Values above INT_MAX are refused even though long could hold them. On failure *value stays
// unchanged.
bool PositiveNumber(const std::string& text, long* value) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v > INT_MAX) return false;
    *value = v;
    return true;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Returns the lowercased suffix from the last dot, dot included, and only when that dot lies after
// the last slash: "a/B.MP4" gives ".mp4" and "dir.v/out" gives an empty string.
std::string Extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(path.substr(dot));
}

// For .mpg and .mpeg, an absent codec or mpeg1video gives MPEG-1 and mpeg2video gives MPEG-2.
// Every other extension refuses any -vcodec.
bool KindOf(const Request& r, OutputKind* kind, std::string* error) {
    const std::string ext = Extension(r.output);
    if (ext == ".mpg" || ext == ".mpeg") {
        if (r.videoCodec.empty() || r.videoCodec == "mpeg1video") *kind = OutputKind::Mpeg1;
        else if (r.videoCodec == "mpeg2video") *kind = OutputKind::Mpeg2;
        else {
            *error = "video codec " + r.videoCodec + " is not one of mpeg1video, mpeg2video";
            return false;
        }
        return true;
    }
    if (!r.videoCodec.empty()) {
        *error = "-vcodec is only taken for .mpg outputs";
        return false;
    }
    if (ext == ".mp4") *kind = OutputKind::Mp4;
    else if (ext == ".wmv") *kind = OutputKind::Wmv;
    else if (ext == ".flv") *kind = OutputKind::Flv;
    else if (ext == ".swf") *kind = OutputKind::Swf;
    else {
        *error = "output " + r.output + " has none of the extensions .mp4, .wmv, .flv, .swf, .mpg";
        return false;
    }
    return true;
}

}  // namespace

bool HoldsSeveralSounds(OutputKind kind) { return kind != OutputKind::Flv && kind != OutputKind::Swf; }

// Values below 1000 are taken as kbit/s: 128 gives 128000, while 128000 stays as it is.
std::optional<long> Request::AudioBitsPerSecond() const {
    if (!audioBitrate) return std::nullopt;
    return *audioBitrate < 1000 ? *audioBitrate * 1000 : *audioBitrate;
}

bool ParseCommandLine(const std::vector<std::string>& args, Request* request, std::string* error) {
    Request r;
    auto refuse = [error](const std::string& why) {
        *error = why;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-y") {
            r.overwrite = true;
            continue;
        }
        // These options take the next argument as their value at the ++i below, so a value that
        // starts with '-' is never read as an option.
        const bool takesValue =
            a == "-i" || a == "-ab" || a == "-ar" || a == "-b" || a == "-vcodec" || a == "-track" || a == "-name";
        if (!takesValue) {
            if (!a.empty() && a[0] == '-') return refuse("unknown option " + a);
            // Any bare argument is the output, and only the last argument may be one.
            if (i + 1 != args.size()) return refuse("the output file " + a + " must come last");
            r.output = a;
            continue;
        }
        if (i + 1 == args.size()) return refuse(a + " needs a value");
        const std::string& value = args[++i];
        long number = 0;
        if (a == "-track") {
            if (value.empty()) return refuse("empty track name");
            // Requiring both inputs first, and refusing -i after a track, keeps the input order of
            // video, sound, then tracks that the ffmpeg argument builder maps by index.
            if (r.inputs.size() != 2) return refuse("-track needs the video and the sound first");
            // Each -track must get its -name before the next -track. The check after the loop
            // catches a final track that has no name.
            if (!r.tracks.empty() && r.tracks.back().name.empty()) return refuse("-track without -name");
            r.tracks.push_back({value, ""});
        } else if (a == "-name") {
            if (r.tracks.empty() || !r.tracks.back().name.empty()) return refuse("-name needs a -track before it");
            if (value.empty()) return refuse("-name needs a name");
            r.tracks.back().name = value;
        } else if (a == "-i") {
            if (value.empty()) return refuse("empty input name");
            if (!r.tracks.empty()) return refuse("-i after -track");
            if (r.inputs.size() == 2) return refuse("more than two inputs");
            r.inputs.push_back(value);
        } else if (a == "-vcodec") {
            if (!r.videoCodec.empty()) return refuse("-vcodec given twice");
            r.videoCodec = value;
        } else if (!PositiveNumber(value, &number)) {
            return refuse(a + " needs a whole number, not " + value);
        } else {
            // Whatever remains is -b. slot is a reference, so assigning to it fills the chosen
            // field.
            std::optional<long>& slot = a == "-ab" ? r.audioBitrate : a == "-ar" ? r.sampleRate : r.videoBitrate;
            if (slot) return refuse(a + " given twice");
            if (a == "-ar" && number == 0) return refuse("-ar needs a sample rate above 0");
            slot = number;
        }
    }
    if (r.inputs.empty()) return refuse("no input (-i)");
    if (!r.tracks.empty() && r.tracks.back().name.empty()) return refuse("-track without -name");
    // Without an output the request only probes, so -ab, -ar, -y, -b and -vcodec are refused.
    if (r.output.empty()) {
        if (r.audioBitrate || r.sampleRate || r.overwrite || r.videoBitrate || !r.videoCodec.empty())
            return refuse("options without an output file");
    } else if (!KindOf(r, &r.kind, error)) {
        return false;
    } else if (!r.tracks.empty() && !HoldsSeveralSounds(r.kind)) {
        return refuse("output " + r.output + " holds one sound only: no -track");
    }
    *request = std::move(r);
    return true;
}

}  // namespace transmux
