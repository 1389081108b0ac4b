// The two products in Rq by a small polynomial side by side: the NTT product
// with its transforms, and the big-by-small product with its kernels.
#include <cstdint>
#include <cstring>

#include "BIGxSMALL/bigxsmall.h"
#include "BIGxSMALL/tables.h"
#include "crypto_core.h"
#include "speed.h"

namespace {

// A big polynomial takes 1522 bytes, 761 coefficients of two bytes each; key holds the small one
// with a signed byte per coefficient. The 32-byte alignment matches the width of an AVX2 register.
alignas(32) unsigned char rq[1522], out[1522], key[761];
// Room for six blocks of 512 points, the largest batch the transform rows below ask for.
alignas(32) int16_t area[6 * 512];
// Row 0 holds the big operand and row 1 the small one, both as int16. 768 is 761 rounded up to
// whole vectors of 16 lanes (48 * 16).
alignas(32) int16_t operands[2][768];
alignas(32) unsigned char work[3072];  // the consuming product's buffer

void fill_inputs() {
  for (int i = 0; i < 761; ++i) {
    // The remainder lies in 0..4590, so x covers the centred range -2295..2295: i = 0 gives -2295,
    // i = 2 gives 2474 - 2295 = 179, and i = 4 gives 4948 - 4591 - 2295 = -1938.
    int16_t x = int16_t((i * 1237) % 4591 - 2295);
    // Copying the two bytes stores the coefficient in the machine's own order, low byte first on
    // x86, without writing through a cast pointer.
    std::memcpy(rq + 2 * i, &x, 2);
    // The pattern repeats -1, 0, 1, with -1 stored as 0xFF. Over 761 entries that makes 254 + 253
    // = 507 nonzero coefficients, so this is a dense small polynomial.
    key[i] = static_cast<unsigned char>(i * 7 % 3 - 1);
  }
}

// The transforms run in place on the same area call after call, so the
// values leave the input bounds after the first; the code is constant time
// (and its lane arithmetic wraps), so the cycles do not depend on them.
void fill_area() {
  // All 3072 words are filled, with the same centred sequence as rq, so the first transform starts
  // from coefficients in -2295..2295.
  for (int i = 0; i < 6 * 512; ++i) area[i] = int16_t((i * 1237) % 4591 - 2295);
}

}  // namespace

