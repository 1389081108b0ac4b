// The NTT product layer of the reciprocal (polymul.h).
//
// Reconstruction of a value h (|h| < M/2, M the product of the three
// primes) from its residues x_i modulo p_i: with a_i = x_i (M/p_i)^-1 mod
// p_i, h = sum a_i M/p_i - k M where k is the nearest integer to
// sum a_i/p_i.  All in 16-bit lanes: k from scaled multiply-highs (an
// approximation that is exact because |h|/M is far below 1/2), the sum
// modulo 4591 by Montgomery products with (M/p_i) 2^16 mod 4591.
#include "polymul.h"

#include <cstdint>

#include "common/modular.h"
#include "common/vector16.h"
#include "ntt.h"
#include "ntt_chunk.h"
#include "ntt_plans.h"

namespace {

using namespace sntrup;
using namespace sntrup::recip;
namespace mod = sntrup::modular;

constexpr int32_t kQ = 4591;

// The arithmetic constants of each prime (not the transforms' tables).
constexpr Arithmetic k512[3] = {arithmetic(kP512_7681), arithmetic(kP512_10753), arithmetic(kP512_12289)};
constexpr Arithmetic k768[3] = {arithmetic(kP768_769), arithmetic(kP768_7681), arithmetic(kP768_10753)};
constexpr int32_t kPrimes512[3] = {7681, 10753, 12289}, kPrimes768[3] = {769, 7681, 10753};

constexpr int64_t product(const int32_t (&p)[3]) { return int64_t(p[0]) * p[1] * p[2]; }
constexpr int64_t kM512 = product(kPrimes512), kM768 = product(kPrimes768);

// The largest coefficient of a sum of two products: 256 terms of 4590^2
// each, twice; the residues determine it when it is below M/2.
constexpr int64_t kLargest = 2 * 256 * int64_t(kOperand) * kOperand;
static_assert(2 * kLargest < kM512 && 2 * kLargest < kM768);
// Products modulo x^768 - 1 of two centred operands of 768 coefficients:
// 768 terms of 2295^2 in each, twice, stay within that largest coefficient.
constexpr int64_t kCentred = 2295;
static_assert(2 * 768 * kCentred * kCentred <= kLargest);

// (M/p)^-1 mod p in Montgomery form, times extra (a residue).
constexpr int16_t cofactor_inverse(int64_t M, int32_t p, int64_t extra) {
  return mod::montgomery(mod::inverse(M / p % p, p) * mod::reduce(extra, p), p);
}
// (M/p) 2^16 mod 4591, centred.
constexpr int16_t cofactor_4591(int64_t M, int32_t p) { return mod::montgomery(M / p % kQ, kQ); }

// The Montgomery factor that pointwise products leave, 2^-16, taken back by
// one multiplication by 2^32 mod p (a Montgomery product with R^2 mod p).
static_assert(mod::montgomery(65536, 7681) == -2112 && mod::companion(-2112, 7681) == 30656);
static_assert(mod::montgomery(65536, 10753) == 4036 && mod::companion(4036, 10753) == -6204);
static_assert(mod::montgomery(65536, 12289) == -1337 && mod::companion(-1337, 12289) == -21817);

// 512: d_i = (M/p_i)^-1 2^16 mod p_i; the inverse transform takes the
// factor d_i, which removes 2^-16 and multiplies by (M/p_i)^-1 at once.
constexpr int16_t kD512[3] = {cofactor_inverse(kM512, 7681, 1), cofactor_inverse(kM512, 10753, 1),
                              cofactor_inverse(kM512, 12289, 1)};
static_assert(kD512[0] == -889 && kD512[1] == -3435 && kD512[2] == 5348);
static_assert(mod::companion(-889, 7681) == 10887 && mod::companion(-3435, 10753) == -32619 &&
              mod::companion(5348, 12289) == 21732);
constexpr int16_t kW512[3] = {cofactor_4591(kM512, 7681), cofactor_4591(kM512, 10753), cofactor_4591(kM512, 12289)};
static_assert(kW512[0] == -2290 && kW512[1] == 1735 && kW512[2] == 598);
static_assert(mod::companion(-2290, kQ) == -12334 && mod::companion(1735, kQ) == -12119 &&
              mod::companion(598, kQ) == -24310);
// k: a_i round(2^27/p_i) (2^28 for the others) by a multiply-high, shifted to
// units of 1/8, summed and rounded.  -M mod 4591 = 2202.
constexpr int16_t kK512[3] = {17474, 24964, 21844};
constexpr int64_t rounded_quotient(int shift, int32_t p) { return ((int64_t{1} << shift) + p / 2) / p; }
static_assert(kK512[0] == rounded_quotient(27, 7681) && kK512[1] == rounded_quotient(28, 10753) &&
              kK512[2] == rounded_quotient(28, 12289));
static_assert(mod::centred(-kM512, kQ) == 2202);
// The final rounding by 29235 = round(2^27/4591).
constexpr int16_t kRound = int16_t(((int64_t{1} << 27) + kQ / 2) / kQ);
static_assert(kRound == 29235);

// 768: d_i = (M/p_i)^-1 2^32 / 768 mod p_i, for inputs x_i that carry the
// factors 2^-16 (pointwise products) and 768 (unnormalised inverse).
constexpr int16_t kD768[3] = {cofactor_inverse(kM768, 769, int64_t(65536) * mod::inverse(768, 769)),
                              cofactor_inverse(kM768, 7681, int64_t(65536) * mod::inverse(768, 7681)),
                              cofactor_inverse(kM768, 10753, int64_t(65536) * mod::inverse(768, 10753))};
static_assert(kD768[0] == 105 && kD768[1] == 221 && kD768[2] == -5361);
static_assert(mod::companion(105, 769) == -14999 && mod::companion(221, 7681) == 6877 &&
              mod::companion(-5361, 10753) == 29967);
constexpr int16_t kW768[3] = {cofactor_4591(kM768, 769), cofactor_4591(kM768, 7681), cofactor_4591(kM768, 10753)};
constexpr int16_t kMR768 = mod::montgomery(kM768 % kQ, kQ);
static_assert(kW768[0] == 598 && kW768[1] == 339 && kW768[2] == 94 && kMR768 == 762);
static_assert(mod::companion(339, kQ) == -9507 && mod::companion(94, kQ) == 27522 && mod::companion(762, kQ) == -16730);
constexpr int16_t kK768[3] = {21817, 2184, 1560};  // 2^24/p_i, rounded
static_assert(kK768[0] == rounded_quotient(24, 769) && kK768[1] == rounded_quotient(24, 7681) &&
              kK768[2] == rounded_quotient(24, 10753));

// Bounds: forward outputs within the plans' bounds, so that a sum of two
// pointwise products fits 16 bits (layer_bound checks it).
static_assert(Plans512<kP512_7681>::layer_input > 0 && Plans512<kP512_10753>::layer_input > 0 &&
              Plans512<kP512_12289>::layer_input > 0);
static_assert(Plans768<kP768_769>::layer_input > 0 && Plans768<kP768_7681>::layer_input > 0 &&
              Plans768<kP768_10753>::layer_input > 0);

// x - 4591 round(x/4591) by the multiply-high with round(2^27/4591): the
// centred representative for |x| <= kRoundRange (checked exhaustively).
constexpr int32_t round_4591(int32_t x) { return x - kQ * ((((x * kRound) >> 16) + 1024) >> 11); }
constexpr int32_t kRoundRange = 32767;
constexpr bool rounds_centred() {
  for (int32_t x = -kRoundRange; x <= kRoundRange; ++x) {
    int32_t r = round_4591(x);
    if (r < -2295 || r > 2295 || (x - r) % kQ != 0) return false;
  }
  return true;
}
static_assert(rounds_centred());

// A constant in every lane, read from memory: the loops below need more
// constants than there are registers, and a load is cheaper than building
// the broadcast again each iteration (a move and a shuffle on the vector
// ports).  The load is opaque, or the compiler folds the known value and
// rebuilds it.
struct alignas(32) Lanes {
  int16_t v[16];
};
constexpr Lanes spread_lanes(int16_t c) {
  Lanes l{};
  for (auto &x : l.v) x = c;
  return l;
}
template <int16_t c>
constexpr Lanes kLanes = spread_lanes(c);
template <int16_t c>
[[gnu::always_inline]] inline i16x16 spread() {
  i16x16 r;
  asm("vmovdqa %1, %0" : "=x"(r.v) : "m"(kLanes<c>));
  return r;
}

[[gnu::always_inline]] inline i16x16 centre_4591(i16x16 x, i16x16 q) {
  i16x16 r = shift_right<11>(mulhi(x, spread<kRound>()) + spread<1024>());
  return x - mullo(r, q);
}

// Montgomery product modulo 4591 by a constant.
template <int16_t c>
[[gnu::always_inline]] inline i16x16 mont4591(i16x16 a) {
  return montmul(a, spread<c>(), spread<mod::companion(c, kQ)>(), spread<int16_t(kQ)>());
}

// 512 reconstruction of 16 positions from a_i (|a_i| < 2 p_i): s within
// 3 (2296 + |a| 2290 / 2^16); |k| <= 7, so x = s + 2202 k fits 16 bits.
constexpr int32_t kS512 = mod::montgomery_bound(2 * 12289, 2290, kQ) * 3;
static_assert(kS512 + 2202 * 7 <= kRoundRange);
[[gnu::always_inline]] inline i16x16 reconstruct512(i16x16 a1, i16x16 a2, i16x16 a3) {
  i16x16 s = mont4591<kW512[0]>(a1) + mont4591<kW512[1]>(a2) + mont4591<kW512[2]>(a3);
  i16x16 k = shift_right<8>(mulhi(a1, spread<kK512[0]>())) + shift_right<9>(mulhi(a2, spread<kK512[1]>())) +
             shift_right<9>(mulhi(a3, spread<kK512[2]>()));
  k = shift_right<3>(k + spread<6>());
  i16x16 x = s + mullo(k, spread<2202>());
  return centre_4591(x, spread<int16_t(kQ)>());
}

// 768 reconstruction of 16 positions from a_i = x_i (M/p_i)^-1 mod p_i.
// |a_i| <= 3 (p_i/2 + p_i/4 + 1) (the scaled inverse; the d_i products of
// crt768 stay below), |k| <= 7: the sum of the four Montgomery products
// modulo 4591 lies within kCrt768Range.
constexpr int32_t a768(int32_t p) { return 3 * mod::montgomery_bound(32767, (p - 1) / 2, p); }
constexpr int32_t kCrt768Range = mod::montgomery_bound(a768(769), 598, kQ) + mod::montgomery_bound(a768(7681), 339, kQ) +
                                 mod::montgomery_bound(a768(10753), 94, kQ) + mod::montgomery_bound(7, 762, kQ);
static_assert(kCrt768Range <= kRoundRange && a768(10753) <= kInt16);
static_assert(crt_factor768(769) == mod::reduce(int64_t(kD768[0]) * mod::inverse(65536, 769), 769));
static_assert(crt_factor768(10753) == mod::reduce(int64_t(kD768[2]) * mod::inverse(65536, 10753), 10753));
[[gnu::always_inline]] inline i16x16 reconstruct768(i16x16 a1, i16x16 a2, i16x16 a3) {
  i16x16 k = shift_right<8>(mulhi(a1, spread<kK768[0]>()) + mulhi(a2, spread<kK768[1]>()) +
                            mulhi(a3, spread<kK768[2]>()) + spread<128>());
  return mont4591<kW768[0]>(a1) + mont4591<kW768[1]>(a2) + mont4591<kW768[2]>(a3) - mont4591<kMR768>(k);
}

// a_i from the inverse's outputs x_i (any int16) by the products with d_i.
[[gnu::always_inline]] inline i16x16 reconstruct768_raw(i16x16 x1, i16x16 x2, i16x16 x3) {
  const Arith m1(k768[0]), m2(k768[1]), m3(k768[2]);
  const Constant d1 = {spread<kD768[0]>(), spread<mod::companion(kD768[0], 769)>()};
  const Constant d2 = {spread<kD768[1]>(), spread<mod::companion(kD768[1], 7681)>()};
  const Constant d3 = {spread<kD768[2]>(), spread<mod::companion(kD768[2], 10753)>()};
  return reconstruct768(m1.mul(x1, d1), m2.mul(x2, d2), m3.mul(x3, d3));
}

// x - p sign(x) where |x| > (p-1)/2: one centring step, for |x| <= 2^15 - 1
// (|x| is then exact in 16 bits; the layer's sums stay there, layer_bound).
struct Centring {
  i16x16 q, half;
  explicit Centring(int32_t p) : q(broadcast16(int16_t(p))), half(broadcast16(int16_t((p - 1) / 2))) {}
  [[gnu::always_inline]] i16x16 operator()(i16x16 x) const {
    i16x16 outside = {_mm256_cmpgt_epi16(_mm256_abs_epi16(x.v), half.v)};
    return x - (i16x16{_mm256_sign_epi16(q.v, x.v)} & outside);
  }
};

// out = a + b, centred once.  in: products, |a|, |b| <= layer_mul_bound;
// out: within layer_bound (ntt_plans.h).
[[gnu::always_inline]] inline void add_centred(int16_t *out, const int16_t *a, const int16_t *b, int n, int32_t p) {
  const Centring centre(p);
  for (int i = 0; i < n; i += 16) store16(out + i, centre(load16(a + i) + load16(b + i)));
}

// out = a b 2^-16 + c d 2^-16, centred once: the values that the products
// and add_centred leave, in one pass (out may be any of a, b, c, d).  in:
// forward outputs; out: within layer_bound.
[[gnu::always_inline]] inline void multiply_add_centred(int16_t *out, const int16_t *a, const int16_t *b,
                                                        const int16_t *c, const int16_t *d, int n, const Arith &m,
                                                        int32_t p) {
  const Centring centre(p);
  for (int i = 0; i < n; i += 16) {
    i16x16 x = m.mul_values(load16(a + i), load16(b + i)) + m.mul_values(load16(c + i), load16(d + i));
    store16(out + i, centre(x));
  }
}

// (a, b) <- (a u + b v, a q + b r) 2^-16, each centred once: the values
// of two multiply_add_centred passes, with a and b loaded once.
[[gnu::always_inline]] inline void multiply_matrix_centred(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v,
                                                           const int16_t *q, const int16_t *r, int n, const Arith &m,
                                                           int32_t p) {
  const Centring centre(p);
  for (int i = 0; i < n; i += 16) {
    const i16x16 x = load16(a + i), y = load16(b + i);
    const i16x16 top = m.mul_values(x, load16(u + i)) + m.mul_values(y, load16(v + i));
    const i16x16 bottom = m.mul_values(x, load16(q + i)) + m.mul_values(y, load16(r + i));
    store16(a + i, centre(top));
    store16(b + i, centre(bottom));
  }
}

// mul and add on a set of three arrays of n values, primes of `arith`.
template <int n>
void multiply_sets(int16_t *out, const int16_t *a, const int16_t *b, const Arithmetic (&arith)[3]) {
  for (int i = 0; i < 3; ++i) elementwise_product(out + n * i, a + n * i, b + n * i, n, Arith(arith[i]));
}
template <int n>
void add_sets(int16_t *out, const int16_t *a, const int16_t *b, const int32_t (&primes)[3]) {
  for (int i = 0; i < 3; ++i) add_centred(out + n * i, a + n * i, b + n * i, n, primes[i]);
}
template <int n>
void multiply_add_sets(int16_t *out, const int16_t *a, const int16_t *b, const int16_t *c, const int16_t *d,
                       const Arithmetic (&arith)[3], const int32_t (&primes)[3]) {
  for (int i = 0; i < 3; ++i)
    multiply_add_centred(out + n * i, a + n * i, b + n * i, c + n * i, d + n * i, n, Arith(arith[i]), primes[i]);
}

template <int n>
void multiply_matrix_sets(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v, const int16_t *q,
                          const int16_t *r, const Arithmetic (&arith)[3], const int32_t (&primes)[3]) {
  for (int i = 0; i < 3; ++i) {
    const int o = n * i;
    multiply_matrix_centred(a + o, b + o, u + o, v + o, q + o, r + o, n, Arith(arith[i]), primes[i]);
  }
}

// The polynomial of the set at src, with x (three arrays) as the inverses'
// scratch; x may be src.  Each reconstructed vector reads only the
// positions it overwrites, so that out may be x's first array.
void finale512(int16_t *out, int16_t *x, const int16_t *src) {
  // a_i = h (M/p_i)^-1 mod p_i, |a_i| < 2 p_i.
  CRYPTO_NAMESPACE(invntt512_times_7681)(x, src, kD512[0]);
  CRYPTO_NAMESPACE(invntt512_times_10753)(x + 512, src + 512, kD512[1]);
  CRYPTO_NAMESPACE(invntt512_times_12289)(x + 1024, src + 1024, kD512[2]);
  for (int i = 0; i < 512; i += 16) store16(out + i, reconstruct512(load16(x + i), load16(x + 512 + i), load16(x + 1024 + i)));
}
void finale768(int16_t *out, int16_t *x, const int16_t *src) {
  // a_i = h (M/p_i)^-1 mod p_i.
  CRYPTO_NAMESPACE(invntt768_crt_769)(x, src);
  CRYPTO_NAMESPACE(invntt768_crt_7681)(x + 768, src + 768);
  CRYPTO_NAMESPACE(invntt768_crt_10753)(x + 1536, src + 1536);
  // The reconstruction is centred exactly (one conditional step would leave
  // sums of four products beyond 2295 + 4591 uncentred).
  for (int i = 0; i < 768; i += 16)
    store16(out + i, centre_4591(reconstruct768(load16(x + i), load16(x + 768 + i), load16(x + 1536 + i)), spread<int16_t(kQ)>()));
}

}  // namespace

