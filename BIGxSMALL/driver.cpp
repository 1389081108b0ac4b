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

constexpr int kRowBuffer = 16 * 96, kTile = 256, kTiles = 6, kTileGroups = 3;
constexpr int kColumnGroups = 6;  // 96 columns, 16 per transform call

// The tiles of one operand: cyclic tile t holds the even blocks 16t .. 16t+15
// of the row buffer (row-major, blocks 0, 2, 4 of each row), one block per
// lane; they start at element 512 t and follow at a stride of 32.  The
// negacyclic tiles hold the odd blocks, from element 512 t + 16.
constexpr int kTileStart = 512, kOddBlocks = 16;

void operand_tiles(int16_t tiles[kTiles][kTile], int16_t *rows, const int16_t *x) {
  const int16_t *c = BIGxSMALL_const_buff.v;
  for (int m = 0; m < kColumnGroups; ++m)
    BIGxSMALL___asm_rader17_truncated(rows + 16 * m, x + 16 * m, BIGxSMALL_twiddle_rader17_full.v,
                                      BIGxSMALL_twiddle_rader17_qinv_full.v, c);
  BIGxSMALL___asm_3x2_pre(rows, BIGxSMALL_OMEGA3_buff.v, c, BIGxSMALL_twist96_table.v);
  for (int t = 0; t < kTileGroups; ++t) {
    const int even = kTileStart * t, odd = even + kOddBlocks;
    BIGxSMALL_twist_transpose_pre(tiles[t], rows + even, BIGxSMALL_twist_full_pre.v + even);
    BIGxSMALL_twist_transpose_pre(tiles[kTileGroups + t], rows + odd, BIGxSMALL_twist_full_pre.v + odd);
  }
}

// The product with the operands' tiles in ft and gt.  Each operand has
// been read whole into rows before its tiles are written, and the tiles of
// f have been read back into rows before h is written: ft may be f, gt may
// be g, and h may be f.
void mulcore_with(int16_t *h, const int16_t *f, const int16_t *g, int16_t (*ft)[kTile], int16_t (*gt)[kTile]) {
  alignas(32) int16_t rows[kRowBuffer];
  const int16_t *c = BIGxSMALL_const_buff.v;

  operand_tiles(ft, rows, f);
  operand_tiles(gt, rows, g);
  for (int t = 0; t < kTileGroups; ++t) {
    BIGxSMALL___asm_cyclic_FFT16(ft[t], ft[t], gt[t], c);
    BIGxSMALL___asm_negacyclic_FFT16(ft[kTileGroups + t], ft[kTileGroups + t], gt[kTileGroups + t], c);
  }
  for (int t = 0; t < kTileGroups; ++t) {
    const int even = kTileStart * t, odd = even + kOddBlocks;
    BIGxSMALL_twist_transpose_post(rows + even, ft[t], BIGxSMALL_twist_full_post.v + even);
    BIGxSMALL_twist_transpose_post(rows + odd, ft[kTileGroups + t], BIGxSMALL_twist_full_post.v + odd);
  }
  BIGxSMALL___asm_3x2_post(rows, BIGxSMALL_OMEGA3INV_buff.v, c, BIGxSMALL_twist96_inv_table.v);
  for (int m = 0; m < kColumnGroups; ++m)
    BIGxSMALL___asm_irader17_truncated(h + 16 * m, rows + 16 * m, BIGxSMALL_twiddle_irader17_full.v,
                                       BIGxSMALL_twiddle_irader17_qinv_full.v, c);
}

void mulcore(int16_t *h, const int16_t *f, const int16_t *g) {
  alignas(32) int16_t ft[kTiles][kTile];
  alignas(32) int16_t gt[kTiles][kTile];
  mulcore_with(h, f, g, ft, gt);
}

// An operand buffer of 1536 int16 is exactly the six tiles of its operand.
static_assert(kTiles * kTile == kRowBuffer);
int16_t (*as_tiles(int16_t *x))[kTile] { return reinterpret_cast<int16_t (*)[kTile]>(x); }

}  // namespace

// Bounds along the chain: the forward transform gives at most 17836 (any
// int16 is fine for the twist of the split), the split at most 6*3445, the
// twist of the tiles brings every value within 32768*2295/2^16 + 2297 =
// 3445 <= 4590 as the product kernels need; their results (within 8260) come
// back within 2587 from the untwisting, as the inverse split needs (< 4591);
// its twist keeps the inverse transform's input within 3445, and that
// transform's output is within 7749 < 2*4591.
extern "C" void BIGxSMALL_mulcore(int16_t *h, const int16_t *f, const int16_t *g) { mulcore(h, f, g); }

extern "C" void BIGxSMALL_mulcore_consuming(int16_t *h, int16_t *f, int16_t *g) {
  mulcore_with(h, f, g, as_tiles(f), as_tiles(g));
}

extern "C" void BIGxSMALL_polymul(int16_t *h, const int16_t *f, const int16_t *g) {
  mulcore(h, f, g);
  bx::reduce_ring<false>(h);
}

extern "C" void BIGxSMALL_twist_transpose_pre(int16_t *dst, const int16_t *src, const int16_t *tw) {
  const bx::Modulus m = bx::modulus();
  i16x16 r[16];
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) r[i] = bx::mont(load16(src + 32 * i), load16(tw + 32 * i), m);
  bx::transpose16(r);
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) store16(dst + 16 * j, r[j]);
}

extern "C" void BIGxSMALL_twist_transpose_post(int16_t *dst, const int16_t *src, const int16_t *tw) {
  const bx::Modulus m = bx::modulus();
  i16x16 r[16];
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) r[j] = load16(src + 16 * j);
  bx::transpose16(r);
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) store16(dst + 32 * i, bx::mont(r[i], load16(tw + 32 * i), m));
}
