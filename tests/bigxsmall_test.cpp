// The big-by-small product's kernels and tables against plain sums modulo
// 4591: the 17-point transform without its zero frequency and its inverse,
// the length-16 convolutions, the six-point split, the twisted
// transpositions, and the whole product against the schoolbook product.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BIGxSMALL/bigxsmall.h"
#include "BIGxSMALL/tables.h"

namespace {

constexpr int kQ = 4591;
// 245 has order 17 modulo 4591 and 310 has order 3, since 310^2 + 310 + 1 is 0 there. kFactor is
// the scale left on a finished product: the twist tables cancel the other kernels' factors, and
// 1751 comes in with the inverse transform's table.
constexpr int kOmega = 245, kOmega3 = 310, kSqrt2 = 3362, kFactor = 1751;

// One generator with a fixed seed serves the whole program, so a test's inputs depend on which
// tests drew before it. Running a single test by filter can give it other data than the full run
// does.
std::mt19937_64 &rng() {
  static std::mt19937_64 g(4591);
  return g;
}

// The % of C++ keeps the sign of a, hence the second step: -1 gives -1, then 4590. Kernel outputs
// are signed and not fully reduced, so comparisons go through this on both sides.
int residue(long long a) { return int(((a % kQ) + kQ) % kQ); }
long long power(long long b, long long e) {
  // For b nonzero modulo q, b^4590 = 1, so exponents count modulo q - 1. A negative one therefore
  // yields an inverse power: e = -1 becomes 4589.
  e %= kQ - 1;
  if (e < 0) e += kQ - 1;
  long long r = 1;
  for (b = residue(b); e > 0; e >>= 1, b = b * b % kQ)
    if (e & 1) r = r * b % kQ;
  return r;
}
// By Fermat a^(q-2) is the inverse of a; a multiple of q has none and gives 0.
long long inverse(long long a) { return power(a, kQ - 2); }
// 2^-16 modulo q: the Montgomery factor.
const long long kMontInverse = inverse(65536);
// The value a Montgomery-form entry stands for.
int value_of(int16_t m) { return residue(m * kMontInverse); }
// The centred representative, in -2295..2295. For v = 1, 65536 mod 4591 = 1262 is returned as it
// is; for v = 1/6 the residue 3271 becomes -1320.
int mont_form(long long v) {
  int r = residue(v * 65536);
  return r > kQ / 2 ? r - kQ : r;
}

using Rows = std::vector<int16_t>;

Rows random_rows(int n, int bound) {
  Rows r(n);
  std::uniform_int_distribution<int> d(-bound, bound);
  for (auto &x : r) x = int16_t(d(rng()));
  return r;
}
// Every value at the bound, random signs: where an overflow would show.
Rows extreme_rows(int n, int bound) {
  // Kept to one magnitude, but the signs are random, so long sums partly cancel; tests that want
  // the largest sum set the signs themselves.
  Rows r(n);
  for (auto &x : r) x = int16_t(rng()() & 1 ? bound : -bound);
  return r;
}

// ----- Tables -----

TEST(BigBySmallTables, EveryEntryFollowsItsFormula) {
  const int16_t *c = BIGxSMALL_const_buff.v;
  // Five vectors of 16 equal words. 15631 is the inverse of q modulo 2^16 (4591 * 15631 = 1095 *
  // 65536 + 1), which Montgomery reduction needs.
  const int runs[5] = {kQ, 15631, 7, 760, 380};
  for (int i = 0; i < 80; ++i) ASSERT_EQ(c[i], runs[i / 16]) << i;
  EXPECT_EQ(residue(3362LL * 3362), 2);
  EXPECT_EQ(value_of(760), kSqrt2);
  // 380 is half of 760, so it stands for kSqrt2 / 2, the inverse of kSqrt2.
  EXPECT_EQ(residue(value_of(380) * 2LL * kSqrt2), 2);
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(value_of(BIGxSMALL_OMEGA3_buff.v[i]), kOmega3);
    ASSERT_EQ(residue(value_of(BIGxSMALL_OMEGA3INV_buff.v[i]) * long(kOmega3)), 1);
  }
  for (int k = 1; k <= 16; ++k) {
    // zeta is a 96th root of omega^k, because 14 * 96 = 1344 = 79 * 17 + 1. Scaling column col by
    // zeta^col thus turns reduction modulo x^96 - omega^k into reduction modulo x^96 - 1, which
    // the six-point split can divide up.
    const long long zeta = power(kOmega, 14 * k);
    ASSERT_EQ(power(zeta, 96), power(kOmega, k));
    for (int col = 0; col < 96; ++col) {
      const int i = 96 * (k - 1) + col, b = col / 16, j = col % 16;
      ASSERT_EQ(value_of(BIGxSMALL_twist96_table.v[i]), power(zeta, col)) << i;
      // Besides undoing the twist, this table removes two leftovers. The forward transform treats
      // row r as exponent r + 1, so each operand brings a factor omega^k and their product two, of
      // which the inverse transform takes off one; omega^-k removes the other. The 1/6 pays for
      // the six-point split and its inverse.
      ASSERT_EQ(value_of(BIGxSMALL_twist96_inv_table.v[i]),
                residue(power(zeta, -col) * power(kOmega, -k) % kQ * inverse(6)))
          << i;
      // Block b of the split lives modulo x^16 - (-kOmega3)^b. As tau^16 = kOmega3^b, scaling
      // coefficient j by tau^j leaves x^16 = 1 for even b and x^16 = -1 for odd b, the two cases
      // the length-16 products handle.
      const long long tau = power(kOmega3, b % 3);
      ASSERT_EQ(value_of(BIGxSMALL_twist_full_pre.v[i]), power(tau, j)) << i;
      // The way back also cancels the scale of the length-16 products: 4 * 2^-16 for the cyclic
      // blocks (b even), 2 * 2^-16 for the negacyclic ones (b odd).
      ASSERT_EQ(value_of(BIGxSMALL_twist_full_post.v[i]),
                residue(power(tau, -j) * 65536 % kQ * inverse(b % 2 ? 2 : 4)))
          << i;
    }
  }
  // Companions and the spreading of the slots over 16 lanes.
  const sntrup::bigxsmall::Int16Table<256> *pairs[2][2] = {
      {&BIGxSMALL_twiddle_rader17_full, &BIGxSMALL_twiddle_rader17_qinv_full},
      {&BIGxSMALL_twiddle_irader17_full, &BIGxSMALL_twiddle_irader17_qinv_full}};
  for (auto &p : pairs)
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(p[0]->v[i], p[0]->v[16 * (i / 16)]);
      // The companion is the entry times q^-1 modulo 2^16, stored so that a kernel need not
      // compute it. For the entry 495, 495 * 15631 = 118 * 65536 + 4097, so its companion is 4097.
      // A table changed without its companion breaks the reduction.
      ASSERT_EQ(int16_t(uint16_t(p[0]->v[i] * 15631)), p[1]->v[i]);
    }
  // The loop above accepts any two tables that agree with each other; these two literals tie them
  // to actual values.
  EXPECT_EQ(BIGxSMALL_twiddle_rader17_full.v[0], 495);
  EXPECT_EQ(BIGxSMALL_twiddle_irader17_full.v[16 * 15], 551);
}

