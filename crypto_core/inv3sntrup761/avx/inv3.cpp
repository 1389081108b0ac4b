// crypto_core_inv3sntrup761: the reciprocal of a Small761 in
// R3 = Z/3[x]/(x^761 - x - 1), and whether it exists.
//
// out[0..760]: the reciprocal as 0, 1 or 0xFF; out[761]: 0 when in is
// invertible, 0xFF otherwise (out[0..760] is then not a reciprocal).  Only
// the two low bits of each input byte count.  Works in place: in is copied
// before anything is written.
//
// Method: 1521 = 2*761 - 1 division steps on reversed polynomials.  Start
// with f = 1 - x^760 - x^761 (the reversal of x^761 - x - 1), g = the
// reversal of in (g[k] = in[760 - k]), v = 0, r = 1, delta = 1; each step
//   v <- x*v;
//   if delta > 0 and g[0] != 0: exchange f, g and v, r, delta <- -delta;
//   delta <- delta + 1;
//   m = g[0]*f[0]; g <- (g - m*f)/x; r <- r - m*v.
// Afterwards delta = 0 exactly when in is invertible, and then f[0] times
// the reversal of v (out[i] = f[0]*v[760 - i]) is its reciprocal.
//
// Constant time: the step count is fixed, the exchange and the sign of m
// are all-ones/all-zero masks, delta is updated arithmetically, and every
// address is fixed.
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "common/crypto_namespace.h"
#include "crypto_core.h"
#include "crypto_core/inv3sntrup761/avx/bit_planes.h"

namespace {

#define INV3_INLINE [[gnu::always_inline]] inline

constexpr int kP = 761;
constexpr int kSteps = 2 * kP - 1;
constexpr int kBlock = inv3::kBlock;
constexpr int kBlocks = 3;                   // f and g have 762 coefficients
constexpr int kBytes = kBlocks * kBlock;     // 768: the byte buffers, padded to whole vectors
constexpr int kPad = kBytes - kP;            // bytes of the buffers outside the 761 coefficients
static_assert(kSteps == 1521 && kBlocks * kBlock >= kP + 1 && kPad == 7);

// Active widths, in blocks, as the steps go on.
//  - v and r have degree < n after n steps (v gains one degree a step, r
//    takes v's or keeps its own), so steps 1..256 need one block, 257..512
//    two, later steps three.  Coefficients pushed beyond the third block
//    never come back down, and the result reads only 0..760.
//  - Coefficient j of g reaches position 0 after j divisions by x (f only
//    ever takes g's values), and the last step reads g[0] after 1520 of the
//    1521 divisions.  After n steps, coefficients at j >= 1521 - n can no
//    longer reach a position that is read, so dropping them changes nothing:
//    after 1009 steps f, g need two blocks, after 1265 one.
constexpr int kVrTwoBlocks = kBlock;
constexpr int kVrThreeBlocks = 2 * kBlock;
constexpr int kFgTwoBlocks = kSteps - 2 * kBlock;
constexpr int kFgOneBlock = kSteps - kBlock;
static_assert(kFgTwoBlocks == 1009 && kFgOneBlock == 1265 && kVrThreeBlocks < kFgTwoBlocks);

// A polynomial in bit planes (bit_planes.h), block b of each plane in [b].
struct Poly {
  __m256i nz[kBlocks], sign[kBlocks];  // sign: -1 where nz is set; free where it is clear
};

// The lane words of a plane whose bits are set at the given coefficients.
struct PlaneWords {
  uint64_t w[kBlocks][inv3::kLanes];
};
consteval PlaneWords plane_with(std::initializer_list<int> coefficients) {
  PlaneWords p{};
  for (int k : coefficients) p.w[k / kBlock][k % kBlock % inv3::kLanes] |= uint64_t{1} << (k % kBlock / inv3::kLanes);
  return p;
}
// f = 1 - x^760 - x^761; r = 1.
constexpr PlaneWords kFNonzero = plane_with({0, kP - 1, kP});
constexpr PlaneWords kFNegative = plane_with({kP - 1, kP});
constexpr PlaneWords kOne = plane_with({0});
// 760 = 2*256 + 248: lane 0, bit 62 of block 2; 761: lane 1, bit 62.
static_assert(kFNonzero.w[2][0] == uint64_t{1} << 62 && kFNonzero.w[2][1] == uint64_t{1} << 62 &&
              kFNonzero.w[0][0] == 1);

INV3_INLINE void load_plane(__m256i *plane, const PlaneWords &p) {
  for (int b = 0; b < kBlocks; ++b) plane[b] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p.w[b]));
}