// The rows share buffers of static storage, which their lambdas use without capturing. Several
// rows overwrite what they read, so the fills between the rows have to stay ahead of the rows that
// depend on them.
SPEED_GROUP(rq_mult) {
  fill_inputs();
  // Rows that take rq as input write to out, so each run repeats the same product on the
  // coefficients from fill_inputs.
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex", [] {
    crypto_core_multsntrup761_avx800_constbranchindex(out, rq, key, nullptr);
    speed::keep(out[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex (in place)", [] {
    // Each run multiplies the previous result by key again, so the coefficients change from run to
    // run. The first run takes whatever earlier calls left in out.
    crypto_core_multsntrup761_avx800_constbranchindex(out, out, key, nullptr);
    speed::keep(out[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761(out, rq, key, nullptr);
    speed::keep(out[0]);
  });
  // The six-block form encapsulation uses, beside the primitive.
  s.peer("crypto_core_multsntrup761_avx800_constbranchindex_lowstack (in place, vs the primitive)",
         "crypto_core_multsntrup761_avx800_constbranchindex (in place)", [] {
           crypto_core_multsntrup761_avx800_constbranchindex_lowstack(out, out, key, nullptr);
           speed::keep(out[0]);
         });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_lowstack", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_lowstack(out, rq, key, nullptr);
    speed::keep(out[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765_bytes", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765_bytes(out, rq, key);
    speed::keep(out[0]);
  });
  s.peer("crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765_bytes (vs the NTT product)",
         "crypto_core_multsntrup761_avx800_constbranchindex", [] {
           crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765_bytes(out, rq, key);
           speed::keep(out[0]);
         });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765_bytes", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765_bytes(out, rq, key);
    speed::keep(out[0]);
  });
  // All 768 words are set, including the seven past coefficient 760, so the int16 form starts with
  // no word outside the centred range.
  for (int i = 0; i < 768; ++i) operands[0][i] = int16_t((i * 1237) % 4591 - 2295);
  // The int16 form, in place: its outputs stay within the inputs' bound.
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765 (in place)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765(operands[0], operands[0], key);
    speed::keep(operands[0][0]);
  });
  s.measure("crypto_core_multsntrup761_avx_timingleaks", [] {
    crypto_core_multsntrup761_avx_timingleaks(out, rq, key, nullptr);
    speed::keep(out[0]);
  });
  s.peer("crypto_core_multsntrup761_avx_timingleaks (vs the NTT product)",
         "crypto_core_multsntrup761_avx800_constbranchindex", [] {
           crypto_core_multsntrup761_avx_timingleaks(out, rq, key, nullptr);
           speed::keep(out[0]);
         });
  s.measure("crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761", [] {
    crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761(out, rq, key, nullptr);
    speed::keep(out[0]);
  });
  // The consuming form the timingleaks encapsulation uses, in place in its
  // 3072-byte buffer, beside the primitive in place.
  s.measure("crypto_core_multsntrup761_avx_timingleaks (in place)", [] {
    crypto_core_multsntrup761_avx_timingleaks(out, out, key, nullptr);
    speed::keep(out[0]);
  });
  // The product needs a starting value only in the first 1522 bytes; the other 1550 are still zero
  // from static initialisation. Later runs start from what the previous one left in work.
  std::memcpy(work, rq, sizeof rq);
  s.peer("crypto_core_multsntrup761_avx_timingleaks_consuming (in place, vs the primitive)",
         "crypto_core_multsntrup761_avx_timingleaks (in place)", [] {
           crypto_core_multsntrup761_avx_timingleaks_consuming(work, work, key, nullptr);
           speed::keep(work[0]);
         });
  // The in-place int16 row has replaced operands[0], so it is filled afresh here. operands[1] gets
  // the same -1, 0, 1 pattern as key, widened to int16 and continued to 768 entries.
  for (int i = 0; i < 768; ++i) {
    operands[0][i] = int16_t((i * 1237) % 4591 - 2295);
    operands[1][i] = int16_t(i * 7 % 3 - 1);
  }
  // The whole cyclic product modulo one prime: transforms, pointwise products, inverse.
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_7681", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_7681(area, operands[0], operands[1]);
    speed::keep(area[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_10753", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_10753(area, operands[0], operands[1]);
    speed::keep(area[0]);
  });
  // This has to follow the cyclic products, which use area for their output.
  fill_area();
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681 (batch 6)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681(area, 6);
    speed::keep(area[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_ntt512_10753 (batch 6)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_ntt512_10753(area, 6);
    speed::keep(area[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_invntt512_7681 (batch 3)", [] {
    // Three blocks make 1536 points, enough for the 768 + 768 - 1 = 1535 coefficients of a product
    // of two 768-word operands. Only the first half of area is used, starting from what the
    // forward transforms left.
    crypto_core_multsntrup761_avx800_constbranchindex_invntt512_7681(area, 3);
    speed::keep(area[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_invntt512_10753 (batch 3)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_invntt512_10753(area, 3);
    speed::keep(area[0]);
  });

  // The big-by-small product and each of its kernels, one call.
  static int16_t f[1536], g[1536], h[1536], rows[1536], tile[2][256];
  // f and g are zero from index 761 on: their full product has 761 + 761 - 1 = 1521 coefficients,
  // which fit in 1536 without wrapping. rows is filled to the end because it stands for
  // intermediate data, not a padded polynomial.
  for (int i = 0; i < 1536; ++i) {
    f[i] = i < 761 ? int16_t((i * 1237) % 4591 - 2295) : 0;
    g[i] = i < 761 ? int16_t(i * 7 % 3 - 1) : 0;
    rows[i] = int16_t((i * 1237) % 4591 - 2295);
  }
  // Both tiles get the same 256 values but stay separate arrays, so the FFT16 kernels read two
  // distinct operands.
  for (int i = 0; i < 256; ++i) tile[0][i] = tile[1][i] = int16_t((i * 1237) % 4591 - 2295);
  s.measure("BIGxSMALL_mulcore", [] {
    BIGxSMALL_mulcore(h, f, g);
    speed::keep(h[0]);
  });
  // The kernels read fixed inputs and write elsewhere, so every call sees
  // inputs within its bounds.
  s.measure("BIGxSMALL___asm_rader17_truncated", [] {
    BIGxSMALL___asm_rader17_truncated(h, f, BIGxSMALL_twiddle_rader17_full.v, BIGxSMALL_twiddle_rader17_qinv_full.v,
                                      BIGxSMALL_const_buff.v);
    speed::keep(h[0]);
  });
  s.measure("BIGxSMALL___asm_irader17_truncated", [] {
    BIGxSMALL___asm_irader17_truncated(h, f, BIGxSMALL_twiddle_irader17_full.v,
                                       BIGxSMALL_twiddle_irader17_qinv_full.v, BIGxSMALL_const_buff.v);
    speed::keep(h[0]);
  });
  // This kernel and the next overwrite rows, so each run takes the output of the one before.
  // Keeping them off f leaves it intact for the twist rows that follow.
  s.measure("BIGxSMALL___asm_3x2_pre (in place)", [] {
    BIGxSMALL___asm_3x2_pre(rows, BIGxSMALL_OMEGA3_buff.v, BIGxSMALL_const_buff.v, BIGxSMALL_twist96_table.v);
    speed::keep(rows[0]);
  });
  s.measure("BIGxSMALL___asm_3x2_post (in place)", [] {
    BIGxSMALL___asm_3x2_post(rows, BIGxSMALL_OMEGA3INV_buff.v, BIGxSMALL_const_buff.v, BIGxSMALL_twist96_inv_table.v);
    speed::keep(rows[0]);
  });
  s.measure("BIGxSMALL_twist_transpose_pre", [] {
    BIGxSMALL_twist_transpose_pre(h, f, BIGxSMALL_twist_full_pre.v);
    speed::keep(h[0]);
  });
  // The input is f again, not the output of the pre step, so this row does not depend on the one
  // above.
  s.measure("BIGxSMALL_twist_transpose_post", [] {
    BIGxSMALL_twist_transpose_post(h, f, BIGxSMALL_twist_full_post.v);
    speed::keep(h[0]);
  });
  s.measure("BIGxSMALL___asm_cyclic_FFT16", [] {
    BIGxSMALL___asm_cyclic_FFT16(h, tile[0], tile[1], BIGxSMALL_const_buff.v);
    speed::keep(h[0]);
  });
  // It takes the same tile pair as the cyclic row, so the two rows differ only in the kernel they
  // call.
  s.measure("BIGxSMALL___asm_negacyclic_FFT16", [] {
    BIGxSMALL___asm_negacyclic_FFT16(h, tile[0], tile[1], BIGxSMALL_const_buff.v);
    speed::keep(h[0]);
  });
}
