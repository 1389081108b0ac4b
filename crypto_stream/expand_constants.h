// The constant words shared by Salsa20 and ChaCha20: the sixteen ASCII
// bytes of "expand 32-byte k" (32-byte keys) or "expand 16-byte k" (16-byte
// keys) read as four little-endian words; and the little-endian word read
// that sets up keys and IVs.
#ifndef SNTRUP_CRYPTO_STREAM_EXPAND_CONSTANTS_H
#define SNTRUP_CRYPTO_STREAM_EXPAND_CONSTANTS_H

#include <array>
#include <cstdint>
#include <cstring>

namespace stream {

consteval std::array<uint32_t, 4> phrase_words(const char (&phrase)[17]) {
  std::array<uint32_t, 4> w{};
  for (int i = 0; i < 16; ++i) w[i / 4] |= uint32_t(uint8_t(phrase[i])) << (8 * (i % 4));
  return w;
}
inline constexpr std::array<uint32_t, 4> kExpand32 = phrase_words("expand 32-byte k");
inline constexpr std::array<uint32_t, 4> kExpand16 = phrase_words("expand 16-byte k");
static_assert(kExpand32[0] == 0x61707865 && kExpand32[1] == 0x3320646e && kExpand32[2] == 0x79622d32 &&
              kExpand32[3] == 0x6b206574);
static_assert(kExpand16[0] == 0x61707865 && kExpand16[1] == 0x3120646e && kExpand16[2] == 0x79622d36 &&
              kExpand16[3] == 0x6b206574);

// The little-endian word at p (this target is little-endian).
[[gnu::always_inline]] inline uint32_t load_le32(const uint8_t *p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

}  // namespace stream

#endif