INV3_INLINE __m256i and_(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
INV3_INLINE __m256i or_(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
INV3_INLINE __m256i xor_(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
INV3_INLINE __m256i andnot(__m256i a, __m256i b) { return _mm256_andnot_si256(a, b); }  // ~a & b
// b where mask is all ones, a where it is zero.  Written as the instruction
// itself: the compiler, not knowing that the mask is all ones or all zero
// per byte, recomputes the byte signs of every mask before its blends.
INV3_INLINE __m256i select(__m256i a, __m256i b, __m256i mask) {
  __m256i r;
  asm("vpblendvb %3, %2, %1, %0" : "=x"(r) : "x"(a), "x"(b), "x"(mask));
  return r;
}

// Coefficient `lane` (0 or 1) of a block is bit 0 of that lane.  Its nz
// and sign bits as all-ones/all-zero masks in every lane: the lane of both
// planes side by side in the low half (one unpack), each bit spread over
// its lane, then each broadcast.  One unpack and one spread serve both
// planes, and the broadcasts read the low half only.
template <int lane>
INV3_INLINE void coefficient_masks(__m256i nz, __m256i sign, __m256i &nz_mask, __m256i &sign_mask) {
  static_assert(lane == 0 || lane == 1);
  const __m256i pair = lane == 0 ? _mm256_unpacklo_epi64(nz, sign) : _mm256_unpackhi_epi64(nz, sign);
  const __m128i spread =
      _mm256_castsi256_si128(_mm256_cmpgt_epi64(_mm256_setzero_si256(), _mm256_slli_epi64(pair, 63)));
  nz_mask = _mm256_broadcastq_epi64(spread);
  sign_mask = _mm256_broadcastq_epi64(_mm_unpackhi_epi64(spread, spread));
}

// plane <- x * plane over `width` blocks.  The lanes rotate up one place;
// lane 0 then holds old lane 3, whose coefficients move up one bit, its top
// bit going to bit 0 of the next block's lane 0.  Variable shifts touch
// that lane only (a count of 64 clears a lane, 0 keeps it).
template <int width>
INV3_INLINE void times_x(__m256i *plane) {
  const __m256i up = _mm256_setr_epi64x(1, 0, 0, 0);
  const __m256i carry = _mm256_setr_epi64x(63, 64, 64, 64);
  __m256i rotated[width];
  for (int b = 0; b < width; ++b) rotated[b] = _mm256_permute4x64_epi64(plane[b], 0x93);  // lanes 3,0,1,2
  for (int b = 0; b < width; ++b) {
    plane[b] = _mm256_sllv_epi64(rotated[b], up);
    if (b > 0) plane[b] = or_(plane[b], _mm256_srlv_epi64(rotated[b - 1], carry));
  }
}

// plane <- plane / x over `width` blocks (bit 0 of block 0, lane 0 is
// zero).  The reverse: lanes rotate down, lane 3 (old lane 0) moves down one
// bit and takes bit 0 of the next block's lane 0 as its top bit; the top
// block takes zero.
template <int width>
INV3_INLINE void divide_by_x(__m256i *plane) {
  const __m256i down = _mm256_setr_epi64x(0, 0, 0, 1);
  const __m256i carry = _mm256_setr_epi64x(64, 64, 64, 63);
  __m256i rotated[width];
  for (int b = 0; b < width; ++b) rotated[b] = _mm256_permute4x64_epi64(plane[b], 0x39);  // lanes 1,2,3,0
  for (int b = 0; b < width; ++b) {
    plane[b] = _mm256_srlv_epi64(rotated[b], down);
    if (b + 1 < width) plane[b] = or_(plane[b], _mm256_sllv_epi64(rotated[b + 1], carry));
  }
}

// a - m*b coefficient-wise modulo 3, on planes whose sign is free where
// nz is clear, for m given by the masks m_nz (m != 0) and m_neg (m == -1;
// meaningful where m_nz is set).  With c = -m*b (c.nz = b.nz & m_nz, its
// sign that of b flipped where m = 1) the result is a + c:
//   c = 0:          a;
//   a = 0, c != 0:  c, whose sign is a.sign ^ flip for flip = a.sign ^ c.sign;
//   a, c != 0:      -a (a.sign ^ flip for flip = 1) when the signs agree,
//                   else 0.
// flip = a.sign ^ c.sign ^ a.nz is both of those, so where c != 0 the sign
// is a.sign ^ flip, and where also a != 0 the result is nonzero exactly
// when flip is set:
//   flip' = c.nz & (a.sign ^ c.sign ^ a.nz)   [c.sign = ~(b.sign ^ m_neg)]
//   sign  = a.sign ^ flip'
//   nz    = c.nz ^ (a.nz & ~flip')
// (checked on all nine pairs of values with both signs of every zero).
// Eight operations; with a strict sign (clear where nz is) it takes nine.
INV3_INLINE void subtract_multiple(__m256i a_nz, __m256i a_sign, __m256i b_nz, __m256i b_sign, __m256i m_nz,
                                   __m256i m_neg, __m256i &d_nz, __m256i &d_sign) {
  const __m256i c_nz = and_(b_nz, m_nz);
  // The complement in c.sign goes into the andnot; m_neg enters last, so
  // that only three operations wait for the step's decision.
  const __m256i flip = andnot(xor_(xor_(xor_(a_sign, a_nz), b_sign), m_neg), c_nz);
  d_sign = xor_(a_sign, flip);
  d_nz = xor_(c_nz, andnot(flip, a_nz));
}

// The state of the steps.  g and r are kept up to one common factor +-1
// (and f and v, which take their values, likewise): when the step exchanges
// f and g, the new g is f - m*g = -m*(g - m*f), because m*m = 1 whenever g[0]
// != 0; the code keeps g - m*f for g in both cases, and r - m*v for r.  The
// kept values give the same g[0] != 0 and the same m*f up to that factor, so
// every decision is the same, and f[0]*v carries the factor twice: the
// result is exact.
struct State {
  Poly f, g, v, r;
  __m256i minus_delta;   // -delta in every 64-bit lane: negative exactly when delta > 0
  __m256i g0_nz, g0_sign;  // g[0] != 0; g[0] == -1 where g[0] != 0
  __m256i f0_sign;         // f[0] == -1 (f[0] is never 0: it starts at 1 and only takes a nonzero g[0])
};

// One step, with f, g on their first fg blocks and v, r on their first vr.
template <int fg, int vr>
INV3_INLINE void divstep(State &s) {
  times_x<vr>(s.v.nz);
  times_x<vr>(s.v.sign);

  const __m256i swap = and_(_mm256_cmpgt_epi64(_mm256_setzero_si256(), s.minus_delta), s.g0_nz);
  const __m256i m_nz = s.g0_nz;
  const __m256i m_neg = xor_(s.g0_sign, s.f0_sign);  // m = g[0]/f[0] is -1 where the signs differ
  // delta <- (swap ? -delta : delta) + 1, on -delta: (x ^ swap) - swap
  // negates x where swap is set, and -swap - 1 = ~swap.
  s.minus_delta = _mm256_add_epi64(xor_(s.minus_delta, swap), xor_(swap, _mm256_set1_epi64x(-1)));
  s.f0_sign = select(s.f0_sign, s.g0_sign, swap);

  for (int b = 0; b < fg; ++b) {
    __m256i h_nz, h_sign;
    subtract_multiple(s.g.nz[b], s.g.sign[b], s.f.nz[b], s.f.sign[b], m_nz, m_neg, h_nz, h_sign);
    s.f.nz[b] = select(s.f.nz[b], s.g.nz[b], swap);
    s.f.sign[b] = select(s.f.sign[b], s.g.sign[b], swap);
    s.g.nz[b] = h_nz;
    s.g.sign[b] = h_sign;
  }
  for (int b = 0; b < vr; ++b) {
    __m256i h_nz, h_sign;
    subtract_multiple(s.r.nz[b], s.r.sign[b], s.v.nz[b], s.v.sign[b], m_nz, m_neg, h_nz, h_sign);
    s.v.nz[b] = select(s.v.nz[b], s.r.nz[b], swap);
    s.v.sign[b] = select(s.v.sign[b], s.r.sign[b], swap);
    s.r.nz[b] = h_nz;
    s.r.sign[b] = h_sign;
  }

  // g - m*f has coefficient 0 zero; its coefficient 1 (lane 1) is the next
  // g[0].  Read it before the division, off the division's latency.
  coefficient_masks<1>(s.g.nz[0], s.g.sign[0], s.g0_nz, s.g0_sign);
  divide_by_x<fg>(s.g.nz);
  divide_by_x<fg>(s.g.sign);
}

template <int fg, int vr>
INV3_INLINE void divsteps(State &s, int count) {
  for (int i = 0; i < count; ++i) divstep<fg, vr>(s);
}

INV3_INLINE void run_divsteps(State &s) {
  divsteps<3, 1>(s, kVrTwoBlocks);
  divsteps<3, 2>(s, kVrThreeBlocks - kVrTwoBlocks);
  divsteps<3, 3>(s, kFgTwoBlocks - kVrThreeBlocks);
  divsteps<2, 3>(s, kFgOneBlock - kFgTwoBlocks);
  divsteps<1, 3>(s, kSteps - kFgOneBlock);
}

}  // namespace

extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *,
                                   const unsigned char *) {
  alignas(32) unsigned char bytes[kBytes];
  alignas(32) unsigned char reversed[kBytes];

  // bytes[kPad + i] = in[i] and the pad is zero, so reversed[k] = in[760 - k]
  // for k = 0..760 and reversed[761..767] = 0: g, padded to three blocks.
  std::memset(bytes, 0, kPad);
  std::memcpy(bytes + kPad, in, kP);
  inv3::reverse_bytes<kBytes>(reversed, bytes);

  State s;
  for (int b = 0; b < kBlocks; ++b) {
    const inv3::Planes g = inv3::pack_block(reversed + kBlock * b);
    s.g.nz[b] = g.nz;
    s.g.sign[b] = g.neg;
  }
  load_plane(s.f.nz, kFNonzero);
  load_plane(s.f.sign, kFNegative);
  load_plane(s.r.nz, kOne);
  for (int b = 0; b < kBlocks; ++b) s.r.sign[b] = s.v.nz[b] = s.v.sign[b] = _mm256_setzero_si256();
  s.minus_delta = _mm256_set1_epi64x(-1);
  coefficient_masks<0>(s.g.nz[0], s.g.sign[0], s.g0_nz, s.g0_sign);
  s.f0_sign = _mm256_setzero_si256();

  run_divsteps(s);

  // f[0]*v: the sign flips where f[0] = -1; the bytes need the sign only
  // where nz is set.
  for (int b = 0; b < kBlocks; ++b) {
    const __m256i neg = and_(xor_(s.v.sign[b], s.f0_sign), s.v.nz[b]);
    inv3::unpack_block({s.v.nz[b], neg}, bytes + kBlock * b);
  }
  // reversed[kPad + i] = bytes[760 - i] = f[0]*v[760 - i].
  inv3::reverse_bytes<kBytes>(reversed, bytes);
  std::memcpy(out, reversed + kPad, kP);

  // 0xFF when delta > 0, that is when -delta is negative: its sign bit, spread.
  const int64_t minus_delta = _mm_cvtsi128_si64(_mm256_castsi256_si128(s.minus_delta));
  out[kP] = uint8_t(uint64_t(minus_delta >> 63));
  return 0;
}
