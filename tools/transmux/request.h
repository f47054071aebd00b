#pragma once
// The command lines the recorder gives the converter: one or two "-i" inputs, "-ab", "-ar", "-y",
// "-b", "-vcodec", and the output file last. Without an output the inputs are only probed. After
// the sound, "-track FILE -name NAME" pairs add each source's own sound as a track of its own
// after the mix, for outputs that hold several sounds (all but FLV and SWF).
#include <optional>
#include <string>
#include <vector>

namespace transmux {

enum class OutputKind { Mp4, Wmv, Flv, Swf, Mpeg1, Mpeg2 };

// A source's own sound, saved as a track after the mix.
struct TrackInput {
    std::string path;
    std::string name;
};

// Outputs that hold more than one sound.
bool HoldsSeveralSounds(OutputKind kind);

struct Request {
    std::vector<std::string> inputs;   // the video, then the sound when given
    std::vector<TrackInput> tracks;    // "-track" and "-name"
    std::optional<long> audioBitrate;  // "-ab": below 1000 in kbit/s, else bit/s
    std::optional<long> sampleRate;    // "-ar": Hz
    bool overwrite = false;            // "-y"
    std::optional<long> videoBitrate;  // "-b": bit/s; 0 leaves the encoder's own rate
    std::string videoCodec;            // "-vcodec": mpeg1video or mpeg2video
    std::string output;                // empty: probe only
    OutputKind kind = OutputKind::Mp4;

    bool Probe() const { return output.empty(); }
    bool WithSound() const { return inputs.size() == 2; }
    // The sound's bit rate in bit/s.
    std::optional<long> AudioBitsPerSecond() const;
};

// `args` without the program name. False, with a one-line reason, for anything the recorder
// does not say.
bool ParseCommandLine(const std::vector<std::string>& args, Request* request, std::string* error);

}  // namespace transmux
