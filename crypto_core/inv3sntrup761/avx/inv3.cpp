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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "common/crypto_namespace.h"
#include "crypto_core.h"
#include "crypto_core/inv3sntrup761/avx/bit_planes.h"
#include "crypto_core/inv3sntrup761/avx/step_kernels.h"

namespace {

#define INV3_INLINE [[gnu::always_inline]] inline

constexpr int kP = 761;
constexpr int kSteps = 2 * kP - 1;
constexpr int kBlock = inv3::kBlock;
constexpr int kLanes = inv3::kLanes;
constexpr int kBlocks = 3;                   // f and g have 762 coefficients
constexpr int kBytes = kBlocks * kBlock;     // 768: the byte buffers, padded to whole vectors
constexpr int kPad = kBytes - kP;            // bytes of the buffers outside the 761 coefficients
static_assert(kSteps == 1521 && kBlocks * kBlock >= kP + 1 && kPad == 7);

// The layout of a polynomial over its three vectors: coefficient k sits in
// vector k mod 3, lane (k mod 12) / 3, bit k / 12.  Multiplying by x then
// moves vectors 0 and 1 whole to the places of vectors 1 and 2, which is
// only a change of names, and only the old vector 2 moves inside itself: to
// lanes one place up, the old lane 3 one bit up (the bit leaving lane 3 at
// the top is coefficient 768, dropped).  Dividing by x is the reverse.  So
// a shift costs two operations per plane whatever the width, against four
// per vector when the blocks are contiguous.  The same layout over one or
// two vectors serves the stretches of steps where a polynomial needs only
// 256 or 512 coefficients (below).
static_assert(kBlocks * kLanes * 64 == kBytes);

struct Position {
  int vector, lane, bit;
};
constexpr Position position_of(int k) {
  return {k % kBlocks, k % (kBlocks * kLanes) / kBlocks, k / (kBlocks * kLanes)};
}
static_assert(position_of(1).vector == 1 && position_of(1).lane == 0 && position_of(1).bit == 0);
static_assert(position_of(767).vector == 2 && position_of(767).lane == 3 && position_of(767).bit == 63);
// Byte j of the 256 that pack_block reads for vector b lands in lane j mod 4
// at bit j / 4: it is coefficient 12 (j / 4) + 3 (j mod 4) + b = 3j + b.  So
// the bytes of vector b are every third coefficient byte from b on, and the
// packing takes the coefficient bytes split three ways (and the unpacking
// interleaves them back).
constexpr int coefficient_at(int b, int j) { return kBlocks * kLanes * (j / kLanes) + kBlocks * (j % kLanes) + b; }
static_assert(coefficient_at(2, 255) == 767 && coefficient_at(0, 1) == 3 && coefficient_at(1, 77) == 3 * 77 + 1);

// The split by three, 48 bytes at a time: byte i of stream b is byte 3i + b
// of the 48, which sits in source register (3i + b) / 16; each stream is
// the OR of three byte shuffles, one per source register, each taking the
// bytes it holds (an index with the top bit set writes zero).
constexpr int kSplitChunk = kBlocks * 16;
static_assert(kBytes % kSplitChunk == 0);
using Shuffle = std::array<int8_t, 16>;
consteval std::array<std::array<Shuffle, kBlocks>, kBlocks> split_shuffles() {
  std::array<std::array<Shuffle, kBlocks>, kBlocks> t{};  // [stream][source]
  for (int b = 0; b < kBlocks; ++b)
    for (int x = 0; x < kBlocks; ++x)
      for (int i = 0; i < 16; ++i) {
        const int from = kBlocks * i + b - 16 * x;
        t[b][x][i] = int8_t(from >= 0 && from < 16 ? from : -128);
      }
  return t;
}
// The interleave: byte p of output register x is byte (16x + p) / 3 of
// stream (16x + p) mod 3.
consteval std::array<std::array<Shuffle, kBlocks>, kBlocks> join_shuffles() {
  std::array<std::array<Shuffle, kBlocks>, kBlocks> t{};  // [output][stream]
  for (int x = 0; x < kBlocks; ++x)
    for (int b = 0; b < kBlocks; ++b)
      for (int p = 0; p < 16; ++p) {
        const int k = 16 * x + p;
        t[x][b][p] = int8_t(k % kBlocks == b ? k / kBlocks : -128);
      }
  return t;
}
inline constexpr auto kSplit = split_shuffles();
inline constexpr auto kJoin = join_shuffles();
static_assert(kSplit[1][0][0] == 1 && kSplit[0][1][6] == 2 && kSplit[0][0][6] == -128 && kSplit[2][2][15] == 15);
static_assert(kJoin[0][0][3] == 1 && kJoin[1][1][0] == 5 && kJoin[2][2][15] == 15 && kJoin[0][1][0] == -128);

INV3_INLINE __m128i load16(const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); }
INV3_INLINE __m128i shuffle16(__m128i x, const Shuffle &t) { return _mm_shuffle_epi8(x, load16(t.data())); }

