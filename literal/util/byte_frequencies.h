// The byte frequency rank table: every byte value ranked from rare (0) to
// common (255), for text and source code as commonly searched. Searchers use
// it to pick the needle bytes least likely to occur in a haystack: the
// substring finder's packed pair, literal extraction, the Aho-Corasick
// rare-byte prefilters and the regex-backed matcher's inner-literal choice.
//
// The table is not a permutation: several bytes share a rank, and the space
// and every byte from 0xC0 to 0xFF have the maximum 255. Compare entries as
// plain unsigned numbers. Immutable; shared by all threads.
#pragma once

#include <array>
#include <cstdint>

namespace zk::literal::util {

inline constexpr std::array<std::uint8_t, 256> BYTE_FREQUENCY_RANKS = {
     55,  52,  51,  50,  49,  48,  47,  46,  45, 103, 242,  66,  67, 229,  44,  43,  // 0x00
     42,  41,  40,  39,  38,  37,  36,  35,  34,  33,  56,  32,  31,  30,  29,  28,  // 0x10
    255, 148, 164, 149, 136, 160, 155, 173, 221, 222, 134, 122, 232, 202, 215, 224,  // 0x20
    208, 220, 204, 187, 183, 179, 177, 168, 178, 200, 226, 195, 154, 184, 174, 126,  // 0x30
    120, 191, 157, 194, 170, 189, 162, 161, 150, 193, 142, 137, 171, 176, 185, 167,  // 0x40
    186, 112, 175, 192, 188, 156, 140, 143, 123, 133, 128, 147, 138, 146, 114, 223,  // 0x50
    151, 249, 216, 238, 236, 253, 227, 218, 230, 247, 135, 180, 241, 233, 246, 244,  // 0x60
    231, 139, 245, 243, 251, 235, 201, 196, 240, 214, 152, 182, 205, 181, 127,  27,  // 0x70
    212, 211, 210, 213, 228, 197, 169, 159, 131, 172, 105,  80,  98,  96,  97,  81,  // 0x80
    207, 145, 116, 115, 144, 130, 153, 121, 107, 132, 109, 110, 124, 111,  82, 108,  // 0x90
    118, 141, 113, 129, 119, 125, 165, 117,  92, 106,  83,  72,  99,  93,  65,  79,  // 0xA0
    166, 237, 163, 199, 190, 225, 209, 203, 198, 217, 219, 206, 234, 248, 158, 239,  // 0xB0
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  // 0xC0
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  // 0xD0
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  // 0xE0
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  // 0xF0
};

// The rank of byte value b.
constexpr std::uint8_t byte_frequency_rank(std::uint8_t b) { return BYTE_FREQUENCY_RANKS[b]; }

}  // namespace zk::literal::util