// ----- The transforms -----

// Column l of 16 rows at a stride: row r is rows[stride * r + l].
int at(const Rows &rows, int stride, int r, int l) { return rows[size_t(stride * r + l)]; }

TEST(Rader17, ForwardIsTheTransformWithoutItsZeroFrequency) {
  for (int trial = 0; trial < 6; ++trial) {
    // The fill 0x5555 is 21845, above the 17836 allowed below, so a cell inside the tile that was
    // left unwritten fails the bound, and a cell outside it that was written is noticed.
    Rows in = trial % 2 ? extreme_rows(1536, 4590) : random_rows(1536, 4590), out(1536, 0x5555);
    BIGxSMALL___asm_rader17_truncated(out.data() + 16, in.data() + 16, BIGxSMALL_twiddle_rader17_full.v,
                                      BIGxSMALL_twiddle_rader17_qinv_full.v, BIGxSMALL_const_buff.v);
    for (int k = 1; k <= 16; ++k)
      for (int l = 16; l < 32; ++l) {
        long long sum = 0;
        // Row r counts as exponent r + 1, so exponent 0 is absent. That known zero is what lets
        // the inverse do without frequency 0.
        for (int r = 0; r < 16; ++r) sum += at(in, 96, r, l) * power(kOmega, (r + 1) * k);
        ASSERT_EQ(residue(at(out, 96, k - 1, l)), residue(sum)) << "k " << k << " lane " << l;
        ASSERT_LE(std::abs(at(out, 96, k - 1, l)), 17836);
      }
    // Only columns 16..31 of the 16 rows are written.
    for (int i = 0; i < 1536; ++i)
      if (i % 96 < 16 || i % 96 >= 32) {
        ASSERT_EQ(out[i], 0x5555) << i;
      }
  }
}

