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
#include "common/crypto_namespace.h"
#include "crypto_stream.h"

extern "C" int CRYPTO_NAMESPACE(vaes)(unsigned char *c, unsigned long long clen, const unsigned char *n,
                                      const unsigned char *k);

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

extern "C" int CRYPTO_NAMESPACETOP(unsigned char *c, unsigned long long clen, const unsigned char *n,
                                   const unsigned char *k) {
  if (path() == kVaes) return CRYPTO_NAMESPACE(vaes)(c, clen, n, k);
  return CRYPTO_NAMESPACE(aesni)(c, clen, n, k);
}
