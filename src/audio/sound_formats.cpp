/*
 * Builds PCM WAVEFORMATEX records, including the capture format taken from the recording settings'
 * bits, channels and rate.
 */
#include "audio/sound_formats.h"

namespace audio {

platform::WAVEFORMATEX MakePcmFormat(int bitsPerSample, int channels, int samplesPerSecond) {
    platform::WAVEFORMATEX f{};
    f.wFormatTag = platform::WAVE_FORMAT_PCM;
    f.wBitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    f.nChannels = static_cast<std::uint16_t>(channels);
    f.nSamplesPerSec = static_cast<std::uint32_t>(samplesPerSecond);
    // Integer division: 16-bit stereo gives 16 / 8 * 2 = 4 bytes per frame, which is 176400 bytes
    // per second at 44100 Hz. A bit depth under 8 gives 0.
    f.nBlockAlign = static_cast<std::uint16_t>(bitsPerSample / 8 * channels);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    f.cbSize = 0;
    return f;
}

platform::WAVEFORMATEX CaptureFormatOf(const settings::RecordSettings& settings) {
    return MakePcmFormat(settings.Audio_bits_per_sample, settings.Audio_num_channels,
                         settings.Audio_samples_per_seconds);
}

}  // namespace audio
