// ChaCha20 with a 64-bit block counter and a 64-bit IV, behind the ECRYPT
// interface.  The context is the ChaCha state in its own order: constants
// (words 0..3), key (4..11), counter low and high (12, 13), IV (14, 15).
#include <array>
#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "crypto_stream.h"
#include "crypto_stream/ecrypt_schedule.h"
#include "crypto_stream/expand_constants.h"
#include "crypto_stream/lanes32.h"

// The exported names: the cipher's prefix (ECRYPT_CIPHER, set by the build)
// followed by the ECRYPT function.
#define ECRYPT(name) CRYPTO_NAMESPACE_JOIN(ECRYPT_CIPHER, ECRYPT_##name)

namespace {

using stream::load_le32;
using stream::u32x4;

struct ChaCha20 {
  static constexpr int kDoubleRounds = 10;
  static constexpr int kCounterLow = 12, kCounterHigh = 13;
  static constexpr int context_word(int m) { return m; }

  template <class V>
  [[gnu::always_inline]] static void quarter_round(V &a, V &b, V &c, V &d) {
    using stream::rotl;
    a += b, d ^= a, d = rotl<16>(d);
    c += d, b ^= c, b = rotl<12>(b);
    a += b, d ^= a, d = rotl<8>(d);
    c += d, b ^= c, b = rotl<7>(b);
  }

  // Ten double rounds: the four columns, then the four diagonals.
  template <class V>
  [[gnu::always_inline]] static void rounds(V (&x)[16]) {
    for (int i = 0; i < kDoubleRounds; ++i) {
      quarter_round(x[0], x[4], x[8], x[12]);
      quarter_round(x[1], x[5], x[9], x[13]);
      quarter_round(x[2], x[6], x[10], x[14]);
      quarter_round(x[3], x[7], x[11], x[15]);
      quarter_round(x[0], x[5], x[10], x[15]);
      quarter_round(x[1], x[6], x[11], x[12]);
      quarter_round(x[2], x[7], x[8], x[13]);
      quarter_round(x[3], x[4], x[9], x[14]);
    }
  }

