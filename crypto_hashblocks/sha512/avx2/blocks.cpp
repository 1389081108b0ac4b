// crypto_hashblocks_sha512: the SHA-512 block function, feeding whole
// 128-byte blocks to the compression routine in chunks of at most 64 KiB.
#include <array>
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/fractional_root.h"
#include "compress.h"
#include "crypto_hashblocks.h"

namespace {

using namespace sha512_table;

constexpr unsigned long long kChunk = 65536;  // 512 blocks per call of the compression routine

// Round constant t: the first 64 fractional bits of the cube root of the t-th
// prime, counting 2 as the 0th.
constexpr std::array<uint32_t, kRounds> primes = sntrup::root::first_primes<kRounds>();
constexpr uint64_t round_constant(int t) { return sntrup::root::fractional_root_bits(primes[t], 3); }
static_assert(round_constant(0) == 0x428a2f98d728ae22);
static_assert(round_constant(1) == 0x7137449123ef65cd);
static_assert(round_constant(2) == 0xb5c0fbcfec4d3b2f);
static_assert(round_constant(3) == 0xe9b5dba58189dbbc);
static_assert(round_constant(40) == 0xa2bfe8a14cf10364);
static_assert(round_constant(79) == 0x6c44198c4a475817);

// Byte i of the mask selects byte 7 - (i mod 8) of its 64-bit word, within
// its 128-bit lane (vpshufb indexes each lane by its low four bits).
constexpr unsigned char byte_reversal(int i) { return static_cast<unsigned char>((i & 8) | (7 - (i & 7))); }
static_assert(byte_reversal(0) == 7 && byte_reversal(8) == 15 && byte_reversal(16) == 7 && byte_reversal(31) == 8);

constexpr std::array<unsigned char, kBytes> make_constants() {
  std::array<unsigned char, kBytes> table{};
  for (int t = 0; t < kRounds; ++t) {
    const uint64_t k = round_constant(t);
    for (int i = 0; i < 8; ++i) table[8 * t + i] = static_cast<unsigned char>(k >> (8 * i));
  }
  for (int i = 0; i < 32; ++i) table[kMaskOffset + i] = byte_reversal(i);
  return table;
}

alignas(32) constexpr std::array<unsigned char, kBytes> constants = make_constants();

}  // namespace

// Returns inlen mod 128, the count of trailing bytes left unprocessed.
// The chunking depends on inlen only.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *statebytes, const unsigned char *in, unsigned long long inlen) {
  for (; inlen >= kChunk; in += kChunk, inlen -= kChunk) CRYPTO_NAMESPACE(inner)(statebytes, in, kChunk, constants.data());
  if (inlen >= 128) return CRYPTO_NAMESPACE(inner)(statebytes, in, inlen, constants.data());
  return static_cast<int>(inlen);
}
