// The VAES path of crypto_stream_aes256ctr: sixteen blocks per step, two per
// 256-bit register; what remains (under 256 bytes) goes through the AES-NI
// routine.  This unit alone is compiled for VAES and runs only when the
// processor reports it.
#include "aes256.h"
#include "keychain.h"
#include "common/crypto_namespace.h"
#include "common/wipe.h"

namespace {

constexpr int kLanes = 8;                    // 256-bit registers per step
constexpr int kStepBlocks = 2 * kLanes;      // blocks per step
constexpr int kStepBytes = kStepBlocks * aes256::kBlockBytes;
static_assert(kStepBytes == 256);

struct WideRoundKeys {
  __m256i k[aes256::kRoundKeys];
};

// Blocks c + 0 .. c + 15, blocks 2j and 2j+1 in register j.  Same split as
// the 128-bit form: a lane add while the low half cannot wrap.
[[gnu::always_inline]] inline void counter_blocks(aes256::Counter c, __m256i (&b)[kLanes]) {
  const __m256i reverse = _mm256_broadcastsi128_si256(aes256::byte_reverse_mask());
  if (c.lo <= UINT64_MAX - (kStepBlocks - 1)) {
    const __m256i base = _mm256_set_epi64x(int64_t(c.hi), int64_t(c.lo + 1), int64_t(c.hi), int64_t(c.lo));
#pragma GCC unroll 8
    for (int j = 0; j < kLanes; ++j)
      b[j] = _mm256_shuffle_epi8(_mm256_add_epi64(base, _mm256_set_epi64x(0, 2 * j, 0, 2 * j)), reverse);
  } else {
    for (int j = 0; j < kLanes; ++j) {
      aes256::Counter c0 = aes256::advance(c, uint64_t(2 * j)), c1 = aes256::advance(c, uint64_t(2 * j + 1));
      b[j] = _mm256_shuffle_epi8(
          _mm256_set_epi64x(int64_t(c1.hi), int64_t(c1.lo), int64_t(c0.hi), int64_t(c0.lo)), reverse);
    }
  }
}

[[gnu::always_inline]] inline void keystream_step(const WideRoundKeys &rk, aes256::Counter c, unsigned char *out) {
  __m256i b[kLanes];
  counter_blocks(c, b);
#pragma GCC unroll 8
  for (int j = 0; j < kLanes; ++j) b[j] = _mm256_xor_si256(b[j], rk.k[0]);
  // Each round key loaded once into a register, as in the 128-bit form.
#pragma GCC unroll 16
  for (int r = 1; r < aes256::kRounds; ++r) {
    __m256i k = rk.k[r];
    asm("" : "+x"(k));
#pragma GCC unroll 8
    for (int j = 0; j < kLanes; ++j) b[j] = _mm256_aesenc_epi128(b[j], k);
  }
#pragma GCC unroll 8
  for (int j = 0; j < kLanes; ++j) {
    b[j] = _mm256_aesenclast_epi128(b[j], rk.k[aes256::kRounds]);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32 * j), b[j]);
  }
}

}  // namespace

extern "C" int CRYPTO_NAMESPACE(vaes)(unsigned char *c, unsigned long long clen, const unsigned char *n,
                                      const unsigned char *k) {
  aes256::RoundKeys rk;
  aes256::expand_key(rk, k);
  aes256::Counter ctr = aes256::load_counter(n);
  if (clen >= kStepBytes) {
    WideRoundKeys wide;
    for (int r = 0; r < aes256::kRoundKeys; ++r) wide.k[r] = _mm256_broadcastsi128_si256(rk.k[r]);
    for (; clen >= kStepBytes; clen -= kStepBytes, c += kStepBytes, ctr = aes256::advance(ctr, kStepBlocks))
      keystream_step(wide, ctr, c);
    sntrup::wipe(&wide, sizeof wide);
  }
  aes256::keystream(rk, ctr, c, clen);
  aes256::wipe(rk);
  return 0;
}

// The key chain (keychain.h) on 256-bit registers: two blocks a register,
// the head in one register, the body in 23 (groups of 8, 8 and 7).
namespace {

struct Ymm {
  using V = __m256i;
  static constexpr int kBlocks = 2;
  // Blocks 2j and 2j + 1: big-endian counters below 256, in each block's last byte.
  [[gnu::always_inline]] static V counters(int j) {
    return _mm256_set_epi64x(int64_t(uint64_t(2 * j + 1) << 56), 0, int64_t(uint64_t(2 * j) << 56), 0);
  }
  [[gnu::always_inline]] static V aesenc(V x, V k) { return _mm256_aesenc_epi128(x, k); }
  [[gnu::always_inline]] static V aesenclast(V x, V k) { return _mm256_aesenclast_epi128(x, k); }
  [[gnu::always_inline]] static V xor_(V x, V y) { return _mm256_xor_si256(x, y); }
  [[gnu::always_inline]] static V widen(__m128i k) { return _mm256_broadcastsi128_si256(k); }
  [[gnu::always_inline]] static void store(unsigned char *p, V x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), x);
  }
  using Head = keychain::Head<Ymm>;
  [[gnu::always_inline]] static Head load_key(const unsigned char *p) {
    return {{_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))}};
  }
  [[gnu::always_inline]] static void store_key(unsigned char *p, const Head &h) { store(p, h.r[0]); }
  [[gnu::always_inline]] static __m128i low_half(const Head &h) { return _mm256_castsi256_si128(h.r[0]); }
  [[gnu::always_inline]] static __m128i high_half(const Head &h) { return _mm256_extracti128_si256(h.r[0], 1); }
};

}  // namespace

extern "C" void CRYPTO_NAMESPACE(keychain_vaes)(unsigned char *out, unsigned long long count, unsigned char *tail,
                                                unsigned char *newkey, const unsigned char *key) {
  keychain::run_chain<Ymm, 8>(out, count, tail, newkey, key);
}
