// AES-256 in counter mode and the AES-256 generator with a secret key (the
// nonce and the length are public).  Valgrind cannot run VAES, so the cases
// pin the AES-NI path first.
#include "crypto_rng.h"
#include "crypto_stream.h"
#include "ct/ct.h"

CT_CASE(aes256ctr_stream) {
  crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_use_aesni_only();
  // Whole 8-block steps, each shorter step, a partial last block, and a
  // nonce whose low half carries inside a step.
  const unsigned char nonces[2][16] = {{1, 2, 3}, {0, 0, 0, 0, 0, 0, 0, 9, 255, 255, 255, 255, 255, 255, 255, 253}};
  for (const auto &nonce : nonces) {
    for (unsigned long long n : {0ull, 5ull, 16ull, 16ull * 15 + 7, 768ull, 4096ull + 33}) {
      auto key = ct::secret_bytes(32);
      std::vector<unsigned char> out(n);
      crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex(out.data(), n, nonce, key.data());
      ct::declassify(out.data(), out.size());
    }
  }
}

CT_CASE(aes256_rng) {
  crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_use_aesni_only();
  auto key = ct::secret_bytes(32);
  unsigned char out[736];
  crypto_rng_aes256_ref_constbranchindex(out, key.data(), key.data());  // the key replaced in place
  ct::declassify(out, sizeof out);
  ct::declassify(key.data(), key.size());
}

CT_CASE(aes256_rng_outputs) {
  crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_use_aesni_only();
  // Several outputs in one chain and a tail elsewhere, the key in place.
  auto key = ct::secret_bytes(32);
  std::vector<unsigned char> out(3 * 736), tail(736);
  crypto_rng_aes256_ref_constbranchindex_outputs(out.data(), 3, tail.data(), key.data(), key.data());
  ct::declassify(out.data(), out.size());
  ct::declassify(tail.data(), tail.size());
  ct::declassify(key.data(), key.size());
}
