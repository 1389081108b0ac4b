// The big-by-small product modulo 4591 and its kernels, as the product's own
// units and the tests call them.  The names carry no namespace field: one
// set serves every build of the timingleaks product.
//
// Every kernel works on 16 lanes of int16, one independent problem per lane,
// and is exported under a second name with one more underscore.
#ifndef SNTRUP_BIGXSMALL_BIGXSMALL_H
#define SNTRUP_BIGXSMALL_BIGXSMALL_H

#include <cstdint>

extern "C" {

// Length-16 convolutions with the fixed sequence of the table tw (slot form,
// companions in twc) over rows at a stride of 96 elements, or 16 for the
// precompute kernel; c is BIGxSMALL_const_buff.  In: |x| <= 4590.
// Forward Rader: out row k-1 = sum_r in row r * omega^((r+1) k), k = 1..16;
// out within 17836.  Inverse Rader and precompute: out within 7749.
void BIGxSMALL___asm_rader17_truncated(int16_t *out, const int16_t *in, const int16_t *tw, const int16_t *twc,
                                       const int16_t *c);
void BIGxSMALL____asm_rader17_truncated(int16_t *out, const int16_t *in, const int16_t *tw, const int16_t *twc,
                                        const int16_t *c);
void BIGxSMALL___asm_irader17_truncated(int16_t *out, const int16_t *in, const int16_t *tw, const int16_t *twc,
                                        const int16_t *c);
void BIGxSMALL____asm_irader17_truncated(int16_t *out, const int16_t *in, const int16_t *tw, const int16_t *twc,
                                         const int16_t *c);
void BIGxSMALL___asm_cyclic_FFT16_precompute(int16_t *out, const int16_t *in, const int16_t *tw, const int16_t *twc,
                                             const int16_t *c);
void BIGxSMALL____asm_cyclic_FFT16_precompute(int16_t *out, const int16_t *in, const int16_t *tw, const int16_t *twc,
                                              const int16_t *c);

// dst = 4*2^-16 (src * g mod x^16 - 1), resp. 2*2^-16 (src * g mod x^16 + 1),
// row j = coefficient j, 16 rows contiguous; in: |x| <= 4590; out within
// 5762 (cyclic) and 8260 (negacyclic); dst may be src, but must not overlap
// g (the negacyclic kernel keeps its working values in dst's rows before it
// reads g).
void BIGxSMALL___asm_cyclic_FFT16(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c);
void BIGxSMALL____asm_cyclic_FFT16(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c);
void BIGxSMALL___asm_negacyclic_FFT16(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c);
void BIGxSMALL____asm_negacyclic_FFT16(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c);
// The same two products on rows 32 elements apart (row j at 32 j, in src,
// g and dst): the tiles the product keeps in place inside its row buffer.
void BIGxSMALL_cyclic_FFT16_rows32(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c);
void BIGxSMALL_negacyclic_FFT16_rows32(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c);

// The six-point split of 16 rows of 96 (runs b_0..b_5 of 16): after a twist
// by the table at the same positions (pre), before one (post), or alone.
// Run b becomes the residue modulo z^16 - theta^b, theta = -w3 (w3 the
// multiplier in the row w3).  pre accepts any int16; post and the plain
// split need |x| < 4591.
void BIGxSMALL___asm_3x2_pre(int16_t *buf, const int16_t *w3, const int16_t *c, const int16_t *twist);
void BIGxSMALL____asm_3x2_pre(int16_t *buf, const int16_t *w3, const int16_t *c, const int16_t *twist);
void BIGxSMALL___asm_3x2_post(int16_t *buf, const int16_t *w3, const int16_t *c, const int16_t *twist);
void BIGxSMALL____asm_3x2_post(int16_t *buf, const int16_t *w3, const int16_t *c, const int16_t *twist);
void BIGxSMALL___asm_3x2(int16_t *buf, const int16_t *w3, const int16_t *c);
void BIGxSMALL____asm_3x2(int16_t *buf, const int16_t *w3, const int16_t *c);

// dst[16 j + i] = mont(src[32 i + j], tw[32 i + j]) (pre), and the inverse
// placement dst[32 i + j] = mont(src[16 j + i], tw[32 i + j]) (post).
void BIGxSMALL_twist_transpose_pre(int16_t *dst, const int16_t *src, const int16_t *tw);
void BIGxSMALL_twist_transpose_post(int16_t *dst, const int16_t *src, const int16_t *tw);
// The same with the tile's rows 32 elements apart, where they were read
// from: dst[32 j + i] = mont(src[32 i + j], tw[32 i + j]) (pre) and
// dst[32 i + j] = mont(src[32 j + i], tw[32 i + j]) (post); dst may be src.
void BIGxSMALL_twist_transpose_pre_rows32(int16_t *dst, const int16_t *src, const int16_t *tw);
void BIGxSMALL_twist_transpose_post_rows32(int16_t *dst, const int16_t *src, const int16_t *tw);

// h = 1751 f g modulo 4591 in every one of 1536 coefficients, |h| < 2*4591;
// f within -2295..2295, g within -1..1, both zero from element 761 on; h
// may be f.
void BIGxSMALL_mulcore(int16_t *h, const int16_t *f, const int16_t *g);
// The same product, 6 KB less stack: f and g (1536 int16 each, aligned to
// 32) serve as its working space and hold no operand on return; h may be f.
void BIGxSMALL_mulcore_consuming(int16_t *h, int16_t *f, int16_t *g);
// BIGxSMALL_mulcore, then the reduction modulo x^761 - x - 1 and the
// removal of the factor 1751: h_0..h_760 = f g in Rq, within -4590..4590
// (h_761..h_767 are computed as well).
void BIGxSMALL_polymul(int16_t *h, const int16_t *f, const int16_t *g);
}

#endif
