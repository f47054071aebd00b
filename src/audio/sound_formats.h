#pragma once
// The PCM capture format built from the settings. The capture keeps its own copy for each
// recording (CWaveInCapture::CaptureFormat); the compressed format used when sound and video are
// joined is in compressed_format.h.
// Thread contract: pure functions, any thread.
#include "platform/core/wave_format.h"
#include "settings/record_settings.h"

namespace audio {

// PCM: block align = bits / 8 * channels, bytes per second = block align * rate, no extra bytes.
platform::WAVEFORMATEX MakePcmFormat(int bitsPerSample, int channels, int samplesPerSecond);
// The PCM format of Audio_bits_per_sample, Audio_num_channels and Audio_samples_per_seconds.
platform::WAVEFORMATEX CaptureFormatOf(const settings::RecordSettings& settings);

}  // namespace audio