TEST(Rader17, InverseAndRoundTrip) {
  for (int trial = 0; trial < 6; ++trial) {
    Rows in = trial % 2 ? extreme_rows(1536, 4590) : random_rows(1536, 4590), out(1536), back(1536);
    BIGxSMALL___asm_irader17_truncated(out.data(), in.data(), BIGxSMALL_twiddle_irader17_full.v,
                                       BIGxSMALL_twiddle_irader17_qinv_full.v, BIGxSMALL_const_buff.v);
    // With a_0 = 0, the missing frequency is minus the sum of the other sixteen. Putting that into
    // the usual inverse gives a_n = 17^-1 * sum over k of F(k) * (omega^(-n k) - 1), which is the
    // weight used here, times kFactor.
    for (int n = 1; n <= 16; ++n)
      for (int l = 0; l < 16; ++l) {
        long long sum = 0;
        for (int k = 1; k <= 16; ++k)
          sum += at(in, 96, k - 1, l) * (kFactor * inverse(17) % kQ * (power(kOmega, -n * k) - 1 + kQ) % kQ);
        ASSERT_EQ(residue(at(out, 96, n - 1, l)), residue(sum)) << "n " << n << " lane " << l;
        ASSERT_LT(std::abs(at(out, 96, n - 1, l)), 2 * kQ);
      }
    // Forward then inverse: 1751 times the rows.
    Rows small = random_rows(1536, 2295);
    BIGxSMALL___asm_rader17_truncated(out.data(), small.data(), BIGxSMALL_twiddle_rader17_full.v,
                                      BIGxSMALL_twiddle_rader17_qinv_full.v, BIGxSMALL_const_buff.v);
    // The forward output may exceed the inverse's input range: reduce it first.
    for (auto &x : out) x = int16_t(x % kQ);
    // The remainders now lie within 4590 either way, the range the inverse was tried on above; raw
    // forward outputs may reach 17836.
    BIGxSMALL___asm_irader17_truncated(back.data(), out.data(), BIGxSMALL_twiddle_irader17_full.v,
                                       BIGxSMALL_twiddle_irader17_qinv_full.v, BIGxSMALL_const_buff.v);
    for (int r = 0; r < 16; ++r)
      for (int l = 0; l < 16; ++l)
        ASSERT_EQ(residue(at(back, 96, r, l)), residue(kFactor * at(small, 96, r, l))) << r << " " << l;
    // With u(e) = 17^-1 (omega^-e - 1), the plain inverse: the rows come back as they were.
    const auto slots = sntrup::bigxsmall::tables::slot_values(sntrup::bigxsmall::tables::irader_sequence(1));
    const auto plain = sntrup::bigxsmall::tables::spread_slots(slots, false),
               plain_c = sntrup::bigxsmall::tables::spread_slots(slots, true);
    // Same kernel and same input as before, with only the tables exchanged: the factor 1751
    // belongs to the table and not to the kernel.
    BIGxSMALL___asm_irader17_truncated(back.data(), out.data(), plain.v, plain_c.v, BIGxSMALL_const_buff.v);
    for (int r = 0; r < 16; ++r)
      for (int l = 0; l < 16; ++l) ASSERT_EQ(residue(at(back, 96, r, l)), residue(at(small, 96, r, l))) << r;
  }
}

