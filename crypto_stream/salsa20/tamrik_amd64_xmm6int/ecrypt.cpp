// Salsa20 with SALSA_DOUBLE_ROUNDS double rounds (10: Salsa20, 6: Salsa20/12)
// behind the ECRYPT interface.  The context holds the 4x4 input matrix by
// diagonals: context row r, lane l is matrix word 4*((l - r) mod 4) + l, so
// row 0 is the main diagonal (x0, x5, x10, x15) and the rows load directly
// into the one-block path.  The block counter is x8 (low), x9 (high).
#include <array>
#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "crypto_stream.h"
#include "crypto_stream/ecrypt_schedule.h"
#include "crypto_stream/expand_constants.h"
#include "crypto_stream/lanes32.h"

#ifndef SALSA_DOUBLE_ROUNDS
#error "SALSA_DOUBLE_ROUNDS must give the number of double rounds"
#endif

// The exported names: the cipher's prefix (ECRYPT_CIPHER, set by the build)
// followed by the ECRYPT function.
#define ECRYPT(name) CRYPTO_NAMESPACE_JOIN(ECRYPT_CIPHER, ECRYPT_##name)

namespace {

using stream::load_le32;
using stream::u32x4;

// The context word of matrix word m = 4*i + j (row i, column j): row
// (j - i) mod 4 of the context, lane j.
constexpr int context_of_matrix(int m) { return 4 * (((m & 3) - (m >> 2)) & 3) + (m & 3); }
static_assert(context_of_matrix(0) == 0 && context_of_matrix(5) == 1 && context_of_matrix(10) == 2 &&
              context_of_matrix(15) == 3);
static_assert(context_of_matrix(12) == 4 && context_of_matrix(1) == 5 && context_of_matrix(8) == 8 &&
              context_of_matrix(9) == 13 && context_of_matrix(3) == 15 && context_of_matrix(4) == 12);

struct Salsa {
  static constexpr int kDoubleRounds = SALSA_DOUBLE_ROUNDS;
  static constexpr int kCounterLow = 8, kCounterHigh = 9;
  static constexpr int context_word(int m) { return context_of_matrix(m); }

  // b, c, d, a in turn take the rotated sum of the two words before them.
  template <class V>
  [[gnu::always_inline]] static void quarter_round(V &a, V &b, V &c, V &d) {
    using stream::rotl;
    b ^= rotl<7>(a + d);
    c ^= rotl<9>(b + a);
    d ^= rotl<13>(c + b);
    a ^= rotl<18>(d + c);
  }

  // A column round (each column from its diagonal word down), then a row
  // round (each row from its diagonal word rightwards).
  template <class V>
  [[gnu::always_inline]] static void rounds(V (&x)[16]) {
    for (int i = 0; i < kDoubleRounds; ++i) {
      quarter_round(x[0], x[4], x[8], x[12]);
      quarter_round(x[5], x[9], x[13], x[1]);
      quarter_round(x[10], x[14], x[2], x[6]);
      quarter_round(x[15], x[3], x[7], x[11]);
      quarter_round(x[0], x[1], x[2], x[3]);
      quarter_round(x[5], x[6], x[7], x[4]);
      quarter_round(x[10], x[11], x[8], x[9]);
      quarter_round(x[15], x[12], x[13], x[14]);
    }
  }

  // One block from the four diagonal rows d0..d3.  Lane l of (d0, d3, d2, d1)
  // is column l read from its diagonal word down, so the column round is one
  // lane-wise quarter round.  Lane l of (d0, d1, d2, d3) rotated by
  // (0, 1, 2, 3) lanes is row l read from its diagonal word rightwards, so
  // the row round is one more after those rotations, which are then undone.
  [[gnu::always_inline]] static std::array<u32x4, 4> block(const uint32_t *ctx) {
    using stream::rotate_lanes;
    const u32x4 s0 = stream::load4(ctx), s1 = stream::load4(ctx + 4), s2 = stream::load4(ctx + 8),
                s3 = stream::load4(ctx + 12);
    u32x4 d0 = s0, d1 = s1, d2 = s2, d3 = s3;
    for (int i = 0; i < kDoubleRounds; ++i) {
      quarter_round(d0, d3, d2, d1);
      d1 = rotate_lanes<1>(d1), d2 = rotate_lanes<2>(d2), d3 = rotate_lanes<3>(d3);
      quarter_round(d0, d1, d2, d3);
      d1 = rotate_lanes<3>(d1), d2 = rotate_lanes<2>(d2), d3 = rotate_lanes<1>(d3);
    }
    d0 += s0, d1 += s1, d2 += s2, d3 += s3;
    // Matrix row k, column l is diagonal row (l - k) mod 4, lane l.
    auto matrix_row = [](u32x4 a, u32x4 b, u32x4 c, u32x4 d) {
      // lane 0 from a, 1 from b, 2 from c, 3 from d
      return u32x4{_mm_blend_epi32(_mm_blend_epi32(a.v, b.v, 0b0010), _mm_blend_epi32(c.v, d.v, 0b1000), 0b1100)};
    };
    return {matrix_row(d0, d1, d2, d3), matrix_row(d3, d0, d1, d2), matrix_row(d2, d3, d0, d1),
            matrix_row(d1, d2, d3, d0)};
  }
};

}  // namespace

extern "C" {

void ECRYPT(init)(void) {}

// A key size of exactly 256 bits takes a 32-byte key (bytes 0..15 to
// x1..x4, 16..31 to x11..x14); any other size a 16-byte key, in both
// places.  The IV size is not used; the IV and counter are left alone.
void ECRYPT(keysetup)(crypto_stream_ECRYPT_ctx *x, const uint8_t *k, uint32_t kbits, uint32_t) {
  const bool whole = kbits == 256;
  const auto &constants = whole ? stream::kExpand32 : stream::kExpand16;
  const uint8_t *second = whole ? k + 16 : k;
  for (int i = 0; i < 4; ++i) {
    x->input[context_of_matrix(5 * i)] = constants[i];
    x->input[context_of_matrix(1 + i)] = load_le32(k + 4 * i);
    x->input[context_of_matrix(11 + i)] = load_le32(second + 4 * i);
  }
}

// IV to x6 and x7, counter (x8, x9) to 0.
void ECRYPT(ivsetup)(crypto_stream_ECRYPT_ctx *x, const uint8_t *iv) {
  x->input[context_of_matrix(6)] = load_le32(iv);
  x->input[context_of_matrix(7)] = load_le32(iv + 4);
  x->input[context_of_matrix(8)] = 0;
  x->input[context_of_matrix(9)] = 0;
}

void ECRYPT(encrypt_bytes)(crypto_stream_ECRYPT_ctx *x, const uint8_t *m, uint8_t *c, uint32_t bytes) {
  stream::crypt<Salsa, true>(x->input, m, c, bytes);
}

void ECRYPT(decrypt_bytes)(crypto_stream_ECRYPT_ctx *x, const uint8_t *c, uint8_t *m, uint32_t bytes) {
  ECRYPT(encrypt_bytes)(x, c, m, bytes);
}

// The keystream is the encryption of zero bytes; it is written directly,
// without reading the output first.
void ECRYPT(keystream_bytes)(crypto_stream_ECRYPT_ctx *x, uint8_t *stream, uint32_t bytes) {
  stream::crypt<Salsa, false>(x->input, stream, stream, bytes);
}

}  // extern "C"
