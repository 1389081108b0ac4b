// Constant tables of the 512-point transforms modulo 7681 and 10753,
// computed at compile time from q and a root of unity w of order 512.
//
// M(E) = w^E * 2^16 mod q, centred, is a twiddle in Montgomery form: the
// Montgomery product a*M(E)*2^-16 is a*w^E.  C(z) = z*q^-1 mod 2^16 is the
// companion that makes that product three lane multiplications.
#ifndef SNTRUP_MULTSNTRUP761_AVX800_NTT_TABLES_H
#define SNTRUP_MULTSNTRUP761_AVX800_NTT_TABLES_H

#include <cstdint>

#include "../../../common/modular.h"
#include "../../../common/twiddles.h"

namespace sntrup::ntt {

constexpr int kN = 512;

// Layout of qdata (int16 offsets).
constexpr int kPass3Rows = 0;     // 8 rows of 16
constexpr int kPass2Rows = 128;   // 8 rows of 16
constexpr int kTwists = 256;      // 8 runs of 64: M(c*j), c in kTwistRunExponent
constexpr int kQ = 768;           // q x16
constexpr int kCompanions = 784;  // C(entry i), i = 0..767
constexpr int kCW128 = 1552, kCWm128 = 1568, kCW64 = 1584, kCWm64 = 1600;
constexpr int kV = 1616;          // Barrett factor x16
constexpr int kW128 = 1632, kWm128 = 1648, kW64 = 1664, kWm64 = 1680;
constexpr int kQdataSize = 1696;
static_assert(kCompanions == kQ + 16 && kCW128 == kCompanions + 768 && kQdataSize == kWm64 + 16);

// Exponent c of the twist run r (entries 256 + 64r ...).
constexpr int kTwistRunExponent[8] = {4, -4, 2, -2, 1, 5, -5, -1};
// Pass-3 rows: the pattern a,a,a,a,b,b,b,b twice, a = M(A_r), b = M(B_r).
constexpr int kPass3A[8] = {0, 128, 0, -128, 0, 64, 0, -64};
constexpr int kPass3B[8] = {64, 192, -64, -192, 32, 96, -32, -96};
// Pass-2 rows: M(E_r(i)), i = 0..7, twice, E_r(i) = base_r + step_r*i.
constexpr int kPass2Base[8] = {0, 128, 0, -128, 0, 64, 0, -64};
constexpr int kPass2Step[8] = {16, 16, -16, -16, 8, 8, -8, -8};

using sntrup::LaneConstant;

// The rest of what the kernels below need, in the same form: the pass-2
// twists per residue vector and their inverses, the per-lane roots of the
// last two layers of pass 3, and the three roots of the 8-point transforms.
struct alignas(32) Tables {
  alignas(32) int16_t qdata[kQdataSize];
  LaneConstant twist2[8], untwist2[8];
  LaneConstant rho2, rho3p, rho3m, irho2, irho3p, irho3m;
  LaneConstant zeta1, zeta2, zeta3, izeta1, izeta2, izeta3;
};

// M(E) for root w modulo q.
constexpr int16_t twiddle(int e, int32_t q, int32_t w) { return sntrup::twiddle(e, q, w, kN); }

constexpr LaneConstant lane_constant(const int (&e)[16], int32_t q, int32_t w) {
  int64_t ex[16] = {};
  for (int l = 0; l < 16; ++l) ex[l] = e[l];
  return sntrup::twiddle_lanes(ex, q, w, kN);
}

constexpr LaneConstant uniform(int e, int32_t q, int32_t w) {
  int ex[16] = {};
  for (int l = 0; l < 16; ++l) ex[l] = e;
  return lane_constant(ex, q, w);
}

// Lanes 0-3 and 8-11 get w^a, lanes 4-7 and 12-15 w^b.
constexpr LaneConstant halves_of_four(int a, int b, int32_t q, int32_t w) {
  int ex[16] = {};
  for (int l = 0; l < 16; ++l) ex[l] = (l & 4) ? b : a;
  return lane_constant(ex, q, w);
}

// Residue vector v after pass 2 holds the residue modulo y^8 - w^(64 a) with
// a = kResidue[v]; its coefficient j0 (lane j0 and 8 + j0) is multiplied by
// w^(8 j0 a'), a' = kTwist2[v] = a modulo 8, which turns it into a
// polynomial modulo y^8 - 1.  The choice of a' (centred for v = 3) and the
// order of the residues give the evaluation order at the boundary.
constexpr int kResidue[8] = {0, 1, 2, 7, 4, 5, 6, 3};
constexpr int kTwist2[8] = {0, 1, 2, -1, 4, 5, 6, 3};

constexpr Tables make_tables(int32_t q, int32_t w) {
  Tables t{};
  int16_t *d = t.qdata;
  for (int r = 0; r < 8; ++r)
    for (int l = 0; l < 16; ++l) d[kPass3Rows + 16 * r + l] = twiddle((l & 4) ? kPass3B[r] : kPass3A[r], q, w);
  for (int r = 0; r < 8; ++r)
    for (int l = 0; l < 16; ++l) d[kPass2Rows + 16 * r + l] = twiddle(kPass2Base[r] + kPass2Step[r] * (l & 7), q, w);
  for (int r = 0; r < 8; ++r)
    for (int j = 0; j < 64; ++j) d[kTwists + 64 * r + j] = twiddle(kTwistRunExponent[r] * j, q, w);
  for (int i = 0; i < 768; ++i) d[kCompanions + i] = modular::companion(d[i], q);
  const int spread[][2] = {{kQ, int16_t(q)},
                            {kCW128, modular::companion(twiddle(128, q, w), q)},
                            {kCWm128, modular::companion(twiddle(-128, q, w), q)},
                            {kCW64, modular::companion(twiddle(64, q, w), q)},
                            {kCWm64, modular::companion(twiddle(-64, q, w), q)},
                            {kV, modular::barrett_factor(q)},
                            {kW128, twiddle(128, q, w)},
                            {kWm128, twiddle(-128, q, w)},
                            {kW64, twiddle(64, q, w)},
                            {kWm64, twiddle(-64, q, w)}};
  for (const auto &s : spread)
    for (int l = 0; l < 16; ++l) d[s[0] + l] = int16_t(s[1]);

  for (int v = 0; v < 8; ++v) {
    int ex[16] = {}, inv[16] = {};
    for (int l = 0; l < 16; ++l) {
      ex[l] = 8 * (l & 7) * kTwist2[v];
      inv[l] = -ex[l];
    }
    t.twist2[v] = lane_constant(ex, q, w);
    t.untwist2[v] = lane_constant(inv, q, w);
  }
  // zeta = w^64 has order 8.  In pass 3 the lanes with bit 2 set (residue
  // vectors 4..7 of pass 2) split the negacyclic half the other way round.
  t.rho2 = halves_of_four(128, 384, q, w);
  t.rho3p = halves_of_four(64, 448, q, w);
  t.rho3m = halves_of_four(192, 64, q, w);
  t.irho2 = halves_of_four(-128, -384, q, w);
  t.irho3p = halves_of_four(-64, -448, q, w);
  t.irho3m = halves_of_four(-192, -64, q, w);
  t.zeta1 = uniform(64, q, w);
  t.zeta2 = uniform(128, q, w);
  t.zeta3 = uniform(192, q, w);
  t.izeta1 = uniform(-64, q, w);
  t.izeta2 = uniform(-128, q, w);
  t.izeta3 = uniform(-192, q, w);
  return t;
}

constexpr int32_t kQ7681 = 7681, kW7681 = 3765;
constexpr int32_t kQ10753 = 10753, kW10753 = 2215;
static_assert(modular::order(kW7681, kQ7681) == kN && modular::order(kW10753, kQ10753) == kN);

// Internal to each unit that reads them (no exported C++ names).
constexpr Tables kTables7681 = make_tables(kQ7681, kW7681);
constexpr Tables kTables10753 = make_tables(kQ10753, kW10753);

// Sample values: qdata_7681 begins M(0) = 4088 - 7681 four times, then M(64);
// its companions begin -9; qdata_10753 begins 1018, its companions -6.
static_assert(kTables7681.qdata[0] == 4088 - 7681 && kTables7681.qdata[3] == -3593 && kTables7681.qdata[4] == -3625);
static_assert(kTables7681.qdata[kCompanions] == -9 && kTables7681.qdata[kCompanions + 4] == -16425);
static_assert(kTables10753.qdata[0] == 1018 && kTables10753.qdata[4] == 3688);
static_assert(kTables10753.qdata[kCompanions] == -6 && kTables10753.qdata[kCompanions + 4] == -408);
static_assert(modular::montgomery(1, kQ7681) == 4088 - 7681 && modular::reduce(65536, kQ10753) == 1018);

}  // namespace sntrup::ntt

#endif