// The slot form of an arbitrary sequence, for the precompute kernel.
struct SlotTable {
  sntrup::bigxsmall::Int16Table<256> w, wc;
};
// Both tables are spread from the same slots, so entry and companion agree, as the kernel
// requires.
SlotTable slot_table(const std::array<int32_t, 16> &w) {
  const auto slots = sntrup::bigxsmall::tables::slot_values(w);
  return {sntrup::bigxsmall::tables::spread_slots(slots, false), sntrup::bigxsmall::tables::spread_slots(slots, true)};
}

TEST(CyclicPrecompute, ConvolvesWithTheTableSequence) {
  std::array<int32_t, 16> one{};
  // The sequence 1, 0, ..., 0 is the neutral element of cyclic convolution. Getting the input back
  // shows that no Montgomery or transform factor is left over.
  one[0] = 1;
  const SlotTable identity = slot_table(one);
  Rows in = random_rows(256, 4590), out(256);
  BIGxSMALL___asm_cyclic_FFT16_precompute(out.data(), in.data(), identity.w.v, identity.wc.v, BIGxSMALL_const_buff.v);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(residue(out[i]), residue(in[i])) << i;

  for (int trial = 0; trial < 4; ++trial) {
    std::array<int32_t, 16> w;
    for (auto &x : w) x = int32_t(rng()() % kQ);
    const SlotTable t = slot_table(w);
    in = trial % 2 ? extreme_rows(256, 4590) : random_rows(256, 4590);
    BIGxSMALL___asm_cyclic_FFT16_precompute(out.data(), in.data(), t.w.v, t.wc.v, BIGxSMALL_const_buff.v);
    for (int j = 0; j < 16; ++j)
      for (int l = 0; l < 16; ++l) {
        long long sum = 0;
        // The + 16 keeps the index from going negative: j = 2, i = 5 picks w[13].
        for (int i = 0; i < 16; ++i) sum += in[16 * i + l] * (long long)w[(j - i + 16) % 16];
        ASSERT_EQ(residue(out[16 * j + l]), residue(sum)) << j << " " << l;
      }
  }
}

// ----- Products of length 16 -----

// Lane l of src times lane l of g modulo x^16 - sign, times factor.
long long product_coefficient(const Rows &a, const Rows &b, int j, int l, int sign) {
  // Gives the bare sum; the caller brings in factor and 2^-16. A pair wraps when i + k reaches 16:
  // i = 9, k = 10 adds to coefficient 3, with the sign of x^16. At most 16 * 4590^2 = 337089600 is
  // reached, far inside the type.
  long long sum = 0;
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 16; ++k)
      if ((i + k) % 16 == j) sum += (i + k >= 16 ? sign : 1) * a[16 * i + l] * (long long)b[16 * k + l];
  return sum;
}

struct ProductKernel {
  const char *name;
  void (*fn)(int16_t *, const int16_t *, const int16_t *, const int16_t *);
  int sign;    // x^16 = sign
  int factor;  // times factor * 2^-16
  int bound;   // |out| <= bound
};
// The factors 4 and 2 are those the post-twist table divides by, so a kernel whose scale changes
// needs that table changed with it.
const ProductKernel kProducts[] = {
    {"cyclic", BIGxSMALL___asm_cyclic_FFT16, 1, 4, 5762},
    {"negacyclic", BIGxSMALL___asm_negacyclic_FFT16, -1, 2, 8260},
};

