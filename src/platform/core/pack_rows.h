#pragma once
// Packing a row of 32-bit pixels into the 24-bit B, G, R rows the recorder's DIBs hold.
// Thread contract: a plain function; any thread.
#include <cstdint>

namespace platform {

// Byte positions of blue, green and red within a 32-bit pixel ({0, 1, 2} for B, G, R, X).
struct ByteOrder32 {
    int b, g, r;
};

// Writes `width` pixels of `in` as B, G, R triples to `out` (SSSE3 where the processor has it).
void PackRow32To24(const std::uint8_t* in, std::uint8_t* out, int width, ByteOrder32 order);

}  // namespace platform
