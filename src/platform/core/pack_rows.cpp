#include "platform/core/pack_rows.h"

#include <cstddef>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

#if defined(__x86_64__) || defined(__i386__)
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");

// Packs 4 pixels at a time; returns the pixels done.
__attribute__((target("ssse3"))) int PackRowSsse3(const std::uint8_t* in, std::uint8_t* out,
                                                  int width, ByteOrder32 o) {
    const __m128i order = _mm_setr_epi8(
        static_cast<char>(o.b), static_cast<char>(o.g), static_cast<char>(o.r),
        static_cast<char>(4 + o.b), static_cast<char>(4 + o.g), static_cast<char>(4 + o.r),
        static_cast<char>(8 + o.b), static_cast<char>(8 + o.g), static_cast<char>(8 + o.r),
        static_cast<char>(12 + o.b), static_cast<char>(12 + o.g), static_cast<char>(12 + o.r),
        -1, -1, -1, -1);
    int x = 0;
    // Each store writes 16 bytes of which 12 count; the next store overwrites the rest, and the
    // loop stops while 4 more pixels (12 bytes) are still to be written after it.
    for (; x + 8 <= width; x += 4, in += 16, out += 12) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(pixels, order));
    }
    return x;
}
#else
const bool kHaveSsse3 = false;
int PackRowSsse3(const std::uint8_t*, std::uint8_t*, int, ByteOrder32) { return 0; }
#endif

}  // namespace

void PackRow32To24(const std::uint8_t* in, std::uint8_t* out, int width, ByteOrder32 o) {
    int x = kHaveSsse3 ? PackRowSsse3(in, out, width, o) : 0;
    in += static_cast<std::size_t>(x) * 4;
    out += static_cast<std::size_t>(x) * 3;
    for (; x < width; ++x, in += 4, out += 3) {
        out[0] = in[o.b];
        out[1] = in[o.g];
        out[2] = in[o.r];
    }
}

}  // namespace platform
