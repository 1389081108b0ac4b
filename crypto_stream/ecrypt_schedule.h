// The ECRYPT encryption schedule shared by the add-rotate-xor ciphers.
//
// A cipher's blocks are numbered by a 64-bit counter held in two context
// words.  Encryption takes 8 blocks at a time in 256-bit vectors while 512
// bytes remain, then 4 blocks in 128-bit vectors, then single blocks from
// the four context rows, and computes a last partial block into a
// temporary; the grouping never changes the block sequence.  Only the
// length steers control flow: no branch or address depends on the key,
// the IV, the counter or the data.
//
// A Cipher supplies
//   context_word(m)       the context word holding matrix word m (constexpr)
//   kCounterLow/High      the matrix words of the counter's two halves
//   rounds(V (&x)[16])    the permutation on the sixteen matrix words, for
//                         V = uint32_t, u32x4 and u32x8 (lane j = block j)
//   output_words(s, x)    optionally, x = rounds(s) + s for one word shape,
//                         where a cipher has a faster form of its own
//   block(ctx)            one output block from the context rows, as four
//                         u32x4 in matrix order, input words added
#ifndef SNTRUP_CRYPTO_STREAM_ECRYPT_SCHEDULE_H
#define SNTRUP_CRYPTO_STREAM_ECRYPT_SCHEDULE_H

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "common/wipe.h"
#include "crypto_stream/lanes32.h"

namespace stream {

#define STREAM_INLINE [[gnu::always_inline]] inline

template <class Cipher>
STREAM_INLINE uint64_t counter(const uint32_t *ctx) {
  return uint64_t(ctx[Cipher::context_word(Cipher::kCounterLow)]) |
         uint64_t(ctx[Cipher::context_word(Cipher::kCounterHigh)]) << 32;
}

template <class Cipher>
STREAM_INLINE void set_counter(uint32_t *ctx, uint64_t c) {
  ctx[Cipher::context_word(Cipher::kCounterLow)] = uint32_t(c);
  ctx[Cipher::context_word(Cipher::kCounterHigh)] = uint32_t(c >> 32);
}

// Writes one 16- or 32-byte piece of output: the keystream words XOR the
// input when kXor, the keystream alone otherwise.
template <bool kXor>
STREAM_INLINE void put(uint8_t *out, const uint8_t *in, __m256i k) {
  if constexpr (kXor) k = _mm256_xor_si256(k, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in)));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), k);
}
template <bool kXor>
STREAM_INLINE void put(uint8_t *out, const uint8_t *in, __m128i k) {
  if constexpr (kXor) k = _mm_xor_si128(k, _mm_loadu_si128(reinterpret_cast<const __m128i *>(in)));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), k);
}

// x = the permuted words of start, plus start: the output words.
template <class Cipher, class V>
STREAM_INLINE void output_words(const V (&start)[16], V (&x)[16]) {
  if constexpr (requires { Cipher::output_words(start, x); }) {
    Cipher::output_words(start, x);
  } else {
    for (int m = 0; m < 16; ++m) x[m] = start[m];
    Cipher::rounds(x);
    for (int m = 0; m < 16; ++m) x[m] += start[m];
  }
}

