// The big-by-small product modulo 4591: 1751 f g for operands of 1536
// coefficients, read as 16 rows of 96.  With y = x^96 the product
// (degree <= 1520 < 1536 = deg Phi_17(y)) is fixed by its residues modulo
// x^96 - omega^k, k = 1..16: a 17-point transform of the rows without its
// zero frequency, a twist to z^96 - 1 and a split into six factors
// z^16 - theta^b, a second twist to w^16 -+ 1, and 16 products side by side
// per kernel call after a transposition; then all of it backwards.
#include <cstdint>

#include "BIGxSMALL/bigxsmall.h"
#include "BIGxSMALL/lanes.h"
#include "BIGxSMALL/ring_reduction.h"
#include "BIGxSMALL/tables.h"

namespace {

namespace bx = sntrup::bigxsmall;
using bx::i16x16;
using bx::load16;
using bx::store16;

constexpr int kRowBuffer = 16 * 96, kTileGroups = 3;
constexpr int kColumnGroups = 6;  // 96 columns, 16 per transform call

// The tiles of one operand stay in its row buffer, where their blocks are:
// the cyclic tile t holds the even blocks 16t .. 16t+15 of the row buffer
// (row-major, blocks 0, 2, 4 of each row), one block per lane, its row j at
// element 512 t + 32 j; the negacyclic tile t holds the odd blocks, row j
// at 512 t + 16 + 32 j.  Each transposition thus reads and writes the same
// 16 vectors, and no buffer besides the operand's own is needed.
constexpr int kTileStart = 512, kOddBlocks = 16;
// Tile t's 16 rows of 32 (its even and odd tiles interleaved) are exactly
// the row buffer's elements 512 t .. 512 t + 511, and the tiles fill it.
static_assert(16 * 32 == kTileStart && 2 * kOddBlocks == 32 && kTileGroups * kTileStart == kRowBuffer);

// rows = the tiles of the operand x (1536 int16), which may be rows itself:
// each 17-point transform reads its 16 columns of every row before it
// writes them, and the split and the tiles work in place.
void operand_tiles(int16_t *rows, const int16_t *x) {
  const int16_t *c = BIGxSMALL_const_buff.v;
  for (int m = 0; m < kColumnGroups; ++m)
    BIGxSMALL___asm_rader17_truncated(rows + 16 * m, x + 16 * m, BIGxSMALL_twiddle_rader17_full.v,
                                      BIGxSMALL_twiddle_rader17_qinv_full.v, c);
  BIGxSMALL___asm_3x2_pre(rows, BIGxSMALL_OMEGA3_buff.v, c, BIGxSMALL_twist96_table.v);
  for (int t = 0; t < kTileGroups; ++t) {
    const int even = kTileStart * t, odd = even + kOddBlocks;
    BIGxSMALL_twist_transpose_pre_rows32(rows + even, rows + even, BIGxSMALL_twist_full_pre.v + even);
    BIGxSMALL_twist_transpose_pre_rows32(rows + odd, rows + odd, BIGxSMALL_twist_full_pre.v + odd);
  }
}

// The product with the operands' tiles in ft and gt (1536 int16 each).
// Each operand has been read whole before its tiles are written, and the
// tiles of f have been read back before h is written: ft may be f, gt may
// be g, and h may be f (or ft).
void mulcore_with(int16_t *h, const int16_t *f, const int16_t *g, int16_t *ft, int16_t *gt) {
  const int16_t *c = BIGxSMALL_const_buff.v;

  operand_tiles(ft, f);
  operand_tiles(gt, g);
  for (int t = 0; t < kTileGroups; ++t) {
    const int even = kTileStart * t, odd = even + kOddBlocks;
    BIGxSMALL_cyclic_FFT16_rows32(ft + even, ft + even, gt + even, c);
    BIGxSMALL_negacyclic_FFT16_rows32(ft + odd, ft + odd, gt + odd, c);
  }
  for (int t = 0; t < kTileGroups; ++t) {
    const int even = kTileStart * t, odd = even + kOddBlocks;
    BIGxSMALL_twist_transpose_post_rows32(ft + even, ft + even, BIGxSMALL_twist_full_post.v + even);
    BIGxSMALL_twist_transpose_post_rows32(ft + odd, ft + odd, BIGxSMALL_twist_full_post.v + odd);
  }
  BIGxSMALL___asm_3x2_post(ft, BIGxSMALL_OMEGA3INV_buff.v, c, BIGxSMALL_twist96_inv_table.v);
  for (int m = 0; m < kColumnGroups; ++m)
    BIGxSMALL___asm_irader17_truncated(h + 16 * m, ft + 16 * m, BIGxSMALL_twiddle_irader17_full.v,
                                       BIGxSMALL_twiddle_irader17_qinv_full.v, c);
}

void mulcore(int16_t *h, const int16_t *f, const int16_t *g) {
  alignas(32) int16_t ft[kRowBuffer];
  alignas(32) int16_t gt[kRowBuffer];
  mulcore_with(h, f, g, ft, gt);
}

}  // namespace

