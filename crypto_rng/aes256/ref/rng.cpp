// crypto_rng_aes256: 736 bytes of output and a new 32-byte key from one
// 768-byte run of AES-256 in counter mode under the key.
#include <cstring>

#include "common/crypto_namespace.h"
#include "common/wipe.h"
#include "crypto_rng.h"
#include "crypto_stream.h"

namespace {

constexpr int kKeyBytes = 32;
constexpr int kOutputBytes = 736;
constexpr int kStreamBytes = kKeyBytes + kOutputBytes;
static_assert(kStreamBytes == 768 && kStreamBytes % 16 == 0);

// The fixed first counter block: zero.  Every call runs under a fresh key,
// so one nonce for all calls never repeats a (key, counter) pair.
constexpr unsigned char kNonce[16] = {};

}  // namespace

// Keystream bytes 0..31 become the new key, 32..767 the output.  The key is
// read in full by the stream call before the new key is written, so newkey
// may be the same buffer as key.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *r, unsigned char *newkey, const unsigned char *key) {
  alignas(32) unsigned char stream[kStreamBytes];
  crypto_stream_aes256ctr(stream, kStreamBytes, kNonce, key);
  std::memcpy(newkey, stream, kKeyBytes);
  std::memcpy(r, stream + kKeyBytes, kOutputBytes);
  // No copy of the new key or the output stays on the stack.
  sntrup::wipe(stream, sizeof stream);
  return 0;
}
