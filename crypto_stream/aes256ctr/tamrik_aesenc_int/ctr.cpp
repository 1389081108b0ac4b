// crypto_stream_aes256ctr: AES-256 in counter mode.  The 16-byte nonce is the
// first counter block; each further block increments it as one 128-bit
// big-endian number (wrapping at 2^128), as the standard counter mode does.
//
// Two paths compute the same bytes: AES-NI on 128-bit registers, eight
// blocks in flight (every AVX2 processor with AES-NI), and VAES on 256-bit
// registers, sixteen blocks in flight, chosen once per process when the
// processor reports VAES.
#include <cpuid.h>

#include "aes256.h"
#include "keychain.h"
#include "common/crypto_namespace.h"
#include "crypto_stream.h"

extern "C" int CRYPTO_NAMESPACE(vaes)(unsigned char *c, unsigned long long clen, const unsigned char *n,
                                      const unsigned char *k);
extern "C" void CRYPTO_NAMESPACE(keychain_vaes)(unsigned char *out, unsigned long long count, unsigned char *tail,
                                                unsigned char *newkey, const unsigned char *key);

// The AES-NI path.
extern "C" int CRYPTO_NAMESPACE(aesni)(unsigned char *c, unsigned long long clen, const unsigned char *n,
                                       const unsigned char *k) {
  aes256::RoundKeys rk;
  aes256::expand_key(rk, k);
  aes256::keystream(rk, aes256::load_counter(n), c, clen);
  aes256::wipe(rk);
  return 0;
}

namespace {

// The key chain (keychain.h) on 128-bit registers: one block a register,
// the head in two, the body in 46 (five groups of 8 and one of 6).
struct Xmm {
  using V = __m128i;
  static constexpr int kBlocks = 1;
  // Block j: the big-endian counter j, below 256, in the block's last byte.
  [[gnu::always_inline]] static V counters(int j) { return _mm_set_epi64x(int64_t(uint64_t(j) << 56), 0); }
  [[gnu::always_inline]] static V aesenc(V x, V k) { return _mm_aesenc_si128(x, k); }
  [[gnu::always_inline]] static V aesenclast(V x, V k) { return _mm_aesenclast_si128(x, k); }
  [[gnu::always_inline]] static V xor_(V x, V y) { return _mm_xor_si128(x, y); }
  [[gnu::always_inline]] static V widen(__m128i k) { return k; }
  [[gnu::always_inline]] static void store(unsigned char *p, V x) { aes256::store(p, x); }
  using Head = keychain::Head<Xmm>;
  [[gnu::always_inline]] static Head load_key(const unsigned char *p) {
    return {{aes256::load(p), aes256::load(p + aes256::kBlockBytes)}};
  }
  [[gnu::always_inline]] static void store_key(unsigned char *p, const Head &h) {
    store(p, h.r[0]);
    store(p + aes256::kBlockBytes, h.r[1]);
  }
  [[gnu::always_inline]] static __m128i low_half(const Head &h) { return h.r[0]; }
  [[gnu::always_inline]] static __m128i high_half(const Head &h) { return h.r[1]; }
};

}  // namespace

extern "C" void CRYPTO_NAMESPACE(keychain_aesni)(unsigned char *out, unsigned long long count, unsigned char *tail,
                                                 unsigned char *newkey, const unsigned char *key) {
  keychain::run_chain<Xmm, 8>(out, count, tail, newkey, key);
}

namespace {

enum Path : int { kUnknown = 0, kAesni = 1, kVaes = 2 };

// The path of this process, decided on the first call.  Every thread that
// decides it finds the same value, so the relaxed accesses only keep the
// race well defined.
int chosen_path = kUnknown;

// CPUID leaf 7, subleaf 0: ECX bit 9 reports VAES.  The AVX state that the
// 256-bit registers need is already required by the AVX2 baseline.
bool processor_has_vaes() {
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (c >> 9) & 1;
}

int path() {
  int p = __atomic_load_n(&chosen_path, __ATOMIC_RELAXED);
  if (p == kUnknown) {
    p = processor_has_vaes() ? kVaes : kAesni;
    __atomic_store_n(&chosen_path, p, __ATOMIC_RELAXED);
  }
  return p;
}

}  // namespace

// Pins this process to the AES-NI path, for tools that cannot run VAES
// (valgrind); a test hook, not part of the primitive.
extern "C" void CRYPTO_NAMESPACE(use_aesni_only)(void) { __atomic_store_n(&chosen_path, kAesni, __ATOMIC_RELAXED); }

// count outputs of the key chain (keychain.h) from key into out, out + 736,
// ...; when tail is not null, one more output into tail; the key after the
// last output into newkey, which may be the key's own buffer (the key is read
// before anything is written).  The same bytes as that many runs of the
// 768-byte stream, without a copy of any run on the stack.
extern "C" void CRYPTO_NAMESPACE(keychain)(unsigned char *out, unsigned long long count, unsigned char *tail,
                                           unsigned char *newkey, const unsigned char *key) {
  if (path() == kVaes) return CRYPTO_NAMESPACE(keychain_vaes)(out, count, tail, newkey, key);
  CRYPTO_NAMESPACE(keychain_aesni)(out, count, tail, newkey, key);
}

extern "C" int CRYPTO_NAMESPACETOP(unsigned char *c, unsigned long long clen, const unsigned char *n,
                                   const unsigned char *k) {
  if (path() == kVaes) return CRYPTO_NAMESPACE(vaes)(c, clen, n, k);
  return CRYPTO_NAMESPACE(aesni)(c, clen, n, k);
}