// Eight words of eight blocks (w[i] lane j = word i of block j) written as
// 32 bytes of each block: out + 64*j receives words 0..7 of block j.  The
// 8x8 transpose goes by 32-bit, 64-bit and 128-bit interleaves.
template <bool kXor>
STREAM_INLINE void transpose_put8(u32x8 w0, u32x8 w1, u32x8 w2, u32x8 w3, u32x8 w4, u32x8 w5, u32x8 w6, u32x8 w7,
                                  const uint8_t *in, uint8_t *out) {
  __m256i t0 = _mm256_unpacklo_epi32(w0.v, w1.v), t1 = _mm256_unpackhi_epi32(w0.v, w1.v);
  __m256i t2 = _mm256_unpacklo_epi32(w2.v, w3.v), t3 = _mm256_unpackhi_epi32(w2.v, w3.v);
  __m256i t4 = _mm256_unpacklo_epi32(w4.v, w5.v), t5 = _mm256_unpackhi_epi32(w4.v, w5.v);
  __m256i t6 = _mm256_unpacklo_epi32(w6.v, w7.v), t7 = _mm256_unpackhi_epi32(w6.v, w7.v);
  // u0: words 0..3 of blocks 0 and 4; u1: blocks 1, 5; u2: 2, 6; u3: 3, 7.
  __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  // u4..u7: words 4..7 of the same block pairs.
  __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  put<kXor>(out + 0 * 64, in + 0 * 64, _mm256_permute2x128_si256(u0, u4, 0x20));
  put<kXor>(out + 1 * 64, in + 1 * 64, _mm256_permute2x128_si256(u1, u5, 0x20));
  put<kXor>(out + 2 * 64, in + 2 * 64, _mm256_permute2x128_si256(u2, u6, 0x20));
  put<kXor>(out + 3 * 64, in + 3 * 64, _mm256_permute2x128_si256(u3, u7, 0x20));
  put<kXor>(out + 4 * 64, in + 4 * 64, _mm256_permute2x128_si256(u0, u4, 0x31));
  put<kXor>(out + 5 * 64, in + 5 * 64, _mm256_permute2x128_si256(u1, u5, 0x31));
  put<kXor>(out + 6 * 64, in + 6 * 64, _mm256_permute2x128_si256(u2, u6, 0x31));
  put<kXor>(out + 7 * 64, in + 7 * 64, _mm256_permute2x128_si256(u3, u7, 0x31));
}

// Four words of four blocks written as 16 bytes of each block (4x4 transpose).
template <bool kXor>
STREAM_INLINE void transpose_put4(const u32x4 *w, const uint8_t *in, uint8_t *out) {
  __m128i t0 = _mm_unpacklo_epi32(w[0].v, w[1].v), t1 = _mm_unpackhi_epi32(w[0].v, w[1].v);
  __m128i t2 = _mm_unpacklo_epi32(w[2].v, w[3].v), t3 = _mm_unpackhi_epi32(w[2].v, w[3].v);
  put<kXor>(out + 0 * 64, in + 0 * 64, _mm_unpacklo_epi64(t0, t2));
  put<kXor>(out + 1 * 64, in + 1 * 64, _mm_unpackhi_epi64(t0, t2));
  put<kXor>(out + 2 * 64, in + 2 * 64, _mm_unpacklo_epi64(t1, t3));
  put<kXor>(out + 3 * 64, in + 3 * 64, _mm_unpackhi_epi64(t1, t3));
}

