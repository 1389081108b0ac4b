// The factors of x^761 - x - 1 modulo 3, for the invertibility test in R3.
//
// Modulo 3, x^761 - x - 1 is the product of three distinct irreducible
// factors, of degrees 19, 60 and 682.  R3 is therefore the product of the
// three fields F_3[x]/(phi_d), and g is invertible in R3 exactly when no
// phi_d divides it.  The cofactor c_d = (x^761 - x - 1)/phi_d is zero in the
// other two fields and a unit in the field of phi_d, so that
//   g * c_d = 0 in R3  <=>  phi_d divides g.
//
// phi_19 and phi_60 are gcd(x^(3^d) - x, x^761 - x - 1) for d = 19, 60 (a
// distinct-degree factorisation, done once; the tests derive them again
// from the ring's modulus and check them here); phi_682 and the cofactors
// follow from them by exact division and products, checked at compile time.
#ifndef SNTRUP_CRYPTO_KEM_SNTRUP761_AVX_RING_FACTORS_H
#define SNTRUP_CRYPTO_KEM_SNTRUP761_AVX_RING_FACTORS_H

#include <cstdint>

namespace sntrup::kem {

// A polynomial over Z/3 of degree < 762, coefficients 0, 1, 2; degree -1 for 0.
struct Trits {
  int8_t c[762] = {};
  int degree = -1;
};

constexpr Trits trits(const int8_t *signed_coefficients, int count) {
  Trits t;
  for (int i = 0; i < count; ++i) t.c[i] = int8_t((signed_coefficients[i] + 3) % 3);
  t.degree = count - 1;
  while (t.degree >= 0 && t.c[t.degree] == 0) --t.degree;
  return t;
}

// x^761 - x - 1.
constexpr Trits ring_modulus() {
  Trits m;
  m.c[0] = m.c[1] = 2;
  m.c[761] = 1;
  m.degree = 761;
  return m;
}

constexpr Trits product(const Trits &a, const Trits &b) {
  Trits p;
  for (int i = 0; i <= a.degree; ++i)
    for (int j = 0; j <= b.degree; ++j) p.c[i + j] = int8_t((p.c[i + j] + a.c[i] * b.c[j]) % 3);
  p.degree = a.degree + b.degree;  // Z/3 has no zero divisors
  return p;
}

// a / b for a monic b; exact: the remainder is returned in a and must be 0.
constexpr Trits quotient(Trits &a, const Trits &b) {
  Trits q;
  for (int i = a.degree; i >= b.degree; --i) {
    const int c = a.c[i];
    q.c[i - b.degree] = int8_t(c);
    for (int j = 0; j <= b.degree; ++j) a.c[i - b.degree + j] = int8_t((a.c[i - b.degree + j] + 3 * 3 - c * b.c[j]) % 3);
  }
  q.degree = a.degree - b.degree;
  while (a.degree >= 0 && a.c[a.degree] == 0) --a.degree;
  return q;
}

// phi_19 and phi_60, monic, coefficient of x^i at i, as -1, 0, 1.
inline constexpr int8_t kFactor19[20] = {-1, -1, 0, -1, -1, -1, 1, -1, 1, -1, 0, -1, 1, 1, 1, 1, -1, 0, 1, 1};
inline constexpr int8_t kFactor60[61] = {1,  -1, 1, 1, 0,  0,  1, -1, 0, -1, 0, -1, 0, 1, 1, 1, 1, 1, 0,  0,  -1,
                                         0,  1,  1, 0, 0,  1,  0, 1,  0, 0,  -1, -1, 1, 1, -1, 0, 1, 1, 0, 0, 1,
                                         1,  -1, 0, 0, 1,  1,  1, 1,  -1, 0, 0,  1,  -1, 0, -1, -1, 1, 0, 1};

inline constexpr Trits kPhi19 = trits(kFactor19, 20);
inline constexpr Trits kPhi60 = trits(kFactor60, 61);
inline constexpr Trits kCofactor682 = product(kPhi19, kPhi60);

struct Division {
  Trits quotient, remainder;
};
constexpr Division divide(Trits a, const Trits &b) {
  const Trits q = quotient(a, b);
  return {q, a};
}
inline constexpr Division kModulusBy79 = divide(ring_modulus(), kCofactor682);
static_assert(kModulusBy79.remainder.degree == -1, "phi_19 phi_60 divides x^761 - x - 1 modulo 3");
inline constexpr Trits kPhi682 = kModulusBy79.quotient;
static_assert(kPhi19.degree == 19 && kPhi60.degree == 60 && kPhi682.degree == 682);

inline constexpr Trits kCofactor19 = product(kPhi60, kPhi682);
inline constexpr Trits kCofactor60 = product(kPhi19, kPhi682);

// A cofactor as a Small761 key of the R3 product: 0, 1, 0xFF for 0, 1, 2 (= -1).
struct SmallKey {
  alignas(32) unsigned char c[768] = {};
};
constexpr SmallKey small_key(const Trits &t) {
  SmallKey k;
  for (int i = 0; i <= t.degree; ++i) k.c[i] = t.c[i] == 2 ? 0xFF : static_cast<unsigned char>(t.c[i]);
  return k;
}

}  // namespace sntrup::kem

#endif