TEST(Fft16Products, AgainstSchoolbookAtTheBounds) {
  for (const auto &k : kProducts) {
    SCOPED_TRACE(k.name);
    for (int trial = 0; trial < 8; ++trial) {
      Rows a = trial % 2 ? extreme_rows(256, 4590) : random_rows(256, 4590);
      Rows b = trial % 4 >= 2 ? extreme_rows(256, 4590) : random_rows(256, 4590);
      // Within a lane all 32 inputs share one sign, so each a * b is +4590^2 and nothing cancels
      // in the cyclic product: every coefficient reaches the full 16 * 4590^2.
      if (trial == 7)
        for (int i = 0; i < 256; ++i) a[i] = b[i] = int16_t(i % 16 % 3 ? 4590 : -4590);  // same signs per lane
      Rows out(256), in_place = a;
      k.fn(out.data(), a.data(), b.data(), BIGxSMALL_const_buff.v);
      // The output may overlay the first operand, which the larger product relies on; overlaying
      // the second is not tried here.
      k.fn(in_place.data(), in_place.data(), b.data(), BIGxSMALL_const_buff.v);
      EXPECT_EQ(in_place, out);
      for (int j = 0; j < 16; ++j)
        for (int l = 0; l < 16; ++l) {
          ASSERT_EQ(residue(out[16 * j + l]),
                    residue(residue(product_coefficient(a, b, j, l, k.sign)) * k.factor * kMontInverse))
              << "coefficient " << j << " lane " << l;
          ASSERT_LE(std::abs(out[16 * j + l]), k.bound);
        }
    }
  }
}

TEST(Fft16Products, Samples) {
  // src = 1: 4 * 2^-16 g = 4 * 3496 g in every lane.
  EXPECT_EQ(kMontInverse, 3496);
  Rows one(256, 0), g = random_rows(256, 2295), out(256);
  for (int l = 0; l < 16; ++l) one[l] = 1;
  // Row 0 set to 1 in each lane is the constant polynomial 1. The scale 4 * 3496 = 13984 is 211
  // modulo 4591, so each output is 211 times g.
  BIGxSMALL___asm_cyclic_FFT16(out.data(), one.data(), g.data(), BIGxSMALL_const_buff.v);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(residue(out[i]), residue(4LL * 3496 * g[i])) << i;
  // x * x^15 = x^16 = -1 modulo x^16 + 1.
  Rows x(256, 0), x15(256, 0);
  for (int l = 0; l < 16; ++l) x[16 + l] = x15[16 * 15 + l] = 1;
  // Only coefficient 0 is nonzero: -2 * 3496 = -6992, which is 2190 modulo 4591.
  BIGxSMALL___asm_negacyclic_FFT16(out.data(), x.data(), x15.data(), BIGxSMALL_const_buff.v);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(residue(out[i]), i < 16 ? residue(-2LL * 3496) : 0) << i;
}

// ----- The six-point split -----

TEST(Split3x2, ResiduesModuloTheSixFactors) {
  // theta = 4281 has order 6: its cube is -1 and its square is 4280, not 1. Its powers theta^0 to
  // theta^5 are the values x^16 takes in blocks 0 to 5, in that order.
  const long long theta = residue(-kOmega3);
  for (int trial = 0; trial < 4; ++trial) {
    Rows in = trial % 2 ? extreme_rows(1536, 4590) : random_rows(1536, 4590);
    Rows split = in, twisted = in;
    BIGxSMALL___asm_3x2(split.data(), BIGxSMALL_OMEGA3_buff.v, BIGxSMALL_const_buff.v);
    BIGxSMALL___asm_3x2_pre(twisted.data(), BIGxSMALL_OMEGA3_buff.v, BIGxSMALL_const_buff.v,
                            BIGxSMALL_twist96_table.v);
    for (int r = 0; r < 16; ++r)
      for (int b = 0; b < 6; ++b)
        for (int j = 0; j < 16; ++j) {
          long long plain = 0, twist = 0;
          for (int m = 0; m < 6; ++m) {
            const int i = 96 * r + 16 * m + j;
            plain += in[i] * power(theta, b * m);
            // The twist is applied before the split, at the position the element comes from (block
            // m), not at the one it ends in.
            twist += in[i] * value_of(BIGxSMALL_twist96_table.v[i]) % kQ * power(theta, b * m);
          }
          const int i = 96 * r + 16 * b + j;
          ASSERT_EQ(residue(split[i]), residue(plain)) << r << " " << b << " " << j;
          ASSERT_EQ(residue(twisted[i]), residue(twist)) << r << " " << b << " " << j;
        }
  }
}