  // The output words of eight blocks, x = rounds(start) + start, with word
  // i of the eight blocks in register ymm<i>.  Sixteen words and the
  // temporary of a shift rotation (ymm15) need seventeen registers, so one
  // word lives in memory (in x) at a time: x15 while the first two columns
  // are mixed, then x13 (idle until the third diagonal) while x15 takes its
  // register for the last two columns and the first two diagonals.  That
  // is two stores and two loads per double round, each far from the next
  // use of its word; compiled from intrinsics the same rounds spill many
  // times as often, on the critical path.  Quarter rounds go in pairs, step
  // by step, so that independent steps sit side by side (register renaming
  // lets both rotations of a pair use ymm15).  Rotations by 16 and 8 are
  // byte shuffles with their masks read from memory, taking no register.
  [[gnu::always_inline]] static void output_words(const stream::u32x8 (&start)[16], stream::u32x8 (&x)[16]) {
#define CHACHA_YMM(i) "%%ymm" #i
#define CHACHA_ADD(a, b) "vpaddd " CHACHA_YMM(b) ", " CHACHA_YMM(a) ", " CHACHA_YMM(a) "\n\t"
#define CHACHA_XOR(a, b) "vpxor " CHACHA_YMM(b) ", " CHACHA_YMM(a) ", " CHACHA_YMM(a) "\n\t"
#define CHACHA_SHUFFLE(a, mask) "vpshufb %[" #mask "], " CHACHA_YMM(a) ", " CHACHA_YMM(a) "\n\t"
#define CHACHA_ROTATE(a, n, rest)                                   \
  "vpsrld $" #rest ", " CHACHA_YMM(a) ", " CHACHA_YMM(15) "\n\t"  \
  "vpslld $" #n ", " CHACHA_YMM(a) ", " CHACHA_YMM(a) "\n\t"      \
  "vpor " CHACHA_YMM(15) ", " CHACHA_YMM(a) ", " CHACHA_YMM(a) "\n\t"
// Quarter rounds (a, b, c, d) and (e, f, g, h) side by side.
#define CHACHA_SHUFFLE_STEP(a, b, d, mask, e, f, h) \
  CHACHA_ADD(a, b) CHACHA_ADD(e, f) CHACHA_XOR(d, a) CHACHA_XOR(h, e) CHACHA_SHUFFLE(d, mask) CHACHA_SHUFFLE(h, mask)
#define CHACHA_ROTATE_STEP(b, c, d, n, rest, f, g, h) \
  CHACHA_ADD(c, d) CHACHA_ADD(g, h) CHACHA_XOR(b, c) CHACHA_XOR(f, g) CHACHA_ROTATE(b, n, rest) CHACHA_ROTATE(f, n, rest)
#define CHACHA_QUARTERS(a, b, c, d, e, f, g, h)                                         \
  CHACHA_SHUFFLE_STEP(a, b, d, r16, e, f, h) CHACHA_ROTATE_STEP(b, c, d, 12, 20, f, g, h) \
  CHACHA_SHUFFLE_STEP(a, b, d, r8, e, f, h) CHACHA_ROTATE_STEP(b, c, d, 7, 25, f, g, h)
#define CHACHA_LOAD(i) "vmovdqa " #i "*32(%[s]), " CHACHA_YMM(i) "\n\t"
#define CHACHA_FEED_FORWARD(i) \
  "vpaddd " #i "*32(%[s]), " CHACHA_YMM(i) ", " CHACHA_YMM(i) "\n\t" "vmovdqa " CHACHA_YMM(i) ", " #i "*32(%[x])\n\t"
    __m256i spill;
    unsigned count = kDoubleRounds;
    asm(CHACHA_LOAD(0) CHACHA_LOAD(1) CHACHA_LOAD(2) CHACHA_LOAD(3) CHACHA_LOAD(4) CHACHA_LOAD(5) CHACHA_LOAD(6)
        CHACHA_LOAD(7) CHACHA_LOAD(8) CHACHA_LOAD(9) CHACHA_LOAD(10) CHACHA_LOAD(11) CHACHA_LOAD(12)
        CHACHA_LOAD(13) CHACHA_LOAD(14)
        CHACHA_LOAD(15) "vmovdqa " CHACHA_YMM(15) ", 15*32(%[x])\n\t"
        "1:\n\t"
        CHACHA_QUARTERS(0, 4, 8, 12, 1, 5, 9, 13)
        "vmovdqa " CHACHA_YMM(13) ", %[spill]\n\t"
        "vmovdqa 15*32(%[x]), " CHACHA_YMM(13) "\n\t"  // ymm13 holds x15
        CHACHA_QUARTERS(2, 6, 10, 14, 3, 7, 11, 13)
        CHACHA_QUARTERS(0, 5, 10, 13, 1, 6, 11, 12)
        "vmovdqa " CHACHA_YMM(13) ", 15*32(%[x])\n\t"
        "vmovdqa %[spill], " CHACHA_YMM(13) "\n\t"  // ymm13 holds x13 again
        CHACHA_QUARTERS(2, 7, 8, 13, 3, 4, 9, 14)
        "dec %[count]\n\t"
        "jnz 1b\n\t"
        CHACHA_FEED_FORWARD(0) CHACHA_FEED_FORWARD(1) CHACHA_FEED_FORWARD(2) CHACHA_FEED_FORWARD(3)
        CHACHA_FEED_FORWARD(4) CHACHA_FEED_FORWARD(5) CHACHA_FEED_FORWARD(6) CHACHA_FEED_FORWARD(7)
        CHACHA_FEED_FORWARD(8) CHACHA_FEED_FORWARD(9) CHACHA_FEED_FORWARD(10) CHACHA_FEED_FORWARD(11)
        CHACHA_FEED_FORWARD(12) CHACHA_FEED_FORWARD(13) CHACHA_FEED_FORWARD(14)
        "vmovdqa 15*32(%[x]), " CHACHA_YMM(15) "\n\t" CHACHA_FEED_FORWARD(15)
        : "=m"(x), [spill] "=m"(spill), [count] "+r"(count)
        : "m"(start), [x] "r"(x), [s] "r"(start),
          [r16] "m"(*reinterpret_cast<const __m256i *>(stream::kRotate16.data())),
          [r8] "m"(*reinterpret_cast<const __m256i *>(stream::kRotate8.data()))
        : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
          "xmm12", "xmm13", "xmm14", "xmm15", "cc");
#undef CHACHA_FEED_FORWARD
#undef CHACHA_LOAD
#undef CHACHA_QUARTERS
#undef CHACHA_ROTATE_STEP
#undef CHACHA_SHUFFLE_STEP
#undef CHACHA_ROTATE
#undef CHACHA_SHUFFLE
#undef CHACHA_XOR
#undef CHACHA_ADD
#undef CHACHA_YMM
  }

