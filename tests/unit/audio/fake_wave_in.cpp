/*
 * FakeWaveIn stands in for the wave-in device, keeping all of its state behind one recursive
 * mutex. A buffer moves through it in order: prepare marks it prepared, add appends it to queue_
 * as in-queue, and FillOne, waveInReset or LoseServer pop it from the front and hand it back to
 * the callback window as MM_WIM_DATA. Unprepare refuses a buffer still in the queue, and close
 * refuses the device opened last while anything is queued. Failures injected by name, the set of
 * open handles and the set of lost handles all feed Check, which most calls pass through first.
 * Letters from FillOne are kept in filled_ until waveInTakeSourceTracks turns them into per-source
 * tracks.
 */
#include "fake_wave_in.h"

#include <cstring>

namespace audiotest {

using namespace platform;

// The call is counted before anything is decided, so Calls also counts calls that fail. The checks
// run in this order: an injected failure, then a handle that is not open, then a lost device
// (which refuses only "add" and "start"). Callers already hold mutex_, and calls_ is mutable
// because this method is const.
MMRESULT FakeWaveIn::Check(const std::string& call, HWAVEIN device) const {
    ++calls_[call];
    auto it = failures_.find(call);
    if (it != failures_.end()) return it->second;
    if (!open_.count(device)) return MMSYSERR_INVALHANDLE;
    if (lost_.count(device) && (call == "add" || call == "start")) return MMSYSERR_NODRIVER;
    return MMSYSERR_NOERROR;
}

// The wParam is always current_, the handle opened last, whichever device queued the buffer;
// callers hold mutex_ while it runs.
void FakeWaveIn::HandBack(WAVEHDR* header) {
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    PostMessage(callback_, MM_WIM_DATA, current_, reinterpret_cast<LPARAM>(header));
}

// The whole buffer is filled and counted as recorded, and the letter is queued in filled_ so that
// a later track request can derive its tracks from it.
bool FakeWaveIn::FillOne(char value) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    WAVEHDR* header = queue_.front();
    queue_.pop_front();
    std::memset(header->lpData, value, header->dwBufferLength);
    header->dwBytesRecorded = header->dwBufferLength;
    filled_.push_back(value);
    HandBack(header);
    return true;
}

// Tracks are kept separate only when the open succeeded and exactly two sources are separate.
// Clearing filled_ keeps letters from an earlier open out of this one's tracks.
MMRESULT FakeWaveIn::waveInOpenSources(HWAVEIN* device, const SoundSources& sources, const WAVEFORMATEX* format,
                                       WindowHandle callback, std::uint32_t flags) {
    const MMRESULT result = waveInOpen(device, WAVE_MAPPER, format, callback, 0, flags);
    std::lock_guard lock(mutex_);
    separate_ = result == MMSYSERR_NOERROR && SeparateTrackCount(sources) == 2;
    filled_.clear();
    return result;
}

// Each request consumes at most one letter, for example 'c' gives "C…" and "3…" ('c' - 'a' + '1').
// With no letter waiting, both tracks are `bytes` zero bytes, and a zero-byte request empties both
// tracks without consuming a letter. `tracks` must point to at least two vectors.
MMRESULT FakeWaveIn::waveInTakeSourceTracks(HWAVEIN, std::uint32_t bytes, std::vector<char>* tracks) {
    std::lock_guard lock(mutex_);
    if (!separate_) return MMSYSERR_NOTSUPPORTED;
    char value = 0;
    if (bytes > 0 && !filled_.empty()) {
        value = filled_.front();
        filled_.pop_front();
    }
    tracks[0].assign(bytes, static_cast<char>(value ? value - 'a' + 'A' : 0));
    tracks[1].assign(bytes, static_cast<char>(value ? value - 'a' + '1' : 0));
    return MMSYSERR_NOERROR;
}

int FakeWaveIn::Calls(const std::string& call) const {
    std::lock_guard lock(mutex_);
    auto it = calls_.find(call);
    return it == calls_.end() ? 0 : it->second;
}

std::size_t FakeWaveIn::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool FakeWaveIn::Open() const {
    std::lock_guard lock(mutex_);
    return !open_.empty();
}

int FakeWaveIn::Opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

// Letters written here are not added to filled_, so no tracks can be taken for them. The lost
// handle keeps refusing add and start even after ServerBack; only a new open gives a working
// device.
void FakeWaveIn::LoseServer(char value, std::uint32_t bytes) {
    std::lock_guard lock(mutex_);
    serverDown_ = true;
    lost_.insert(current_);
    bool head = true;
    while (!queue_.empty()) {
        WAVEHDR* header = queue_.front();
        queue_.pop_front();
        header->dwBytesRecorded = head ? bytes : 0;
        std::memset(header->lpData, value, header->dwBytesRecorded);
        head = false;
        HandBack(header);
    }
}