TEST(Split3x2, PreThenPostReturnsTheRowsForAnyInt16) {
  sntrup::bigxsmall::Int16Table<1536> ones, sixth;
  for (int i = 0; i < 1536; ++i) {
    // 1262 is 1 in Montgomery form, so the pre-step here splits without twisting. The post-step
    // gets 1/6, stored as -1320, because split and inverse split together multiply by 6.
    ones.v[i] = 1262;
    sixth.v[i] = int16_t(mont_form(inverse(6)));
  }
  ASSERT_EQ(mont_form(1), 1262);
  // -32768 has a case of its own: it has no positive counterpart in 16 bits, and the two generated
  // inputs stop at 32767.
  for (Rows in : {random_rows(1536, 32767), extreme_rows(1536, 32767), Rows(1536, -32768)}) {
    Rows buf = in;
    BIGxSMALL___asm_3x2_pre(buf.data(), BIGxSMALL_OMEGA3_buff.v, BIGxSMALL_const_buff.v, ones.v);
    // The split leaves values up to 6 * 3445 for the inverse, which needs them below 4591: reduce.
    for (auto &x : buf) x = int16_t(x % kQ);
    BIGxSMALL___asm_3x2_post(buf.data(), BIGxSMALL_OMEGA3INV_buff.v, BIGxSMALL_const_buff.v, sixth.v);
    for (int i = 0; i < 1536; ++i) ASSERT_EQ(residue(buf[i]), residue(in[i])) << i;
  }
}

TEST(TwistTranspose, PlacesAndTwistsEveryElement) {
  Rows rows = random_rows(1536, 32767), tile(256), back(1536, 0);
  // Entry 528 + 32 i lies in block 33 + 2 i, which is odd for every i, so this tile holds
  // negacyclic blocks only. Stepping by 32 keeps that parity since 96 is a multiple of 32.
  const int16_t *tw = BIGxSMALL_twist_full_post.v + 512 + 16;
  BIGxSMALL_twist_transpose_pre(tile.data(), rows.data() + 512 + 16, tw);
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      ASSERT_EQ(residue(tile[16 * j + i]), residue(rows[512 + 16 + 32 * i + j] * value_of(tw[32 * i + j]))) << i;
  // The table is indexed by the place in the rows in both directions, not by the place in the
  // tile. Both calls multiply by tw here, so back is not the original rows but those rows times tw
  // twice.
  BIGxSMALL_twist_transpose_post(back.data() + 512 + 16, tile.data(), tw);
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      ASSERT_EQ(residue(back[512 + 16 + 32 * i + j]), residue(tile[16 * j + i] * value_of(tw[32 * i + j]))) << i;
  // Nothing between the blocks is written.
  for (int i = 0; i < 1536; ++i)
    if (i < 528 || i >= 528 + 512 || (i - 528) % 32 >= 16) {
      ASSERT_EQ(back[i], 0) << i;
    }
}

// The product keeps each tile in its row buffer, row j at 32 j beside the
// other tile of its pair: the rows32 kernels, run in place there, give the
// contiguous kernels' results and leave the neighbouring tile alone.
Rows tile_of(const Rows &pair, int at) {
  Rows t(256);
  // `at` is 0 or 16, the left or right tile of a 512-entry pair; any other value would mix the two
  // or run past the end.
  for (int j = 0; j < 16; ++j) std::copy_n(pair.begin() + at + 32 * j, 16, t.begin() + 16 * j);
  return t;
}

