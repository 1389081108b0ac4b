// AES-256 with AES-NI: the key schedule, the rounds over several blocks at
// once, and the 128-bit big-endian counter of counter mode.
//
// Constant time: AESENC/AESENCLAST and AESKEYGENASSIST take the same time
// for every operand and read no table, and nothing here branches on the key
// or on the keystream.  The only branches test the counter and the length,
// both public.
#ifndef SNTRUP_CRYPTO_STREAM_AES256CTR_AES256_H
#define SNTRUP_CRYPTO_STREAM_AES256CTR_AES256_H

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/wipe.h"

namespace aes256 {

constexpr int kRounds = 14;
constexpr int kRoundKeys = kRounds + 1;
constexpr int kBlockBytes = 16;

// b * x in GF(2^8) = GF(2)[x] / (x^8 + x^4 + x^3 + x + 1).
constexpr uint8_t xtime(uint8_t b) { return uint8_t((b << 1) ^ ((b >> 7) * 0x1b)); }

// The round constant of key-expansion step i (1-based): x^(i-1) in GF(2^8).
constexpr uint8_t rcon(int i) {
  uint8_t r = 1;
  for (int j = 1; j < i; ++j) r = xtime(r);
  return r;
}
static_assert(rcon(1) == 0x01 && rcon(2) == 0x02 && rcon(7) == 0x40 && rcon(9) == 0x1b && rcon(10) == 0x36);

struct RoundKeys {
  __m128i k[kRoundKeys];
};

[[gnu::always_inline]] inline __m128i load(const unsigned char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
[[gnu::always_inline]] inline void store(unsigned char *p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

// Word j of the result is w0 ^ ... ^ wj: each word of a new round key is the
// previous round key's word XOR the new word before it.
[[gnu::always_inline]] inline __m128i prefix_xor(__m128i w) {
  w = _mm_xor_si128(w, _mm_slli_si128(w, 4));
  return _mm_xor_si128(w, _mm_slli_si128(w, 8));
}

// Even round key 2i from keys 2i-2 and 2i-1: the last word of key 2i-1
// rotated, substituted and XORed with rcon(i) (word 3 of AESKEYGENASSIST).
template <uint8_t Rcon>
[[gnu::always_inline]] inline __m128i next_even(__m128i even, __m128i odd) {
  __m128i t = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(odd, Rcon), 0xff);
  return _mm_xor_si128(prefix_xor(even), t);
}

// Odd round key 2i+1 from keys 2i-1 and 2i: the last word of key 2i
// substituted without rotation (word 2 of AESKEYGENASSIST).
[[gnu::always_inline]] inline __m128i next_odd(__m128i odd, __m128i even) {
  __m128i t = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(even, 0), 0xaa);
  return _mm_xor_si128(prefix_xor(odd), t);
}

template <int I>
[[gnu::always_inline]] inline void expand_from(RoundKeys &rk, __m128i even, __m128i odd) {
  even = next_even<rcon(I)>(even, odd);
  rk.k[2 * I] = even;
  if constexpr (2 * I + 1 < kRoundKeys) {
    odd = next_odd(odd, even);
    rk.k[2 * I + 1] = odd;
    expand_from<I + 1>(rk, even, odd);
  }
}

// The 15 round keys of a 32-byte key: the key itself, then 7 expansion steps
// (the last one gives only the even key 14).
[[gnu::always_inline]] inline void expand_key(RoundKeys &rk, const unsigned char *key) {
  rk.k[0] = load(key);
  rk.k[1] = load(key + 16);
  expand_from<1>(rk, rk.k[0], rk.k[1]);
}

// Encrypts N blocks in place.  The N chains are independent, so the rounds of
// different blocks overlap in the AES units.
template <int N>
[[gnu::always_inline]] inline void encrypt(const RoundKeys &rk, __m128i (&b)[N]) {
#pragma GCC unroll 16
  for (int i = 0; i < N; ++i) b[i] = _mm_xor_si128(b[i], rk.k[0]);
  // One load of each round key into a register for all N blocks: the
  // barrier keeps the compiler from folding it back into N memory operands,
  // which would compete with the stores for the load/store units.
#pragma GCC unroll 16
  for (int r = 1; r < kRounds; ++r) {
    __m128i k = rk.k[r];
    asm("" : "+x"(k));
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i) b[i] = _mm_aesenc_si128(b[i], k);
  }
#pragma GCC unroll 16
  for (int i = 0; i < N; ++i) b[i] = _mm_aesenclast_si128(b[i], rk.k[kRounds]);
}

