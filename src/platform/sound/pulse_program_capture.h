#pragma once
// The playback streams of one program, captured for a wave-in device: the server is watched for
// the program's streams (sink-input events), and each one is recorded by a stream of its own on
// its output's monitor, bound to it (pa_stream_set_monitor_stream), whose sound goes to a
// ProgramTrack. A stream that moves to another output is captured there again; one that ends is
// let go. What happened is told in the device's news.
// Thread contract: every call with the connection's lock held (the loop's callbacks hold it).
#include "platform/sound/program_track.h"
#include "platform/sound/pulse_server_connection.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class PulseProgramCapture {
public:
    // `wake` runs (lock held) whenever a stream delivered; `news` takes the log lines.
    PulseProgramCapture(SoundServerConnection& server, const ProgramIdentity& program, const WAVEFORMATEX& format,
                        int levelPercent, std::function<void()> wake, WaveInSourceNews& news);
    ~PulseProgramCapture();
    PulseProgramCapture(const PulseProgramCapture&) = delete;
    PulseProgramCapture& operator=(const PulseProgramCapture&) = delete;

    // Watches the server and captures the streams playing now; false when the program plays none.
    bool Begin();
    ProgramTrack& Track() { return track_; }
    // Hands what the streams delivered to the track.
    void Feed();
    // Before the start: keeps only the streams' most recent sound.
    void KeepRecent();
    // The server went away while recording.
    void ServerLost();

private:
    struct Capture {
        PulseProgramCapture* owner = nullptr;
        std::uint32_t input = 0;
        std::uint32_t sink = 0;
        std::uint32_t client = 0;
        pa_stream* stream = nullptr;
        int trackId = 0;
        bool ended = false;
        std::size_t peekOffset = 0;
    };
    void OnEvent(pa_subscription_event_type_t type, std::uint32_t index);
    void OnInput(const pa_sink_input_info& info);
    void Start(const PlaybackStream& found, std::uint32_t client);
    void Connect(Capture& capture);
    void OnStreamEnded(Capture& capture);
    void Close(Capture& capture);
    void Track(pa_operation* op);
    void Log(const std::string& line) { news_.logLines.push_back(line); }
    void MarkMissing();

    SoundServerConnection& server_;
    ProgramIdentity program_;
    WAVEFORMATEX format_;
    ProgramTrack track_;
    std::function<void()> wake_;
    WaveInSourceNews& news_;
    bool started_ = false;
    std::map<std::uint32_t, std::unique_ptr<Capture>> captures_;  // by sink input
    std::vector<pa_operation*> pending_;
};

// What the server tells of a sink input, as a playback stream.
PlaybackStream PlaybackStreamOf(const pa_sink_input_info& info);

}  // namespace platform