void FakeWaveIn::ServerBack() {
    std::lock_guard lock(mutex_);
    serverDown_ = false;
}

void FakeWaveIn::SetClock(std::int64_t us) {
    std::lock_guard lock(mutex_);
    clockUs_ = us;
}

// SetClock has to be called first, because clockUs_ starts at -1 and a negative value makes every
// request fail.
MMRESULT FakeWaveIn::waveInGetClock(HWAVEIN device, std::int64_t* microseconds) {
    std::lock_guard lock(mutex_);
    if (device != current_ || lost_.count(device) || !open_.count(device) || clockUs_ < 0) return MMSYSERR_ERROR;
    *microseconds = clockUs_;
    return MMSYSERR_NOERROR;
}

MMRESULT FakeWaveIn::waveInGetDevCaps(std::uint32_t, WAVEINCAPS* caps, std::uint32_t) {
    *caps = WAVEINCAPS{};
    caps->dwFormats = WAVE_FORMAT_ALL12;
    return MMSYSERR_NOERROR;
}

// Handles count up from kHandle: the first open gives 77 and the second 78. An injected "open"
// failure is checked before the server state and bypasses Check, so the new handle is not yet in
// open_.
MMRESULT FakeWaveIn::waveInOpen(HWAVEIN* device, std::uint32_t, const WAVEFORMATEX*,
                                WindowHandle callback, std::uintptr_t, std::uint32_t) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find("open");
    if (it != failures_.end()) return it->second;
    if (serverDown_) return MMSYSERR_NODRIVER;
    current_ = kHandle + opens_++;
    open_.insert(current_);
    callback_ = callback;
    *device = current_;
    return MMSYSERR_NOERROR;
}

MMRESULT FakeWaveIn::waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t) {
    std::lock_guard lock(mutex_);
    if (MMRESULT r = Check("prepare", device)) return r;
    // The buffer must have data and a nonzero length before it can be prepared.
    if (!header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

void FakeWaveIn::HoldUnprepare(bool hold) {
    {
        std::lock_guard lock(holdMutex_);
        hold_ = hold;
    }
    holdChanged_.notify_all();
}

// The wait happens before mutex_ is taken, so a held unprepare stalls only its own thread while
// fills and hand-backs go on.
MMRESULT FakeWaveIn::waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t) {
    {
        std::unique_lock held(holdMutex_);
        holdChanged_.wait(held, [this] { return !hold_; });
    }
    std::lock_guard lock(mutex_);
    if (MMRESULT r = Check("unprepare", device)) return r;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT FakeWaveIn::waveInAddBuffer(HWAVEIN device, WAVEHDR* header, std::uint32_t) {
    std::lock_guard lock(mutex_);
    if (MMRESULT r = Check("add", device)) return r;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    // Clearing DONE and the recorded count lets a handed-back buffer be queued again as new.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    queue_.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT FakeWaveIn::waveInStart(HWAVEIN device) {
    std::lock_guard lock(mutex_);
    return Check("start", device);
}

MMRESULT FakeWaveIn::waveInStop(HWAVEIN device) {
    std::lock_guard lock(mutex_);
    return Check("stop", device);
}

MMRESULT FakeWaveIn::waveInReset(HWAVEIN device) {
    std::lock_guard lock(mutex_);
    if (MMRESULT r = Check("reset", device)) return r;
    if (device != current_) return MMSYSERR_NOERROR;  // only the device opened last holds buffers
    // Only the front buffer comes back with data, so a buffer of 4096 bytes hands back 2048 and
    // every buffer after it hands back 0.
    bool head = true;
    while (!queue_.empty()) {
        WAVEHDR* header = queue_.front();
        queue_.pop_front();
        header->dwBytesRecorded = head ? header->dwBufferLength / 2 : 0;  // a partly filled head
        head = false;
        HandBack(header);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT FakeWaveIn::waveInClose(HWAVEIN device) {
    std::lock_guard lock(mutex_);
    if (MMRESULT r = Check("close", device)) return r;
    // A lost device can still close, because LoseServer has already emptied its queue.
    if (device == current_ && !queue_.empty()) return WAVERR_STILLPLAYING;
    open_.erase(device);
    return MMSYSERR_NOERROR;
}

}  // namespace audiotest