// to[kBlock * b + j] = from[3j + b] for b = 0..2, j = 0..255.
INV3_INLINE void split3(unsigned char *to, const unsigned char *from) {
  for (int c = 0; c < kBytes / kSplitChunk; ++c) {
    __m128i x[kBlocks];
    for (int i = 0; i < kBlocks; ++i) x[i] = load16(from + kSplitChunk * c + 16 * i);
    for (int b = 0; b < kBlocks; ++b) {
      const __m128i stream = _mm_or_si128(_mm_or_si128(shuffle16(x[0], kSplit[b][0]), shuffle16(x[1], kSplit[b][1])),
                                          shuffle16(x[2], kSplit[b][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(to + kBlock * b + 16 * c), stream);
    }
  }
}
// The inverse: to[3j + b] = from[kBlock * b + j].
INV3_INLINE void join3(unsigned char *to, const unsigned char *from) {
  for (int c = 0; c < kBytes / kSplitChunk; ++c) {
    __m128i s[kBlocks];
    for (int b = 0; b < kBlocks; ++b) s[b] = load16(from + kBlock * b + 16 * c);
    for (int x = 0; x < kBlocks; ++x) {
      const __m128i out = _mm_or_si128(_mm_or_si128(shuffle16(s[0], kJoin[x][0]), shuffle16(s[1], kJoin[x][1])),
                                       shuffle16(s[2], kJoin[x][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(to + kSplitChunk * c + 16 * x), out);
    }
  }
}

// A polynomial in bit planes (bit_planes.h) over `width` vectors, vector b
// of each plane in [b]: coefficient k in vector k mod width, lane
// (k mod 4 width) / width, bit k / (4 width), the layout above at any width
// (at width 1 it is bit_planes.h's own).  The sign plane means -1 where nz
// is set and is free where it is clear.
template <int width>
struct Poly {
  __m256i nz[width], sign[width];
};

// The lane words of a plane whose bits are set at the given coefficients.
struct PlaneWords {
  uint64_t w[kBlocks][kLanes];
};
consteval PlaneWords plane_with(std::initializer_list<int> coefficients) {
  PlaneWords p{};
  for (int k : coefficients) {
    const Position at = position_of(k);
    p.w[at.vector][at.lane] |= uint64_t{1} << at.bit;
  }
  return p;
}
// f = 1 - x^760 - x^761.
constexpr PlaneWords kFNonzero = plane_with({0, kP - 1, kP});
constexpr PlaneWords kFNegative = plane_with({kP - 1, kP});
// 760 = 12*63 + 3*1 + 1: vector 1, lane 1, bit 63; 761: vector 2, lane 1, bit 63.
static_assert(kFNonzero.w[1][1] == uint64_t{1} << 63 && kFNonzero.w[2][1] == uint64_t{1} << 63 &&
              kFNonzero.w[0][0] == 1);

INV3_INLINE void load_plane(__m256i *plane, const PlaneWords &p) {
  for (int b = 0; b < kBlocks; ++b) plane[b] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p.w[b]));
}

INV3_INLINE __m256i and_(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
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

// The bit at bit 0 of lane 0 of a plane as an all-ones/all-zero mask in
// every lane: lane 0 broadcast, each lane's bit 0 moved to its sign bit,
// the sign spread.  This is the chain from one step's decision to the
// next, so it takes the quick forms: a broadcast first (the one lane
// crossing) and the variable shift, which here is quicker than the
// immediate one; the two planes go side by side.
INV3_INLINE __m256i lane0_mask(__m256i plane) {
  const __m256i to_sign = _mm256_set1_epi64x(63);
  return _mm256_cmpgt_epi64(_mm256_setzero_si256(),
                            _mm256_sllv_epi64(_mm256_broadcastq_epi64(_mm256_castsi256_si128(plane)), to_sign));
}
INV3_INLINE void lane0_masks(__m256i nz, __m256i sign, __m256i &nz_mask, __m256i &sign_mask) {
  nz_mask = lane0_mask(nz);
  sign_mask = lane0_mask(sign);
}

// The part of a shift by x that is not a renaming: the vector that wraps
// around moves its lanes up one place (lanes 3,0,1,2), and the old lane 3,
// now lane 0, one bit up.
using LaneWords = std::array<uint64_t, kLanes>;
constexpr LaneWords kWrapUpShifts = {1, 0, 0, 0};
INV3_INLINE __m256i load_lanes(const LaneWords &w) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w.data()));
}
INV3_INLINE __m256i wrap_up(__m256i x) {
  return _mm256_sllv_epi64(_mm256_permute4x64_epi64(x, 0x93), load_lanes(kWrapUpShifts));
}
// The same for a division by x: lanes down (1,2,3,0), the old lane 0, now
// lane 3, one bit down; its bit 0 is coefficient 0, zero when g is divided.
constexpr LaneWords kWrapDownShifts = {0, 0, 0, 1};
INV3_INLINE __m256i wrap_down(__m256i x) {
  return _mm256_srlv_epi64(_mm256_permute4x64_epi64(x, 0x39), load_lanes(kWrapDownShifts));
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
//   flip' = c.nz & (a.sign ^ c.sign ^ a.nz)
//   sign  = a.sign ^ flip'
//   nz    = c.nz ^ (a.nz & ~flip')
// (checked on all nine pairs of values with both signs of every zero).
// Eight operations; with a strict sign (clear where nz is) it takes nine.
INV3_INLINE void subtract_multiple(__m256i a_nz, __m256i a_sign, __m256i b_nz, __m256i b_sign, __m256i m_nz,
                                   __m256i m_neg, __m256i &d_nz, __m256i &d_sign) {
  const __m256i c_nz = and_(b_nz, m_nz);
  // c.sign = ~(b.sign ^ m_neg): the complement goes into the andnot.  m_neg
  // enters last, so that only four operations wait for the step's decision.
  const __m256i flip = andnot(xor_(xor_(xor_(a_sign, a_nz), b_sign), m_neg), c_nz);
  d_sign = xor_(a_sign, flip);
  d_nz = xor_(c_nz, andnot(flip, a_nz));
}

// Active widths.  Coefficients that cannot matter are not kept:
//  - before step t (t = 1, 2, ...) v and r have degree below t: the step's
//    multiplication by x, its exchange and its subtraction keep every
//    coefficient of v and r below t.  So steps 1..256 need one vector for
//    them, steps up to 512 two.
//  - f and g at a coefficient at or above the number of steps still to do
//    can never reach g[0]: a coefficient moves down one place a step and
//    only one place at a time, and everything else a step does is
//    coefficient-wise.  The decisions, v and r, and the final f[0] are
//    therefore the same when f and g drop those coefficients: with 512
//    steps or fewer to do two vectors suffice, with 256 or fewer one.
// The five stretches keep 4, 5, 6, 5 and 4 of the six polynomial vectors;
// each is a whole number of its groups of steps (below), and the layouts
// change between them.
struct Stretch {
  int steps, fg_width, vr_width;
};
constexpr Stretch kStretches[] = {{255, 3, 1}, {252, 3, 2}, {507, 3, 3}, {252, 2, 3}, {255, 1, 3}};
consteval bool stretches_fit() {
  int done = 0;  // steps before the stretch
  int total = 0;
  for (const Stretch &st : kStretches) {
    // Its last step t = done + steps needs v, r below t; its first step
    // has kSteps - done steps to do.  (At the full width v keeps its 768
    // lowest coefficients, of which the result reads 761.)
    if (st.vr_width < kBlocks && done + st.steps > kBlock * st.vr_width) return false;
    if (st.fg_width < kBlocks && kSteps - done > kBlock * st.fg_width) return false;
    done += st.steps;
    total += st.steps;
  }
  return total == kSteps;
}
static_assert(stretches_fit());

constexpr int mod(int x, int n) { return (x % n + n) % n; }
constexpr int lcm_of_widths(int a, int b) { return a == b ? a : a * b / (a % b == 0 ? b : b % a == 0 ? a : 1); }
static_assert(lcm_of_widths(3, 1) == 3 && lcm_of_widths(3, 2) == 6 && lcm_of_widths(2, 3) == 6 &&
              lcm_of_widths(3, 3) == 3 && lcm_of_widths(1, 3) == 3);

// Re-layout of one plane from width `from` to width `to`: for each lane
// of the result and each source lane, the coefficients both hold, taken
// from the source in bit order (pext) and put at their places (pdep).
// Coefficients of the source beyond the result's 256 * to are dropped;
// those of the result beyond the source's are zero.  The masks are
// constants, so the time does not depend on the data.
struct LaneMasks {
  uint64_t source[kBlocks * kLanes][kBlocks * kLanes], target[kBlocks * kLanes][kBlocks * kLanes];
};
constexpr LaneMasks relayout_masks(int from, int to) {
  LaneMasks m{};
  for (int k = 0; k < kBlock * (from < to ? from : to); ++k) {
    const int s_lane = (k % from) * kLanes + k % (kLanes * from) / from, s_bit = k / (kLanes * from);
    const int t_lane = (k % to) * kLanes + k % (kLanes * to) / to, t_bit = k / (kLanes * to);
    m.source[t_lane][s_lane] |= uint64_t{1} << s_bit;
    m.target[t_lane][s_lane] |= uint64_t{1} << t_bit;
  }
  return m;
}
// Lane index = vector * 4 + lane.  Coefficient 5 at width 2 is vector 1,
// lane 2, bit 0; at width 3 vector 2, lane 1, bit 0.
static_assert(relayout_masks(2, 3).source[2 * kLanes + 1][1 * kLanes + 2] & 1);

template <int from, int to>
inline constexpr LaneMasks kRelayoutMasks = relayout_masks(from, to);

template <int from, int to>
INV3_INLINE void relayout(const __m256i (&source)[from], __m256i (&target)[to]) {
  constexpr const LaneMasks &masks = kRelayoutMasks<from, to>;
  alignas(32) uint64_t in[from * kLanes], out[to * kLanes];
  for (int b = 0; b < from; ++b) _mm256_store_si256(reinterpret_cast<__m256i *>(in + kLanes * b), source[b]);
  for (int t = 0; t < to * kLanes; ++t) {
    uint64_t word = 0;
    for (int u = 0; u < from * kLanes; ++u)
      if (masks.source[t][u] != 0)  // a constant of the layouts
        word |= _pdep_u64(_pext_u64(in[u], masks.source[t][u]), masks.target[t][u]);
    out[t] = word;
  }
  for (int b = 0; b < to; ++b) target[b] = _mm256_load_si256(reinterpret_cast<const __m256i *>(out + kLanes * b));
}
template <int from, int to>
INV3_INLINE Poly<to> relayout(const Poly<from> &p) {
  if constexpr (from == to) {
    return p;  // the same layout
  } else {
    Poly<to> q;
    relayout<from, to>(p.nz, q.nz);
    relayout<from, to>(p.sign, q.sign);
    return q;
  }
}

// The state of the steps.  g and r are kept up to one common factor +-1
// (and f and v, which take their values, likewise): when the step exchanges
// f and g, the new g is f - m*g = -m*(g - m*f), because m*m = 1 whenever g[0]
// != 0; the code keeps g - m*f for g in both cases, and r - m*v for r.  The
// kept values give the same g[0] != 0 and the same m*f up to that factor, so
// every decision is the same, and f[0]*v carries the factor twice: the
// result is exact.
//
// Vectors are named as at the start of a group of steps (as many as the
// least common multiple of the two widths); within the group, step `phase`
// finds logical vector b of g in g.[(b + phase) mod fg_width] (each
// division by x renames down by one) and of v, after its multiplication by
// x, in v.[(b - phase - 1) mod vr_width].
template <int fg_width, int vr_width>
struct State {
  Poly<fg_width> f, g;
  Poly<vr_width> v, r;
  int64_t minus_delta;     // -delta: negative exactly when delta > 0
  __m256i g0_nz, g0_sign;  // g[0] != 0; g[0] == -1 where g[0] != 0
  __m256i f0_sign;         // f[0] == -1 (f[0] is never 0: it starts at 1 and only takes a nonzero g[0])
};

template <int fg_width, int vr_width, int phase>
INV3_INLINE void divstep(State<fg_width, vr_width> &s) {
  // delta lives in a general register, sparing a vector register: its
  // sign is spread (arithmetic shift) and broadcast as a mask.
  const int64_t delta_positive = s.minus_delta >> 63;
  const __m256i swap = and_(_mm256_set1_epi64x(delta_positive), s.g0_nz);
  const __m256i m_nz = s.g0_nz;
  const __m256i m_neg = xor_(s.g0_sign, s.f0_sign);  // m = g[0]/f[0] is -1 where the signs differ
  // delta <- (swap ? -delta : delta) + 1, on -delta: (x ^ swap) - swap
  // negates x where swap is set, and -swap - 1 = ~swap.
  const int64_t swap_word = delta_positive & _mm_cvtsi128_si64(_mm256_castsi256_si128(s.g0_nz));
  s.minus_delta = (s.minus_delta ^ swap_word) + ~swap_word;
  s.f0_sign = select(s.f0_sign, s.g0_sign, swap);

  for (int i = 0; i < fg_width; ++i) {
    const int b = mod(i + 1, fg_width);  // logical vector 1 first: it holds the next g[0]
    const int gb = mod(b + phase, fg_width);
    __m256i h_nz, h_sign;
    subtract_multiple(s.g.nz[gb], s.g.sign[gb], s.f.nz[b], s.f.sign[b], m_nz, m_neg, h_nz, h_sign);
    s.f.nz[b] = select(s.f.nz[b], s.g.nz[gb], swap);
    s.f.sign[b] = select(s.f.sign[b], s.g.sign[gb], swap);
    s.g.nz[gb] = h_nz;
    s.g.sign[gb] = h_sign;
  }
  constexpr int g_wrap = mod(phase, fg_width);
  if constexpr (fg_width == 1) {
    // The next g[0] is coefficient 1 of the one vector, at lane 1: taken
    // before the division, whose lane rotation is slow.
    lane0_masks(_mm256_unpackhi_epi64(s.g.nz[0], s.g.nz[0]), _mm256_unpackhi_epi64(s.g.sign[0], s.g.sign[0]), s.g0_nz,
                s.g0_sign);
  }
  // g <- g/x: old logical vector 0 becomes the last, in place.
  s.g.nz[g_wrap] = wrap_down(s.g.nz[g_wrap]);
  s.g.sign[g_wrap] = wrap_down(s.g.sign[g_wrap]);
  // v <- x*v (v is first read below): the old last logical vector becomes
  // vector 0, in place.
  constexpr int v_wrap = mod(vr_width - 1 - phase, vr_width);
  s.v.nz[v_wrap] = wrap_up(s.v.nz[v_wrap]);
  s.v.sign[v_wrap] = wrap_up(s.v.sign[v_wrap]);

  for (int b = 0; b < vr_width; ++b) {
    const int vb = mod(b - phase - 1, vr_width);
    __m256i h_nz, h_sign;
    subtract_multiple(s.r.nz[b], s.r.sign[b], s.v.nz[vb], s.v.sign[vb], m_nz, m_neg, h_nz, h_sign);
    s.v.nz[vb] = select(s.v.nz[vb], s.r.nz[b], swap);
    s.v.sign[vb] = select(s.v.sign[vb], s.r.sign[b], swap);
    s.r.nz[b] = h_nz;
    s.r.sign[b] = h_sign;
  }
  // The next g[0]: coefficient 0 of g - m*f was zero, so after the division
  // it sits at bit 0 of lane 0 of logical vector 0, now named
  // (1 + phase) mod fg_width and not the vector that wrapped.  Taken last,
  // so that the new masks do not stay live across the whole step: at these
  // widths the registers are the limit, not the wait for the masks.
  if constexpr (fg_width > 1) {
    constexpr int g1 = mod(1 + phase, fg_width);
    lane0_masks(s.g.nz[g1], s.g.sign[g1], s.g0_nz, s.g0_sign);
  }
}

template <int fg_width, int vr_width, int... phase>
INV3_INLINE void divstep_group(State<fg_width, vr_width> &s, std::integer_sequence<int, phase...>) {
  (divstep<fg_width, vr_width, phase>(s), ...);
}

// The offsets the step kernels use (emit_step_kernels.py): the planes in
// order f, g, v, r, nz before sign, then -delta and the masks.
template <int fg_width, int vr_width>
consteval bool state_layout_as_emitted() {
  using S = State<fg_width, vr_width>;
  constexpr int planes = 128 * (fg_width + vr_width);
  return offsetof(S, f) == 0 && offsetof(S, g) == 64 * fg_width && offsetof(S, v) == 128 * fg_width &&
         offsetof(S, r) == 128 * fg_width + 64 * vr_width && offsetof(S, minus_delta) == planes &&
         offsetof(S, g0_nz) == planes + 32 && offsetof(S, g0_sign) == planes + 64 &&
         offsetof(S, f0_sign) == planes + 96 &&
         offsetof(Poly<fg_width>, sign) == 32 * fg_width && offsetof(Poly<vr_width>, sign) == 32 * vr_width;
}

// The step kernels' constants, at the offsets the emitter names: bit 0 of
// every lane (the lane-0 masks test it), all ones (complements) and the
// lane shifts of wrap_up and wrap_down.
struct KernelConstants {
  LaneWords one, all_ones, wrap_up, wrap_down;
};
static_assert(offsetof(KernelConstants, one) == inv3::kernel::kOne &&
              offsetof(KernelConstants, all_ones) == inv3::kernel::kAllOnes &&
              offsetof(KernelConstants, wrap_up) == inv3::kernel::kWrapUp &&
              offsetof(KernelConstants, wrap_down) == inv3::kernel::kWrapDown);
alignas(32) constexpr KernelConstants kKernelConstants = {
    {1, 1, 1, 1}, {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}}, kWrapUpShifts, kWrapDownShifts};