  // One block with the state in four rows: lane i of the rows is column i,
  // and rotating rows 1, 2, 3 by 1, 2, 3 lanes lines up the diagonals.
  [[gnu::always_inline]] static std::array<u32x4, 4> block(const uint32_t *ctx) {
    using stream::rotate_lanes;
    const u32x4 s0 = stream::load4(ctx), s1 = stream::load4(ctx + 4), s2 = stream::load4(ctx + 8),
                s3 = stream::load4(ctx + 12);
    u32x4 a = s0, b = s1, c = s2, d = s3;
    for (int i = 0; i < kDoubleRounds; ++i) {
      quarter_round(a, b, c, d);
      b = rotate_lanes<1>(b), c = rotate_lanes<2>(c), d = rotate_lanes<3>(d);
      quarter_round(a, b, c, d);
      b = rotate_lanes<3>(b), c = rotate_lanes<2>(c), d = rotate_lanes<1>(d);
    }
    return {a + s0, b + s1, c + s2, d + s3};
  }
};

}  // namespace

extern "C" {

void ECRYPT(init)(void) {}

// Words 0..11: a key size of exactly 256 bits takes a 32-byte key, any
// other size a 16-byte key repeated.  The IV size is not used.
void ECRYPT(keysetup)(crypto_stream_ECRYPT_ctx *x, const uint8_t *k, uint32_t kbits, uint32_t) {
  const bool whole = kbits == 256;
  const auto &constants = whole ? stream::kExpand32 : stream::kExpand16;
  const uint8_t *second = whole ? k + 16 : k;
  for (int i = 0; i < 4; ++i) {
    x->input[i] = constants[i];
    x->input[4 + i] = load_le32(k + 4 * i);
    x->input[8 + i] = load_le32(second + 4 * i);
  }
}

// Counter to 0, IV to words 14 and 15.
void ECRYPT(ivsetup)(crypto_stream_ECRYPT_ctx *x, const uint8_t *iv) {
  x->input[12] = 0;
  x->input[13] = 0;
  x->input[14] = load_le32(iv);
  x->input[15] = load_le32(iv + 4);
}

void ECRYPT(encrypt_bytes)(crypto_stream_ECRYPT_ctx *x, const uint8_t *m, uint8_t *c, uint32_t bytes) {
  stream::crypt<ChaCha20, true>(x->input, m, c, bytes);
}

void ECRYPT(decrypt_bytes)(crypto_stream_ECRYPT_ctx *x, const uint8_t *c, uint8_t *m, uint32_t bytes) {
  ECRYPT(encrypt_bytes)(x, c, m, bytes);
}

// The keystream is the encryption of zero bytes; it is written directly,
// without reading the output first.
void ECRYPT(keystream_bytes)(crypto_stream_ECRYPT_ctx *x, uint8_t *stream, uint32_t bytes) {
  stream::crypt<ChaCha20, false>(x->input, stream, stream, bytes);
}

}  // extern "C"
