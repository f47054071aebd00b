/*
 * Decodes a media file's first sound stream with ffmpeg into raw little-endian 16-bit mono at 44.1
 * kHz in a scratch file, then parses those bytes into a WaveFile, so the wave_analysis
 * measurements run on sound decoded by a reader other than the recorder.
 */
#include "tone_check.h"

#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace audiotest {

namespace {

WaveFile RawWave(const std::string& bytes, std::uint32_t rate) {
    WaveFile w;
    w.channels = 1;
    w.bits = 16;
    w.blockAlign = 2;
    w.rate = rate;
    w.bytesPerSecond = rate * 2;
    // Rounds down to whole samples, so an odd trailing byte is dropped: 5 bytes give a length of 4
    // and two samples.
    w.dataLength = static_cast<std::uint32_t>(bytes.size() / 2 * 2);
    w.samples.reserve(bytes.size() / 2);
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                 static_cast<std::uint8_t>(bytes[at + 1]) << 8);
        w.samples.push_back(v / 32768.0);
    }
    // An empty or missing scratch file, as when there is no sound stream, yields no samples and so
    // an invalid wave.
    w.valid = !w.samples.empty();
    return w;
}

}  // namespace

WaveFile DecodedSound(const std::string& mediaPath, const std::string& folder) {
    const std::string raw = folder + "decoded.raw";
    testsupport::Shell("ffmpeg -nostdin -v error -y -i '" + mediaPath +
                       "' -map a:0 -ac 1 -ar 44100 -f s16le -c:a pcm_s16le '" + raw + "' 2>&1");
    WaveFile w = RawWave(testsupport::ReadFile(raw), 44100);
    std::remove(raw.c_str());
    return w;
}

}  // namespace audiotest