// The stretch's groups of steps as one loop with hand-allocated registers
// (step_kernels.h, generated): the same steps as divstep_group, the state
// in memory on entry and exit.
#define INV3_RUN_KERNEL(kernel, state, group_count)                                                                \
  do {                                                                                                             \
    int64_t scratch_a, scratch_b;                                                                                  \
    int count = (group_count);                                                                                     \
    asm volatile(kernel                                                                                            \
                 : [md] "+r"((state).minus_delta), [n] "+r"(count), [a] "=&r"(scratch_a), [b] "=&r"(scratch_b)     \
                 : [s] "r"(&(state)), [k] "r"(&kKernelConstants)                                                   \
                 : "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", \
                   "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");                                          \
  } while (0)

// Where the kernel beats the compiled divstep_group (speed tool, pinned):
// the stretches are the same steps either way.
constexpr bool kStretchUsesKernel[] = {true, true, true, true, false};
static_assert(std::size(kStretchUsesKernel) == std::size(kStretches));

template <int n>
INV3_INLINE void run_stretch(State<kStretches[n].fg_width, kStretches[n].vr_width> &s) {
  constexpr int fg_width = kStretches[n].fg_width, vr_width = kStretches[n].vr_width;
  constexpr int group = lcm_of_widths(fg_width, vr_width);
  static_assert(kStretches[n].steps % group == 0 && state_layout_as_emitted<fg_width, vr_width>());
  constexpr int groups = kStretches[n].steps / group;
  if constexpr (kStretchUsesKernel[n]) {
    // The kernels keep f and v multiplied by f[0], a common factor +-1 of
    // the pair (allowed: see State), which makes f[0] = 1 and m = g[0];
    // the state says so on exit through f0_sign = 0.
    for (int b = 0; b < fg_width; ++b) s.f.sign[b] = xor_(s.f.sign[b], s.f0_sign);
    for (int b = 0; b < vr_width; ++b) s.v.sign[b] = xor_(s.v.sign[b], s.f0_sign);
    s.f0_sign = _mm256_setzero_si256();
    if constexpr (fg_width == 3 && vr_width == 1) {
      INV3_RUN_KERNEL(INV3_STEP_KERNEL_3_1, s, groups);
    } else if constexpr (fg_width == 3 && vr_width == 2) {
      INV3_RUN_KERNEL(INV3_STEP_KERNEL_3_2, s, groups);
    } else if constexpr (fg_width == 3 && vr_width == 3) {
      INV3_RUN_KERNEL(INV3_STEP_KERNEL_3_3, s, groups);
    } else if constexpr (fg_width == 2 && vr_width == 3) {
      INV3_RUN_KERNEL(INV3_STEP_KERNEL_2_3, s, groups);
    } else {
      static_assert(fg_width == 1 && vr_width == 3, "a kernel for every stretch's widths");
      INV3_RUN_KERNEL(INV3_STEP_KERNEL_1_3, s, groups);
    }
  } else {
    for (int i = 0; i < groups; ++i) divstep_group(s, std::make_integer_sequence<int, group>());
  }
}

