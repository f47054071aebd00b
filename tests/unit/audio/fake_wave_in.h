#pragma once
// A wave-in device for tests: buffers are filled on request with a byte pattern and handed back
// as MM_WIM_DATA to the callback window, like the real device; any call can be made to fail, and
// the sound server can go away and come back. Every open gives a new handle. A device opened for
// separate tracks gives, for each buffer filled with a letter, the microphone's track in that
// letter's capital and the other source's in its place in the alphabet as a digit ('a': "A", "1").
#include "platform/core/messages.h"
#include "platform/sound/wave_in.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace audiotest {

class FakeWaveIn : public platform::WaveInApi {
public:
    // Calls by name ("open", "prepare", "unprepare", "add", "start", "stop", "reset", "close").
    void Fail(const std::string& call, platform::MMRESULT error) {
        std::lock_guard lock(mutex_);
        failures_[call] = error;
    }
    void Heal(const std::string& call) {
        std::lock_guard lock(mutex_);
        failures_.erase(call);
    }
    // While held, an unprepare waits: the thread that handles the buffers handed back is held up.
    void HoldUnprepare(bool hold);
    // How often a call by name was made (see Fail), whatever it returned.
    int Calls(const std::string& call) const;

    // Fills the head buffer with `value` bytes and hands it back; false when none is queued.
    bool FillOne(char value);
    std::size_t Queued() const;
    bool Open() const;
    int Opens() const;
    // The server goes away: the open device hands back its queued buffers, the head one with
    // `bytes` of `value`, and takes no more; opens fail until ServerBack.
    void LoseServer(char value, std::uint32_t bytes);
    void ServerBack();
    // What waveInGetClock tells of the device opened last, in microseconds; negative: it cannot.
    void SetClock(std::int64_t us);

    std::uint32_t waveInGetNumDevs() override { return 1; }
    platform::MMRESULT waveInGetDevCaps(std::uint32_t, platform::WAVEINCAPS*, std::uint32_t) override;
    platform::MMRESULT waveInOpen(platform::HWAVEIN* device, std::uint32_t, const platform::WAVEFORMATEX*,
                                  platform::WindowHandle callback, std::uintptr_t, std::uint32_t) override;
    platform::MMRESULT waveInPrepareHeader(platform::HWAVEIN, platform::WAVEHDR*, std::uint32_t) override;
    platform::MMRESULT waveInUnprepareHeader(platform::HWAVEIN, platform::WAVEHDR*, std::uint32_t) override;
    platform::MMRESULT waveInAddBuffer(platform::HWAVEIN, platform::WAVEHDR*, std::uint32_t) override;
    platform::MMRESULT waveInStart(platform::HWAVEIN) override;
    platform::MMRESULT waveInStop(platform::HWAVEIN) override;
    platform::MMRESULT waveInReset(platform::HWAVEIN) override;
    platform::MMRESULT waveInClose(platform::HWAVEIN) override;
    platform::MMRESULT waveInGetErrorTextA(platform::MMRESULT error, char* text, std::uint32_t size) override {
        return platform::WaveInErrorText(error, text, size);
    }

    // Kept-ready requests not yet let go, and what the start reports.
    int keptReady = 0;
    platform::WaveInStartInfo startInfo;
    void waveInKeepReady(bool ready) override { keptReady += ready ? 1 : -1; }
    platform::MMRESULT waveInGetStartInfo(platform::HWAVEIN, platform::WaveInStartInfo* info) override {
        *info = startInfo;
        return platform::MMSYSERR_NOERROR;
    }
    platform::MMRESULT waveInGetClock(platform::HWAVEIN device, std::int64_t* microseconds) override;
    platform::MMRESULT waveInOpenSources(platform::HWAVEIN* device, const platform::SoundSources& sources,
                                         const platform::WAVEFORMATEX* format, platform::WindowHandle callback,
                                         std::uint32_t flags) override;
    platform::MMRESULT waveInTakeSourceTracks(platform::HWAVEIN device, std::uint32_t bytes,
                                              std::vector<char>* tracks) override;

    static constexpr platform::HWAVEIN kHandle = 77;

private:
    // The injected failure of `call`, else MMSYSERR_INVALHANDLE for a device that is not open.
    platform::MMRESULT Check(const std::string& call, platform::HWAVEIN device) const;
    void HandBack(platform::WAVEHDR* header);

    mutable std::recursive_mutex mutex_;
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool hold_ = false;
    std::map<std::string, platform::MMRESULT> failures_;
    mutable std::map<std::string, int> calls_;
    std::deque<platform::WAVEHDR*> queue_;
    platform::WindowHandle callback_ = 0;
    std::set<platform::HWAVEIN> open_, lost_;
    platform::HWAVEIN current_ = 0;
    int opens_ = 0;
    bool serverDown_ = false;
    std::int64_t clockUs_ = -1;
    bool separate_ = false;
    std::deque<char> filled_;  // the letters of the buffers handed back with sound, not yet taken
};

}  // namespace audiotest
