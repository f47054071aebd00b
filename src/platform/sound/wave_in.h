#pragma once
// Wave-in: sound capture from the default capture device (or the sources chosen with
// waveInOpenSources: the computer's sound, both mixed, a named input) into caller-owned buffers.
//
// A caller opens the device with a PCM format and a callback window, prepares buffer headers,
// adds them to the device queue and starts capture. The device's own thread fills the buffer at
// the head of the queue; each filled buffer is handed back, in queue order, as MM_WIM_DATA
// (wParam: the device handle, lParam: the WAVEHDR*) posted to the callback window. Reset stops
// capture and hands back every queued buffer the same way, the partly filled one with the length
// actually recorded. While no buffer is queued nothing recorded is thrown away: the sound server
// keeps it (at least two seconds) until a buffer comes back. Capture begins with the sound of the
// instant of the start: what the server holds from before it is left out, and time the server did
// not capture (a monitor source delivers nothing for what its sink had already played ahead
// before the device was opened) is filled with silence; waveInGetStartInfo tells how much.
// A device of two mixed sources that loses one of them goes on with the other (the lost one is
// silence; waveInTakeSourceNews names it). A device whose sound server or every source goes away
// hands back every queued buffer with what it holds, as a reset does, and from then on fails waveInAddBuffer and waveInStart with
// MMSYSERR_NODRIVER and has no clock; unprepare, reset, stop and close still work on it.
//
// Thread contract: every call may come from any thread; calls on one handle are serialised by the
// device. Calls on a closed handle fail with MMSYSERR_INVALHANDLE. The headers and their data
// belong to the caller and must stay valid until handed back.
#include "platform/core/types.h"
#include "platform/core/wave_format.h"
#include "platform/sound/mmio.h"
#include "platform/sound/program_identity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using HWAVEIN = std::uintptr_t;  // 0: no device

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
constexpr std::uint32_t CALLBACK_WINDOW = 0x00010000u;

// Header flags.
constexpr std::uint32_t WHDR_DONE = 0x01;
constexpr std::uint32_t WHDR_PREPARED = 0x02;
constexpr std::uint32_t WHDR_INQUEUE = 0x10;

struct WAVEHDR {
    char* lpData;
    std::uint32_t dwBufferLength;
    std::uint32_t dwBytesRecorded;
    std::uintptr_t dwUser;
    std::uint32_t dwFlags;
    std::uint32_t dwLoops;
    WAVEHDR* lpNext;
    std::uintptr_t reserved;
};

// Capability bits: rate 1 = 11025, 2 = 22050, 4 = 44100 Hz; M/S mono/stereo; 08/16 bits.
constexpr std::uint32_t WAVE_FORMAT_1M08 = 0x001;
constexpr std::uint32_t WAVE_FORMAT_1S08 = 0x002;
constexpr std::uint32_t WAVE_FORMAT_1M16 = 0x004;
constexpr std::uint32_t WAVE_FORMAT_1S16 = 0x008;
constexpr std::uint32_t WAVE_FORMAT_2M08 = 0x010;
constexpr std::uint32_t WAVE_FORMAT_2S08 = 0x020;
constexpr std::uint32_t WAVE_FORMAT_2M16 = 0x040;
constexpr std::uint32_t WAVE_FORMAT_2S16 = 0x080;
constexpr std::uint32_t WAVE_FORMAT_4M08 = 0x100;
constexpr std::uint32_t WAVE_FORMAT_4S08 = 0x200;
constexpr std::uint32_t WAVE_FORMAT_4M16 = 0x400;
constexpr std::uint32_t WAVE_FORMAT_4S16 = 0x800;
constexpr std::uint32_t WAVE_FORMAT_ALL12 = 0xFFF;

struct WAVEINCAPS {
    std::uint16_t wMid;
    std::uint16_t wPid;
    std::uint32_t vDriverVersion;
    char szPname[32];
    std::uint32_t dwFormats;
    std::uint16_t wChannels;
    std::uint16_t wReserved1;
};

// How the first buffers after a start met the sound the server delivered.
struct WaveInStartInfo {
    bool known = false;               // false until the start has been placed in the sound
    std::uint32_t droppedBytes = 0;   // held by the server from before the start, left out
    std::uint32_t silenceBytes = 0;   // not captured by the server, filled with silence
};

// Where an opened device's sound comes from. With both, the microphone's clock is the sound's
// clock and the computer's sound is resampled to it (see SourceMixer). A program's sound is every
// playback stream of the program, laid on the clock of the default output (see ProgramTrack);
// with the microphone it is mixed like the computer's sound.
struct SoundSources {
    enum class Kind { DefaultInput, ComputerSound, Both, Input, Program, ProgramAndMicrophone };
    Kind kind = Kind::DefaultInput;
    std::string input;            // Kind::Input: the source's name on the sound server
    ProgramIdentity program;      // Kind::Program and ProgramAndMicrophone
    int microphoneLevel = 100;    // percent, 0-200: the default input, or the named one
    int computerLevel = 100;      // percent, 0-200: the monitor of the default output, or the program
    // With two sources (Both, ProgramAndMicrophone): each source's own sound is kept beside the
    // mix, frame for frame, for waveInTakeSourceTracks.
    bool separateTracks = false;
};