TEST(Rows32Kernels, InPlaceTilesMatchTheContiguousKernels) {
  const struct {
    const char *name;
    void (*rows32)(int16_t *, const int16_t *, const int16_t *, const int16_t *);
    void (*contiguous)(int16_t *, const int16_t *, const int16_t *, const int16_t *);
  } kProducts32[] = {
      {"cyclic", BIGxSMALL_cyclic_FFT16_rows32, BIGxSMALL___asm_cyclic_FFT16},
      {"negacyclic", BIGxSMALL_negacyclic_FFT16_rows32, BIGxSMALL___asm_negacyclic_FFT16},
  };
  for (const auto &k : kProducts32)
    for (int at : {0, 16}) {
      SCOPED_TRACE(std::string(k.name) + " tile at " + std::to_string(at));
      const Rows f = random_rows(512, 4590), g = random_rows(512, 4590);
      Rows buf = f, expected(256);
      // The temporary tiles live until the end of this full expression, so their pointers stay
      // valid through the call.
      k.contiguous(expected.data(), tile_of(f, at).data(), tile_of(g, at).data(), BIGxSMALL_const_buff.v);
      k.rows32(buf.data() + at, buf.data() + at, g.data() + at, BIGxSMALL_const_buff.v);
      EXPECT_EQ(tile_of(buf, at), expected);
      // 16 - at is the other tile: a store of a whole 32-entry row would show up here.
      EXPECT_EQ(tile_of(buf, 16 - at), tile_of(f, 16 - at));
    }

  const int16_t *tw = BIGxSMALL_twist_full_pre.v + 512;
  for (int at : {0, 16}) {
    SCOPED_TRACE("transpositions, tile at " + std::to_string(at));
    const Rows rows = random_rows(512, 32767);
    Rows pre(256), buf = rows;
    BIGxSMALL_twist_transpose_pre(pre.data(), rows.data() + at, tw + at);
    BIGxSMALL_twist_transpose_pre_rows32(buf.data() + at, buf.data() + at, tw + at);
    EXPECT_EQ(tile_of(buf, at), pre);
    EXPECT_EQ(tile_of(buf, 16 - at), tile_of(rows, 16 - at));
    Rows post(512, 0);
    BIGxSMALL_twist_transpose_post(post.data() + at, pre.data(), tw + at);
    // buf still holds the transposed tile from the first in-place call, equal to pre, so both
    // post-steps start from the same input.
    BIGxSMALL_twist_transpose_post_rows32(buf.data() + at, buf.data() + at, tw + at);
    EXPECT_EQ(tile_of(buf, at), tile_of(post, at));
    EXPECT_EQ(tile_of(buf, 16 - at), tile_of(rows, 16 - at));
  }
}

// The address of a function as the linker placed it: read back through a
// volatile, since a compiler may fold the comparison of two distinct
// declarations to false without looking at where they point.
template <class F>
uintptr_t address(F *f) {
  volatile uintptr_t a = reinterpret_cast<uintptr_t>(f);
  return a;
}

TEST(Kernels, FourUnderscoreNamesAreTheSameCode) {
  // Equal addresses mean one body under two names. The tests here call the three-underscore names,
  // and their results therefore hold for the others as well.
  EXPECT_EQ(address(&BIGxSMALL___asm_rader17_truncated), address(&BIGxSMALL____asm_rader17_truncated));
  EXPECT_EQ(address(&BIGxSMALL___asm_irader17_truncated), address(&BIGxSMALL____asm_irader17_truncated));
  EXPECT_EQ(address(&BIGxSMALL___asm_cyclic_FFT16_precompute), address(&BIGxSMALL____asm_cyclic_FFT16_precompute));
  EXPECT_EQ(address(&BIGxSMALL___asm_cyclic_FFT16), address(&BIGxSMALL____asm_cyclic_FFT16));
  EXPECT_EQ(address(&BIGxSMALL___asm_negacyclic_FFT16), address(&BIGxSMALL____asm_negacyclic_FFT16));
  EXPECT_EQ(address(&BIGxSMALL___asm_3x2_pre), address(&BIGxSMALL____asm_3x2_pre));
  EXPECT_EQ(address(&BIGxSMALL___asm_3x2_post), address(&BIGxSMALL____asm_3x2_post));
  EXPECT_EQ(address(&BIGxSMALL___asm_3x2), address(&BIGxSMALL____asm_3x2));
}

