// crypto_hash_sha512: the SHA-512 digest, padding the message itself and
// leaving all compression to the block function.
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "common/fractional_root.h"
#include "crypto_hash.h"
#include "crypto_hashblocks.h"

CRYPTO_HASHBLOCKS_DECLARE(crypto_hashblocks_sha512);

namespace {

constexpr int kBlockBytes = 128;
constexpr int kStateBytes = 64;
// A tail of up to 111 bytes leaves room in its block for the 0x80 byte and
// the 16-byte bit length; a longer one spills the length into a second block.
constexpr unsigned kMaxOneBlockTail = kBlockBytes - 16 - 1;

// H0..H7: the first 64 fractional bits of the square roots of the first
// eight primes, big-endian, H0 first.
constexpr std::array<unsigned char, kStateBytes> make_initial_state() {
  std::array<unsigned char, kStateBytes> state{};
  constexpr std::array<uint32_t, 8> primes = sntrup::root::first_primes<8>();
  for (int k = 0; k < 8; ++k) {
    uint64_t h = sntrup::root::fractional_root_bits(primes[k], 2);
    for (int i = 0; i < 8; ++i) state[8 * k + i] = static_cast<unsigned char>(h >> (56 - 8 * i));
  }
  return state;
}

constexpr std::array<unsigned char, kStateBytes> initial_state = make_initial_state();
static_assert(initial_state[0] == 0x6a && initial_state[7] == 0x08);    // H0 = 0x6a09e667f3bcc908
static_assert(initial_state[8] == 0xbb && initial_state[15] == 0x3b);   // H1 = 0xbb67ae8584caa73b
static_assert(initial_state[32] == 0x51 && initial_state[39] == 0xd1);  // H4 = 0x510e527fade682d1
static_assert(initial_state[56] == 0x5b && initial_state[63] == 0x79);  // H7 = 0x5be0cd19137e2179

// The tail copy; an empty tail may come with a null message pointer, which
// memcpy must not be given even for zero bytes.
[[gnu::always_inline]] inline void copy_tail(unsigned char *padded, const unsigned char *tail_bytes, unsigned tail) {
  if (tail != 0) std::memcpy(padded, tail_bytes, tail);
}

[[gnu::always_inline]] inline void clear32(unsigned char *p) {
  _mm256_store_si256(reinterpret_cast<__m256i *>(p), _mm256_setzero_si256());
}

// The padded final block(s) end with the message length in bits as a 128-bit
// big-endian number; for a byte length below 2^64 its high 64 bits are
// length >> 61 in their last byte, its low 64 bits length * 8 mod 2^64.
void put_bit_length(unsigned char *end, unsigned long long length) {
  end[-9] = static_cast<unsigned char>(length >> 61);
  uint64_t bits = __builtin_bswap64(length << 3);
  std::memcpy(end - 8, &bits, 8);
}

}  // namespace

// The branch between one and two final blocks, the tail copy and the
// chunking in the block function depend on the public length only.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, unsigned long long inlen) {
  alignas(32) unsigned char padded[2 * kBlockBytes];
  alignas(8) unsigned char state[kStateBytes];
  std::memcpy(state, initial_state.data(), kStateBytes);

  crypto_hashblocks_sha512(state, in, inlen);
  const unsigned tail = static_cast<unsigned>(inlen % kBlockBytes);
  const unsigned char *tail_bytes = in + (inlen - tail);

  if (tail <= kMaxOneBlockTail) {
    for (int i = 0; i < kBlockBytes; i += 32) clear32(padded + i);
    copy_tail(padded, tail_bytes, tail);
    padded[tail] = 0x80;
    put_bit_length(padded + kBlockBytes, inlen);
    crypto_hashblocks_sha512(state, padded, kBlockBytes);
  } else {
    // The tail (at least 112 bytes) covers bytes 0..95: clear from 96 on.
    for (int i = 96; i < 2 * kBlockBytes; i += 32) clear32(padded + i);
    copy_tail(padded, tail_bytes, tail);
    padded[tail] = 0x80;
    put_bit_length(padded + 2 * kBlockBytes, inlen);
    crypto_hashblocks_sha512(state, padded, 2 * kBlockBytes);
  }

  std::memcpy(out, state, kStateBytes);
  return 0;
}