// Counters c, c+1, c+2, c+3 in 64-bit lanes, as their low words (lanes 0..3)
// and high words (lanes 4..7): each sum is a full 64-bit value, so a carry
// out of the low word reaches the high word of exactly the blocks past it.
STREAM_INLINE __m256i split_counters4(uint64_t c) {
  __m256i sums = _mm256_add_epi64(_mm256_set1_epi64x(int64_t(c)), _mm256_setr_epi64x(0, 1, 2, 3));
  return _mm256_permutevar8x32_epi32(sums, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// The input words of eight blocks: each context word broadcast, except
// the counter words, which set_counters8 fills.
template <class Cipher>
STREAM_INLINE void broadcast_words8(const uint32_t *ctx, u32x8 (&start)[16]) {
  for (int m = 0; m < 16; ++m) start[m] = broadcast8(ctx[Cipher::context_word(m)]);
}

// The counter words of blocks c .. c+7.
template <class Cipher>
STREAM_INLINE void set_counters8(u32x8 (&start)[16], uint64_t c) {
  __m256i first = split_counters4(c), second = split_counters4(c + 4);
  start[Cipher::kCounterLow] = {_mm256_permute2x128_si256(first, second, 0x20)};
  start[Cipher::kCounterHigh] = {_mm256_permute2x128_si256(first, second, 0x31)};
}

// The eight blocks of the input words start.
template <class Cipher, bool kXor>
STREAM_INLINE void blocks8(const u32x8 (&start)[16], const uint8_t *in, uint8_t *out) {
  u32x8 x[16];
  output_words<Cipher>(start, x);
  transpose_put8<kXor>(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], in, out);
  transpose_put8<kXor>(x[8], x[9], x[10], x[11], x[12], x[13], x[14], x[15], in + 32, out + 32);
}

// Blocks c .. c+3 of the context's stream.
template <class Cipher, bool kXor>
STREAM_INLINE void blocks4(const uint32_t *ctx, uint64_t c, const uint8_t *in, uint8_t *out) {
  u32x4 start[16];
  for (int m = 0; m < 16; ++m) start[m] = broadcast4(ctx[Cipher::context_word(m)]);
  __m256i counters = split_counters4(c);
  start[Cipher::kCounterLow] = {_mm256_castsi256_si128(counters)};
  start[Cipher::kCounterHigh] = {_mm256_extracti128_si256(counters, 1)};
  u32x4 x[16];
  output_words<Cipher>(start, x);
  for (int g = 0; g < 4; ++g) transpose_put4<kXor>(x + 4 * g, in + 16 * g, out + 16 * g);
}

// The block at the context's counter, from the four context rows.
template <class Cipher, bool kXor>
STREAM_INLINE void block1(const uint32_t *ctx, const uint8_t *in, uint8_t *out) {
  std::array<u32x4, 4> rows = Cipher::block(ctx);
  for (int r = 0; r < 4; ++r) put<kXor>(out + 16 * r, in + 16 * r, rows[r].v);
}

// The first n (1..63) bytes of the block at the context's counter, computed
// word by word into a temporary; the rest of the block is discarded.
template <class Cipher, bool kXor>
STREAM_INLINE void partial_block(const uint32_t *ctx, const uint8_t *in, uint8_t *out, uint32_t n) {
  uint32_t start[16], x[16];
  for (int m = 0; m < 16; ++m) start[m] = ctx[Cipher::context_word(m)];
  output_words<Cipher>(start, x);
  uint8_t block[64];
  for (int m = 0; m < 16; ++m)
    for (int b = 0; b < 4; ++b) block[4 * m + b] = uint8_t(x[m] >> (8 * b));
  for (uint32_t i = 0; i < n; ++i) out[i] = kXor ? uint8_t(in[i] ^ block[i]) : block[i];
  sntrup::wipe(block, sizeof block);
  sntrup::wipe(x, sizeof x);
}

// crypt: out = in XOR keystream (kXor) or out = keystream (!kXor, in is not
// read and may be out), bytes long, continuing at the context's counter,
// which ends advanced by the number of blocks started.
template <class Cipher, bool kXor>
inline void crypt(uint32_t *ctx, const uint8_t *in, uint8_t *out, uint32_t bytes) {
  if (bytes == 0) return;
  uint64_t c = counter<Cipher>(ctx);
  if (bytes >= 512) {
    // The broadcast words serve every pass; only the counters change.
    u32x8 start[16];
    broadcast_words8<Cipher>(ctx, start);
    for (; bytes >= 512; bytes -= 512, in += 512, out += 512, c += 8) {
      set_counters8<Cipher>(start, c);
      blocks8<Cipher, kXor>(start, in, out);
    }
  }
  // At most one pass of 4 blocks and three single blocks follow.
  if (bytes >= 256) {
    blocks4<Cipher, kXor>(ctx, c, in, out);
    bytes -= 256, in += 256, out += 256, c += 4;
  }
  for (; bytes >= 64; bytes -= 64, in += 64, out += 64, ++c) {
    set_counter<Cipher>(ctx, c);
    block1<Cipher, kXor>(ctx, in, out);
  }
  if (bytes > 0) {
    set_counter<Cipher>(ctx, c);
    partial_block<Cipher, kXor>(ctx, in, out, bytes);
    ++c;
  }
  set_counter<Cipher>(ctx, c);
}

#undef STREAM_INLINE

}  // namespace stream

#endif
