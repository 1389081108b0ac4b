// ChaCha20 with a 64-bit block counter and a 64-bit IV, behind the ECRYPT
// interface.  The context is the ChaCha state in its own order: constants
// (words 0..3), key (4..11), counter low and high (12, 13), IV (14, 15).
#include <array>
#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "crypto_stream.h"
#include "crypto_stream/ecrypt_schedule.h"
#include "crypto_stream/lanes32.h"

// The exported names: the cipher's prefix (ECRYPT_CIPHER, set by the build)
// followed by the ECRYPT function.
#define ECRYPT(name) CRYPTO_NAMESPACE_JOIN(ECRYPT_CIPHER, ECRYPT_##name)

namespace {

using stream::u32x4;

// Little-endian word i of a 16-byte ASCII phrase.
consteval uint32_t phrase_word(const char (&phrase)[17], int i) {
  uint32_t w = 0;
  for (int b = 3; b >= 0; --b) w = w << 8 | uint8_t(phrase[4 * i + b]);
  return w;
}
constexpr std::array<uint32_t, 4> kSigma = {phrase_word("expand 32-byte k", 0), phrase_word("expand 32-byte k", 1),
                                            phrase_word("expand 32-byte k", 2), phrase_word("expand 32-byte k", 3)};
constexpr std::array<uint32_t, 4> kTau = {phrase_word("expand 16-byte k", 0), phrase_word("expand 16-byte k", 1),
                                          phrase_word("expand 16-byte k", 2), phrase_word("expand 16-byte k", 3)};
static_assert(kSigma[0] == 0x61707865 && kSigma[1] == 0x3320646e && kSigma[2] == 0x79622d32 && kSigma[3] == 0x6b206574);
static_assert(kTau[1] == 0x3120646e && kTau[2] == 0x79622d36);

uint32_t load_le32(const uint8_t *p) {
  uint32_t w;
  std::memcpy(&w, p, 4);  // little-endian target
  return w;
}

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
  const auto &constants = whole ? kSigma : kTau;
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