// The next stretch's state: f, g or v, r re-laid out where a width
// changes.  Every name is in place: the stretch ended on a whole group.
template <int n>
INV3_INLINE auto next_state(const State<kStretches[n].fg_width, kStretches[n].vr_width> &s) {
  constexpr Stretch a = kStretches[n], b = kStretches[n + 1];
  State<b.fg_width, b.vr_width> t;
  t.f = relayout<a.fg_width, b.fg_width>(s.f);
  t.g = relayout<a.fg_width, b.fg_width>(s.g);
  t.v = relayout<a.vr_width, b.vr_width>(s.v);
  t.r = relayout<a.vr_width, b.vr_width>(s.r);
  t.minus_delta = s.minus_delta;
  t.g0_nz = s.g0_nz;
  t.g0_sign = s.g0_sign;
  t.f0_sign = s.f0_sign;
  return t;
}

// All 1521 steps from the state of step 1; the state after the last.
INV3_INLINE State<1, 3> run_divsteps(State<3, 1> &s0) {
  run_stretch<0>(s0);
  State<3, 2> s1 = next_state<0>(s0);
  run_stretch<1>(s1);
  State<3, 3> s2 = next_state<1>(s1);
  run_stretch<2>(s2);
  State<2, 3> s3 = next_state<2>(s2);
  run_stretch<3>(s3);
  State<1, 3> s4 = next_state<3>(s3);
  run_stretch<4>(s4);
  return s4;
}

}  // namespace

extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *,
                                   const unsigned char *) {
  alignas(32) unsigned char bytes[kBytes];
  alignas(32) unsigned char reversed[kBytes];
  alignas(32) unsigned char spread[kBytes];

  // bytes[kPad + i] = in[i] and the pad is zero, so reversed[k] = in[760 - k]
  // for k = 0..760 and reversed[761..767] = 0: g, padded to three vectors.
  std::memset(bytes, 0, kPad);
  std::memcpy(bytes + kPad, in, kP);
  inv3::reverse_bytes<kBytes>(reversed, bytes);
  split3(spread, reversed);

  State<3, 1> s;
  for (int b = 0; b < kBlocks; ++b) {
    const inv3::Planes g = inv3::pack_block(spread + kBlock * b);
    s.g.nz[b] = g.nz;
    s.g.sign[b] = g.neg;
  }
  load_plane(s.f.nz, kFNonzero);
  load_plane(s.f.sign, kFNegative);
  // r = 1, v = 0: coefficient 0 is bit 0 of lane 0 at every width.
  s.r.nz[0] = _mm256_setr_epi64x(1, 0, 0, 0);
  s.r.sign[0] = s.v.nz[0] = s.v.sign[0] = _mm256_setzero_si256();
  s.minus_delta = -1;
  lane0_masks(s.g.nz[0], s.g.sign[0], s.g0_nz, s.g0_sign);
  s.f0_sign = _mm256_setzero_si256();

  const State<1, 3> end = run_divsteps(s);

  // f[0]*v: the sign flips where f[0] = -1; the bytes need the sign only
  // where nz is set.
  for (int b = 0; b < kBlocks; ++b) {
    const __m256i neg = and_(xor_(end.v.sign[b], end.f0_sign), end.v.nz[b]);
    inv3::unpack_block({end.v.nz[b], neg}, spread + kBlock * b);
  }
  // bytes[k] = f[0]*v[k], so reversed[kPad + i] = bytes[760 - i] = f[0]*v[760 - i].
  join3(bytes, spread);
  inv3::reverse_bytes<kBytes>(reversed, bytes);
  std::memcpy(out, reversed + kPad, kP);

  // 0xFF when delta > 0, that is when -delta is negative: its sign bit, spread.
  out[kP] = uint8_t(uint64_t(end.minus_delta >> 63));
  return 0;
}
