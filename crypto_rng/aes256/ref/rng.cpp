// crypto_rng_aes256: 736 bytes of output and a new 32-byte key from one
// 768-byte run of AES-256 in counter mode under the key, with the all-zero
// nonce: keystream bytes 0..31 become the new key, 32..767 the output.
//
// The stream's key chain does the work (crypto_stream.h): it writes the
// output and the new key where they go, so no run of the stream is copied
// through the stack.  Every call runs under a fresh key, so one nonce for
// all calls never repeats a (key, counter) pair.
#include "common/crypto_namespace.h"
#include "crypto_rng.h"
#include "crypto_stream.h"

namespace {
// The chain of the stream bound to this instance.
constexpr auto &stream_keychain = CRYPTO_NAMESPACE_JOIN(crypto_stream_aes256ctr, keychain);
}  // namespace

// newkey may be the same buffer as key: the chain reads the key before it
// writes anything.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *r, unsigned char *newkey, const unsigned char *key) {
  stream_keychain(r, 1, nullptr, newkey, key);
  return 0;
}

// count outputs into r, r + 736, ..., then one more into tail when it is not
// null: the same bytes as that many calls of the generator in turn, each
// under the key the one before returned, with the last key into newkey.
extern "C" void CRYPTO_NAMESPACE(outputs)(unsigned char *r, unsigned long long count, unsigned char *tail,
                                          unsigned char *newkey, const unsigned char *key) {
  stream_keychain(r, count, tail, newkey, key);
}
