// The NTT product in Rq (both forms) with a secret small polynomial, and
// with both operands secret; its transforms on secret data.  The big-by-small product
// belongs to the timingleaks namespace, but its arithmetic has no branch
// and no address that depends on the data either: it is checked the same
// way.
#include <cstdint>

#include "crypto_core.h"
#include "ct/ct.h"
#include "instances.h"

namespace {

using instances::CoreFn;
const CoreFn kProducts[] = {crypto_core_multsntrup761_avx800_constbranchindex,
                            crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761,
                            crypto_core_multsntrup761_avx800_constbranchindex_lowstack,
                            crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_lowstack,
                            crypto_core_multsntrup761_avx_timingleaks,
                            crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761};

}  // namespace

CT_CASE(rq_mult) {
  unsigned char in[1522], out[1522];
  ct::fill_random(in, sizeof in);
  for (CoreFn product : kProducts) {
    // The key secret, then the Rq operand too; any key bytes (read by their low bits).
    auto key = ct::secret_bytes(761);
    product(out, in, key.data(), nullptr);
    ct::declassify(out, sizeof out);
    ct::secret(in, sizeof in);
    product(out, in, key.data(), nullptr);
    ct::declassify(out, sizeof out);
    product(in, in, key.data(), nullptr);  // in place
    ct::declassify(in, sizeof in);
  }
}

// The consuming form of the big-by-small product, in its 3072-byte buffer:
// the operand and the key secret, out apart and out the buffer.
CT_CASE(rq_mult_consuming) {
  using ConsumingFn = int (*)(unsigned char *, unsigned char *, const unsigned char *, const unsigned char *);
  const ConsumingFn forms[] = {crypto_core_multsntrup761_avx_timingleaks_consuming,
                               crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_consuming};
  alignas(32) unsigned char buf[3072];
  unsigned char out[1522];
  for (ConsumingFn product : forms) {
    auto key = ct::secret_bytes(761);
    ct::fill_random(buf, 1522);
    ct::secret(buf, 1522);
    product(out, buf, key.data(), nullptr);
    ct::declassify(out, sizeof out);
    ct::fill_random(buf, 1522);
    ct::secret(buf, 1522);
    product(buf, buf, key.data(), nullptr);
    ct::declassify(buf, sizeof buf);
  }
}

// The product through the 765-point transform: the byte form as the
// products above, and the int16 form with a secret operand within its
// bound 4591 and a secret key, in place too.
CT_CASE(rq_times_small765) {
  using Bytes = void (*)(unsigned char *, const unsigned char *, const unsigned char *);
  using Int16 = void (*)(int16_t *, const int16_t *, const unsigned char *);
  const Bytes bytes_forms[] = {crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765_bytes,
                               crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765_bytes};
  const Int16 int16_forms[] = {crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765,
                               crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765};
  unsigned char in[1522], out[1522];
  ct::fill_random(in, sizeof in);
  for (Bytes product : bytes_forms) {
    auto key = ct::secret_bytes(761);
    product(out, in, key.data());
    ct::declassify(out, sizeof out);
    ct::secret(in, sizeof in);
    product(in, in, key.data());
    ct::declassify(in, sizeof in);
  }
  for (Int16 product : int16_forms) {
    auto s = ct::secret_bytes(2 * 768);
    alignas(32) int16_t a[768], c[768];
    for (int i = 0; i < 768; ++i) {
      int16_t v;
      __builtin_memcpy(&v, s.data() + 2 * i, 2);
      a[i] = int16_t(v % 4592);
    }
    ct::secret(a, sizeof a);
    auto key = ct::secret_bytes(761);
    product(c, a, key.data());
    ct::declassify(c, sizeof c);
    product(a, a, key.data());
    ct::declassify(a, sizeof a);
  }
}

// g/(3f) through the reciprocal's last values, both compilations: f a
// secret small polynomial (any of -1, 0, 1 anywhere), g a secret key.
CT_CASE(rq_recip3_times_small765) {
  using Fn = int (*)(int16_t *, const unsigned char *, const unsigned char *);
  const Fn forms[] = {crypto_core_multsntrup761_avx800_constbranchindex_rq_recip3_times_small765,
                      crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_recip3_times_small765};
  for (Fn fn : forms) {
    unsigned char f[761];
    ct::fill_random(f, sizeof f);
    for (auto &b : f) b = static_cast<unsigned char>(int8_t(b % 3 - 1));
    ct::secret(f, sizeof f);
    auto g = ct::secret_bytes(761);
    alignas(32) int16_t h[768];
    int flag = fn(h, f, g.data());
    ct::declassify(h, sizeof h);
    ct::declassify(&flag, sizeof flag);
  }
}

CT_CASE(ntt512_transforms) {
  auto s = ct::secret_bytes(2 * 512 * 6);
  auto *f = reinterpret_cast<int16_t *>(s.data());
  for (int i = 0; i < 512 * 6; ++i) f[i] = int16_t(f[i] % 2296);
  ct::secret(f, 2 * 512 * 6);
  crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681(f, 6);
  crypto_core_multsntrup761_avx800_constbranchindex_invntt512_10753(f, 3);
  ct::declassify(f, 2 * 512 * 6);
}
