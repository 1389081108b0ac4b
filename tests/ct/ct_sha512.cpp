// SHA-512 with a secret message (its length is public): the KEM's lengths,
// both padding shapes, a multi-chunk message, the block function and the
// KEM's private instances.
#include "crypto_hash.h"
#include "crypto_hashblocks.h"
#include "ct/ct.h"

CT_CASE(sha512_hash) {
  // 65, 192, 1072, 1159: the KEM's inputs; 240 puts the length in a second
  // padding block; 65536 + 300 spans two chunks of the block function.
  for (unsigned long long n : {0ull, 65ull, 192ull, 240ull, 1072ull, 1159ull, 65536ull + 300}) {
    auto m = ct::secret_bytes(n);
    unsigned char h[64];
    crypto_hash_sha512_blocksplusavx_constbranchindex(h, m.data(), n);
    ct::declassify(h, sizeof h);
  }
}

CT_CASE(sha512_private_hash) {
  for (unsigned long long n : {65ull, 192ull, 1072ull, 1159ull}) {
    auto m = ct::secret_bytes(n);
    unsigned char h[64];
    crypto_kem_sntrup761_avx_constbranchindex_crypto_hash_sha512(h, m.data(), n);
    ct::declassify(h, sizeof h);
    crypto_kem_sntrup761_avx_timingleaks_crypto_hash_sha512(h, m.data(), n);
    ct::declassify(h, sizeof h);
  }
}

CT_CASE(sha512_blocks) {
  // Secret state and message: one block, an odd and an even block count, and
  // a trailing partial block.
  for (unsigned long long n : {128ull, 300ull, 3 * 128ull, 1024ull + 48}) {
    auto state = ct::secret_bytes(64);
    auto m = ct::secret_bytes(n);
    int r = crypto_hashblocks_sha512_avx2_constbranchindex(state.data(), m.data(), n);
    ct::declassify(&r, sizeof r);
    ct::declassify(state.data(), state.size());
    r = crypto_kem_sntrup761_avx_constbranchindex_crypto_hashblocks_sha512(state.data(), m.data(), n);
    ct::declassify(&r, sizeof r);
    ct::declassify(state.data(), state.size());
  }
}