// The number of sources whose own sound a device opened on `sources` keeps (0 or 2).
int SeparateTrackCount(const SoundSources& sources);

// An input the sound server lists.
struct SoundInput {
    std::string name;
    std::string description;
};

// What a device with several sources has to tell: lines for the recorder's log (taken once), the
// sources lost since it was opened (their descriptions, joined by ", "), and the chosen program
// whose sound was missing for part of the time (its stream moved to another output, or the
// program went away while it played).
struct WaveInSourceNews {
    std::vector<std::string> logLines;
    std::string lostSources;
    std::string programMissing;
};

// The wave-in calls, behind an interface so that tests can stand in for the device.
class WaveInApi {
public:
    virtual ~WaveInApi() = default;
    virtual std::uint32_t waveInGetNumDevs() = 0;
    virtual MMRESULT waveInGetDevCaps(std::uint32_t deviceId, WAVEINCAPS* caps, std::uint32_t size) = 0;
    // deviceId WAVE_MAPPER or 0; flags CALLBACK_WINDOW with `callback` the window to post to.
    virtual MMRESULT waveInOpen(HWAVEIN* device, std::uint32_t deviceId, const WAVEFORMATEX* format,
                                WindowHandle callback, std::uintptr_t instance, std::uint32_t flags) = 0;
    virtual MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t size) = 0;
    virtual MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t size) = 0;
    virtual MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, std::uint32_t size) = 0;
    virtual MMRESULT waveInStart(HWAVEIN device) = 0;
    // Stops capture; a partly filled head buffer is handed back, empty ones stay queued.
    virtual MMRESULT waveInStop(HWAVEIN device) = 0;
    virtual MMRESULT waveInReset(HWAVEIN device) = 0;
    // Fails with WAVERR_STILLPLAYING while buffers are queued.
    virtual MMRESULT waveInClose(HWAVEIN device) = 0;
    // Text of an error code, at most size - 1 characters; MMSYSERR_BADERRNUM for an unknown code.
    virtual MMRESULT waveInGetErrorTextA(MMRESULT error, char* text, std::uint32_t size) = 0;
    // Keeps the default capture device ready for a start that finds sound at once (true), or lets
    // it go (false); calls are counted, the device is kept while more asked for it than let go.
    // A sound server's monitor source hands a newly opened device nothing of what its sink has
    // already rendered ahead of what is heard, up to seconds while only players that ask for no
    // particular latency play; a device kept ready holds the sink at capture's short latency.
    // Nothing is recorded meanwhile.
    virtual void waveInKeepReady(bool ready) { (void)ready; }
    // Time since the last start by the device's own sample clock, in microseconds; fails (leaving
    // `microseconds` alone) while the start is not yet placed or on a device that cannot tell.
    virtual MMRESULT waveInGetClock(HWAVEIN device, std::int64_t* microseconds) {
        (void)device;
        (void)microseconds;
        return MMSYSERR_NOTSUPPORTED;
    }
    // Opens a device on the chosen sources, like waveInOpen otherwise. A wave-in that knows only
    // the default input opens that one for every choice.
    virtual MMRESULT waveInOpenSources(HWAVEIN* device, const SoundSources& sources, const WAVEFORMATEX* format,
                                       WindowHandle callback, std::uint32_t flags) {
        (void)sources;
        return waveInOpen(device, WAVE_MAPPER, format, callback, 0, flags);
    }
    // The inputs the sound server lists (monitors of outputs left out), in its order.
    virtual std::vector<SoundInput> waveInListInputs() { return {}; }
    // The programs playing sound now, each once (see ProgramsOf).
    virtual std::vector<SoundProgram> waveInListPrograms() { return {}; }
    // Moves the device's log lines into `news` and tells the sources it lost.
    virtual MMRESULT waveInTakeSourceNews(HWAVEIN device, WaveInSourceNews* news) {
        (void)device;
        if (news) *news = {};
        return MMSYSERR_NOTSUPPORTED;
    }
    // Each source's own sound for the next `bytes` of mixed sound handed back (in the order the
    // buffers came back): tracks[0] the microphone's, tracks[1] the computer's sound or the
    // program's, at their levels, each replaced by `bytes` bytes (silence where the device had
    // none). Call once per handed-back buffer, with its dwBytesRecorded, on a device opened with
    // separateTracks; another device fails with MMSYSERR_NOTSUPPORTED.
    virtual MMRESULT waveInTakeSourceTracks(HWAVEIN device, std::uint32_t bytes, std::vector<char>* tracks) {
        (void)device;
        (void)bytes;
        (void)tracks;
        return MMSYSERR_NOTSUPPORTED;
    }
    // Where the last start met the delivered sound; a device that cannot tell leaves `info` unknown.
    virtual MMRESULT waveInGetStartInfo(HWAVEIN device, WaveInStartInfo* info) {
        (void)device;
        if (info) *info = {};
        return MMSYSERR_NOTSUPPORTED;
    }
};

// The process's wave-in over the sound server.
WaveInApi& SystemWaveIn();

// The fixed texts of the wave-in error codes (shared by every implementation).
MMRESULT WaveInErrorText(MMRESULT error, char* text, std::uint32_t size);

}  // namespace platform