extern "C" {

void CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(int16_t *set, const int16_t *a) {
  CRYPTO_NAMESPACE(ntt512_256_from_7681)(set, a);
  CRYPTO_NAMESPACE(ntt512_256_from_10753)(set + 512, a);
  CRYPTO_NAMESPACE(ntt512_256_from_12289)(set + 1024, a);
}

void CRYPTO_NAMESPACE(polymul_ntt512_mul)(int16_t *out, const int16_t *a, const int16_t *b) {
  multiply_sets<512>(out, a, b, k512);
}

void CRYPTO_NAMESPACE(polymul_ntt512_add)(int16_t *out, const int16_t *a, const int16_t *b) {
  add_sets<512>(out, a, b, kPrimes512);
}

void CRYPTO_NAMESPACE(polymul_ntt512_mul2_add)(int16_t *out, const int16_t *a, const int16_t *b, const int16_t *c,
                                              const int16_t *d) {
  multiply_add_sets<512>(out, a, b, c, d, k512, kPrimes512);
}

void CRYPTO_NAMESPACE(polymul_ntt512_mul_matrix)(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v,
                                                const int16_t *q, const int16_t *r) {
  multiply_matrix_sets<512>(a, b, u, v, q, r, k512, kPrimes512);
}

void CRYPTO_NAMESPACE(polymul_ntt512_finale)(int16_t *out, const int16_t *set) {
  alignas(32) int16_t x[3 * 512];
  finale512(out, x, set);
}

void CRYPTO_NAMESPACE(polymul_ntt512_finale_in_place)(int16_t *out, int16_t *set) { finale512(out, set, set); }

void CRYPTO_NAMESPACE(polymul_ntt768_256_prepare)(int16_t *set, const int16_t *a) {
  CRYPTO_NAMESPACE(ntt768_256_from_769)(set, a);
  CRYPTO_NAMESPACE(ntt768_256_from_7681)(set + 768, a);
  CRYPTO_NAMESPACE(ntt768_256_from_10753)(set + 1536, a);
}

void CRYPTO_NAMESPACE(polymul_ntt768_768_prepare)(int16_t *set, const int16_t *a) {
  CRYPTO_NAMESPACE(ntt768_768_from_769)(set, a);
  CRYPTO_NAMESPACE(ntt768_768_from_7681)(set + 768, a);
  CRYPTO_NAMESPACE(ntt768_768_from_10753)(set + 1536, a);
}

void CRYPTO_NAMESPACE(polymul_ntt768_512_prepare)(int16_t *set, const int16_t *a) {
  CRYPTO_NAMESPACE(ntt768_512_from_769)(set, a);
  CRYPTO_NAMESPACE(ntt768_512_from_7681)(set + 768, a);
  CRYPTO_NAMESPACE(ntt768_512_from_10753)(set + 1536, a);
}

void CRYPTO_NAMESPACE(polymul_ntt768_mul)(int16_t *out, const int16_t *a, const int16_t *b) {
  multiply_sets<768>(out, a, b, k768);
}

void CRYPTO_NAMESPACE(polymul_ntt768_add)(int16_t *out, const int16_t *a, const int16_t *b) {
  add_sets<768>(out, a, b, kPrimes768);
}

void CRYPTO_NAMESPACE(polymul_ntt768_mul2_add)(int16_t *out, const int16_t *a, const int16_t *b, const int16_t *c,
                                              const int16_t *d) {
  multiply_add_sets<768>(out, a, b, c, d, k768, kPrimes768);
}

void CRYPTO_NAMESPACE(crt768)(int16_t *x) {
  for (int i = 0; i < 768; i += 16)
    store16(x + i, reconstruct768_raw(load16(x + i), load16(x + 768 + i), load16(x + 1536 + i)));
}

void CRYPTO_NAMESPACE(polymul_ntt768_mul_matrix)(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v,
                                                const int16_t *q, const int16_t *r) {
  multiply_matrix_sets<768>(a, b, u, v, q, r, k768, kPrimes768);
}

void CRYPTO_NAMESPACE(polymul_ntt768_finale)(int16_t *out, const int16_t *set) {
  alignas(32) int16_t x[3 * 768];
  finale768(out, x, set);
}

void CRYPTO_NAMESPACE(polymul_ntt768_finale_in_place)(int16_t *out, int16_t *set) { finale768(out, set, set); }

}  // extern "C"
