// crypto_rng_chacha20: 736 output bytes and a new 32-byte key from the
// first 768 bytes of the ChaCha20 stream of the key under a fixed nonce.
#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "common/wipe.h"
#include "crypto_rng.h"
#include "crypto_stream.h"

CRYPTO_STREAM_DECLARE(crypto_stream_chacha20);

namespace {

// The generator's nonce, the same on every call: the key alone selects the stream.
constexpr unsigned char kNonce[8] = {'c', 'h', 'a', 'c', 'h', 'a', 'r', 'g'};

constexpr int kKeyBytes = 32;
constexpr int kOutputBytes = 736;
constexpr int kStreamBytes = kKeyBytes + kOutputBytes;
static_assert(kStreamBytes == 768);

}  // namespace

// The key is consumed by the stream call before the new key is written, so
// n may be the same buffer as g.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *r, unsigned char *n, const unsigned char *g) {
  unsigned char stream[kStreamBytes];
  crypto_stream_chacha20(stream, sizeof stream, kNonce, g);
  std::memcpy(n, stream, kKeyBytes);
  std::memcpy(r, stream + kKeyBytes, kOutputBytes);
  // The buffer held the new key: cleared before returning.
  sntrup::wipe(stream, sizeof stream);
  return 0;
}
