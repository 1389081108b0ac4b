// The SHA-512 compression routine of the block function and the table it reads.
#ifndef SNTRUP_HASHBLOCKS_SHA512_AVX2_COMPRESS_H
#define SNTRUP_HASHBLOCKS_SHA512_AVX2_COMPRESS_H

#include "common/crypto_namespace.h"

// Layout of the table passed to the compression routine: the 80 round
// constants as little-endian 64-bit words, then a 32-byte vpshufb mask that
// reverses the bytes of each 64-bit word (bytes 7..0, 15..8 of each 128-bit lane).
namespace sha512_table {
inline constexpr int kRounds = 80;
inline constexpr int kMaskOffset = 8 * kRounds;
inline constexpr int kBytes = kMaskOffset + 32;
static_assert(kBytes == 672);
}  // namespace sha512_table

// CRYPTO_NAMESPACE(inner)(state, in, inlen, table): applies the SHA-512
// compression function to each of the floor(inlen / 128) consecutive
// 128-byte blocks of in, updating the big-endian 64-byte state in place, and
// returns inlen mod 128.  Time and addresses depend on inlen only.
extern "C" int CRYPTO_NAMESPACE(inner)(unsigned char *statebytes, const unsigned char *in,
                                       unsigned long long inlen, const unsigned char *table);

#endif
