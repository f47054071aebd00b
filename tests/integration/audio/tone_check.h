#pragma once
// A tone the sound server plays itself, the same tone recorded beside the recorder as a reference,
// and where a steady tone in a recording drops out.
#include "wave_analysis.h"

#include <QProcess>
#include <string>

namespace audiotest {

// A sine the sound server generates into the null sink (module-sine) for as long as the object
// lives: no player of ours can underrun it on a late machine.
class ServerTone {
public:
    explicit ServerTone(double hz = 1000, const std::string& sink = "rz_null");
    ~ServerTone();
    ServerTone(const ServerTone&) = delete;
    ServerTone& operator=(const ServerTone&) = delete;
    bool Playing() const { return !module_.empty(); }

private:
    std::string module_;
};

// The null sink's monitor recorded by parecord (mono, 16 bits, 44.1 kHz) from construction until
// Stop: what the tone really was, by a reader that is not the recorder. It asks for a latency of
// a second, so that a reader late for a while loses nothing.
class MonitorRecording {
public:
    explicit MonitorRecording(const std::string& folder, const std::string& sink = "rz_null");
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;
    WaveFile Stop();

private:
    QProcess process_;
    std::string path_;
};

// Raw 16-bit mono samples at `rate` as a WaveFile.
WaveFile RawWave(const std::string& bytes, std::uint32_t rate);

// The first sound stream of a media file, decoded by ffmpeg to mono 16 bits at 44.1 kHz; invalid
// when there is none.
WaveFile DecodedSound(const std::string& mediaPath, const std::string& folder);

// Where a steady `hz` tone drops out once it has begun, up to 100 ms before the end: a window of
// 40 periods whose level falls below half the median or whose phase steps by more than 0.1 rad.
// Empty when the tone is whole; "no tone" when it never begins. `begins` (may be null): the
// second at which it began.
std::string ToneDropout(const WaveFile& wave, double hz, double* begins = nullptr);

}  // namespace audiotest