// ----- The product -----

// The full product of two 761-coefficient operands modulo q.
std::vector<long long> full_product(const Rows &f, const Rows &g) {
  // The highest index written is 760 + 760 = 1520, or 15 * 96 + 80, so the product fits in sixteen
  // rows of 96 and nothing wraps round.
  std::vector<long long> h(1536, 0);
  for (int i = 0; i < 761; ++i)
    for (int j = 0; j < 761; ++j) h[size_t(i + j)] += f[size_t(i)] * g[size_t(j)];
  return h;
}

Rows operand(int bound, bool extreme) {
  Rows x = extreme ? extreme_rows(1536, bound) : random_rows(1536, bound);
  // The padding is part of the input: the product reads arrays of 1536 entries, and nonzero
  // entries past 760 could push the result beyond the last row.
  for (int i = 761; i < 1536; ++i) x[size_t(i)] = 0;
  return x;
}

TEST(Mulcore, IsTheFullProductTimes1751) {
  for (int trial = 0; trial < 4; ++trial) {
    Rows f = operand(2295, trial % 2), g = operand(1, trial >= 2), h(1536);
    // With all signs equal the sums grow as far as they can: coefficient 760 is 761 * 2295 =
    // 1746495, which is 1915 modulo 4591, and after the factor 1751 the output must be 1735.
    if (trial == 3)
      for (int i = 0; i < 761; ++i) f[size_t(i)] = 2295, g[size_t(i)] = 1;
    const auto expected = full_product(f, g);
    BIGxSMALL_mulcore(h.data(), f.data(), g.data());
    for (int i = 0; i < 1536; ++i) {
      ASSERT_EQ(residue(h[size_t(i)]), residue(residue(expected[size_t(i)]) * kFactor)) << i;
      ASSERT_LT(std::abs(h[size_t(i)]), 2 * kQ) << i;
    }
    Rows same = f;
    BIGxSMALL_mulcore(same.data(), same.data(), g.data());
    EXPECT_EQ(same, h);
    // The form that works in its operands' buffers, in place and not.
    alignas(32) int16_t fa[1536], ga[1536], ha[1536];
    std::copy(f.begin(), f.end(), fa);
    std::copy(g.begin(), g.end(), ga);
    BIGxSMALL_mulcore_consuming(ha, fa, ga);
    EXPECT_EQ(Rows(ha, ha + 1536), h);
    // Both operands are filled again because the call before used them as working space. This time
    // the output also overlays the first one.
    std::copy(f.begin(), f.end(), fa);
    std::copy(g.begin(), g.end(), ga);
    BIGxSMALL_mulcore_consuming(fa, fa, ga);
    EXPECT_EQ(Rows(fa, fa + 1536), h);
  }
}

TEST(Polymul, IsTheProductInRq) {
  Rows f = operand(2295, false), g = operand(1, false), h(1536);
  // The expected value carries no 1751: unlike the core product, this function has to deliver the
  // product without that scale.
  const auto full = full_product(f, g);
  BIGxSMALL_polymul(h.data(), f.data(), g.data());
  // x^761 = x + 1; the product has degree at most 1520.
  std::vector<long long> r(761, 0);
  for (int i = 0; i <= 1520; ++i) {
    if (i < 761) {
      r[size_t(i)] += full[size_t(i)];
    } else {
      // x^i = x^(i-761) * (x + 1), so each high coefficient goes to two places. The top one, 1520,
      // lands on 759 and 760, so a single pass is enough.
      r[size_t(i - 761)] += full[size_t(i)];
      r[size_t(i - 760)] += full[size_t(i)];
    }
  }
  for (int i = 0; i < 761; ++i) {
    ASSERT_EQ(residue(h[size_t(i)]), residue(r[size_t(i)])) << i;
    // Tighter than the core product's 2 q, and still a signed range: a result may be negative.
    ASSERT_LT(std::abs(h[size_t(i)]), kQ) << i;
  }
}

}  // namespace