// Bounds along the chain: the forward transform gives at most 17836 (any
// int16 is fine for the twist of the split), the split at most 6*3445, the
// twist of the tiles brings every value within 32768*2295/2^16 + 2297 =
// 3445 <= 4590 as the product kernels need; their results (within 8260) come
// back within 2587 from the untwisting, as the inverse split needs (< 4591);
// its twist keeps the inverse transform's input within 3445, and that
// transform's output is within 7749 < 2*4591.
extern "C" void BIGxSMALL_mulcore(int16_t *h, const int16_t *f, const int16_t *g) { mulcore(h, f, g); }

extern "C" void BIGxSMALL_mulcore_consuming(int16_t *h, int16_t *f, int16_t *g) { mulcore_with(h, f, g, f, g); }

extern "C" void BIGxSMALL_polymul(int16_t *h, const int16_t *f, const int16_t *g) {
  mulcore(h, f, g);
  bx::reduce_ring<false>(h);
}

namespace {

// The twists and transpositions of a tile, its rows Stride elements apart
// on the tile's side; every load comes before the first store, so dst may
// be src.
template <int Stride>
BIGXSMALL_INLINE void twist_transpose_pre(int16_t *dst, const int16_t *src, const int16_t *tw) {
  const bx::Modulus m = bx::modulus();
  i16x16 r[16];
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) r[i] = bx::mont(load16(src + 32 * i), load16(tw + 32 * i), m);
  bx::transpose16(r);
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) store16(dst + Stride * j, r[j]);
}

template <int Stride>
BIGXSMALL_INLINE void twist_transpose_post(int16_t *dst, const int16_t *src, const int16_t *tw) {
  const bx::Modulus m = bx::modulus();
  i16x16 r[16];
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) r[j] = load16(src + Stride * j);
  bx::transpose16(r);
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) store16(dst + 32 * i, bx::mont(r[i], load16(tw + 32 * i), m));
}

}  // namespace

extern "C" void BIGxSMALL_twist_transpose_pre(int16_t *dst, const int16_t *src, const int16_t *tw) {
  twist_transpose_pre<16>(dst, src, tw);
}
extern "C" void BIGxSMALL_twist_transpose_post(int16_t *dst, const int16_t *src, const int16_t *tw) {
  twist_transpose_post<16>(dst, src, tw);
}
extern "C" void BIGxSMALL_twist_transpose_pre_rows32(int16_t *dst, const int16_t *src, const int16_t *tw) {
  twist_transpose_pre<32>(dst, src, tw);
}
extern "C" void BIGxSMALL_twist_transpose_post_rows32(int16_t *dst, const int16_t *src, const int16_t *tw) {
  twist_transpose_post<32>(dst, src, tw);
}