// The counter block as a 128-bit number, hi:lo.  The nonce is the first
// block, read big-endian; block j of the stream encrypts nonce + j mod 2^128.
struct Counter {
  uint64_t hi, lo;
};

[[gnu::always_inline]] inline Counter load_counter(const unsigned char *n) {
  uint64_t hi, lo;
  std::memcpy(&hi, n, 8);
  std::memcpy(&lo, n + 8, 8);
  return {__builtin_bswap64(hi), __builtin_bswap64(lo)};
}

[[gnu::always_inline]] inline Counter advance(Counter c, uint64_t blocks) {
  uint64_t lo = c.lo + blocks;
  return {c.hi + (lo < blocks), lo};
}

// Reverses the 16 bytes of a lane: the little-endian number hi:lo becomes
// the big-endian counter block.
[[gnu::always_inline]] inline __m128i byte_reverse_mask() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Blocks c + 0 .. c + N-1.  When the low half does not wrap within them
// (every case but one in 2^64 / N) a 64-bit lane add gives them all;
// otherwise each is formed with its carry.  The counter is public.
template <int N>
[[gnu::always_inline]] inline void counter_blocks(Counter c, __m128i (&b)[N]) {
  const __m128i reverse = byte_reverse_mask();
  if (c.lo <= UINT64_MAX - (N - 1)) {
    const __m128i base = _mm_set_epi64x(int64_t(c.hi), int64_t(c.lo));
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i) b[i] = _mm_shuffle_epi8(_mm_add_epi64(base, _mm_set_epi64x(0, i)), reverse);
  } else {
    for (int i = 0; i < N; ++i) {
      Counter ci = advance(c, uint64_t(i));
      b[i] = _mm_shuffle_epi8(_mm_set_epi64x(int64_t(ci.hi), int64_t(ci.lo)), reverse);
    }
  }
}

// Writes the keystream of N whole blocks from counter c to out.
template <int N>
[[gnu::always_inline]] inline void keystream_blocks(const RoundKeys &rk, Counter c, unsigned char *out) {
  __m128i b[N];
  counter_blocks(c, b);
  encrypt(rk, b);
#pragma GCC unroll 16
  for (int i = 0; i < N; ++i) store(out + kBlockBytes * i, b[i]);
}

// Keystream from counter c for len bytes, 8 blocks at a time, then 4, 2, 1
// and the head of one more block.
[[gnu::always_inline]] inline void keystream(const RoundKeys &rk, Counter c, unsigned char *out, uint64_t len) {
  for (; len >= 8 * kBlockBytes; len -= 8 * kBlockBytes, out += 8 * kBlockBytes, c = advance(c, 8))
    keystream_blocks<8>(rk, c, out);
  if (len >= 4 * kBlockBytes) {
    keystream_blocks<4>(rk, c, out);
    len -= 4 * kBlockBytes, out += 4 * kBlockBytes, c = advance(c, 4);
  }
  if (len >= 2 * kBlockBytes) {
    keystream_blocks<2>(rk, c, out);
    len -= 2 * kBlockBytes, out += 2 * kBlockBytes, c = advance(c, 2);
  }
  if (len >= kBlockBytes) {
    keystream_blocks<1>(rk, c, out);
    len -= kBlockBytes, out += kBlockBytes, c = advance(c, 1);
  }
  if (len > 0) {
    alignas(16) unsigned char last[kBlockBytes];
    keystream_blocks<1>(rk, c, last);
    std::memcpy(out, last, len);
    sntrup::wipe(last, sizeof last);
  }
}

// Clears the round keys from the stack before the call returns.
[[gnu::always_inline]] inline void wipe(RoundKeys &rk) { sntrup::wipe(&rk, sizeof rk); }

}  // namespace aes256

// The key chain of a key-erasing generator: output i is bytes 32..767 of the
// stream under key i with the all-zero nonce, and key i + 1 is bytes 0..31
// of that stream.
namespace keychain {
constexpr int kKeyBytes = 32;
constexpr int kOutputBytes = 736;
constexpr int kStreamBytes = kKeyBytes + kOutputBytes;
static_assert(kStreamBytes % aes256::kBlockBytes == 0 && kKeyBytes == 2 * aes256::kBlockBytes);
}  // namespace keychain

#endif
