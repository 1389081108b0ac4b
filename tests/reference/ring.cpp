/*
 * Does polynomial arithmetic over Z/p on plain coefficient vectors, and builds on it the products
 * and reciprocals modulo x^761 - x - 1. Typed arrays become residues in 0..p-1 through to_poly,
 * are multiplied or inverted as Poly, reduced by long division, and come back centred around zero.
 * Long division also drives the gcd and the inverse. It needs p to be prime, because leading
 * coefficients are inverted by raising them to p - 2.
 */
#include "reference/ring.h"

#include <algorithm>
#include <cstdlib>

namespace reference {

namespace {

// The C++ remainder takes the sign of x, so a negative one is lifted by p: -1 modulo 3 gives 2.
int reduce(long long x, int p) {
  long long r = x % p;
  return int(r < 0 ? r + p : r);
}

// b^(p-2) mod p: the inverse of a nonzero residue of the prime p.
int inverse_mod(int b, int p) {
  long long result = 1, base = b, e = p - 2;
  while (e > 0) {
    if (e & 1) result = result * base % p;
    base = base * base % p;
    e >>= 1;
  }
  return int(result);
}

Poly sub_mul(const Poly &a, const Poly &b, const Poly &c, int p) {  // a - b*c
  Poly bc = poly_mul(b, c, p);
  Poly r(std::max(a.size(), bc.size()), 0);
  for (size_t i = 0; i < a.size(); ++i) r[i] = a[i];
  for (size_t i = 0; i < bc.size(); ++i) r[i] = reduce(r[i] - bc[i], p);
  trim(r);
  return r;
}

// Quotient and remainder of a by m.
void poly_divide(const Poly &a, const Poly &m, int p, Poly &quotient, Poly &remainder) {
  remainder = a;
  trim(remainder);
  // m must be nonzero, since its degree indexes the leading coefficient, and must not alias either
  // output.
  int dm = degree(m);
  int lead_inverse = inverse_mod(m[dm], p);
  quotient.assign(std::max(degree(remainder) - dm + 1, 0), 0);
  // Each pass cancels the leading term, so the degree falls strictly; skipped powers keep quotient
  // 0. For p = 3, x^2 + 1 by x + 1: factor 1 leaves 2x + 1, factor 2 leaves 2, so the quotient is
  // x + 2.
  for (int d = degree(remainder); d >= dm; d = degree(remainder)) {
    int factor = int((long long)remainder[d] * lead_inverse % p);
    quotient[d - dm] = factor;
    for (int i = 0; i <= dm; ++i)
      remainder[d - dm + i] = reduce(remainder[d - dm + i] - (long long)factor * m[i], p);
    trim(remainder);
  }
  trim(quotient);
}

Poly make_monic(Poly a, int p) {
  trim(a);
  if (a.empty()) return a;
  int lead_inverse = inverse_mod(a.back(), p);
  for (int &c : a) c = int((long long)c * lead_inverse % p);
  return a;
}

// Modulo 4591, 2295 stays and 2296 becomes -2295.
int centred(int residue, int p) { return residue > (p - 1) / 2 ? residue - p : residue; }

}  // namespace

void trim(Poly &a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

int degree(const Poly &a) {
  for (int i = int(a.size()) - 1; i >= 0; --i)
    if (a[i] != 0) return i;
  return -1;
}

Poly poly_mul(const Poly &a, const Poly &b, int p) {
  if (a.empty() || b.empty()) return {};
  // The coefficients are residues below p, so a sum of products stays
  // below min(|a|, |b|) * p^2, far inside 64 bits for every p and length
  // here: one reduction per coefficient, at the end.
  std::vector<long long> wide(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) wide[i + j] += (long long)a[i] * b[j];
  Poly r(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) r[i] = reduce(wide[i], p);
  trim(r);
  return r;
}

Poly poly_mod(const Poly &a, const Poly &m, int p) {
  Poly q, r;
  poly_divide(a, m, p, q, r);
  return r;
}

Poly poly_gcd(const Poly &a, const Poly &b, int p) {
  Poly x = a, y = b;
  trim(x);
  trim(y);
  // gcd(x, y) = gcd(y, x mod y). If a has the lower degree, the first pass just swaps the two.
  while (!y.empty()) {
    Poly r = poly_mod(x, y, p);
    x = std::move(y);
    y = std::move(r);
  }
  return make_monic(x, p);
}

std::optional<Poly> poly_inverse(const Poly &a, const Poly &m, int p) {
  // Invariant: s * a = r (mod m) and t * a = u (mod m).
  Poly r = m, s, u = poly_mod(a, m, p), t = {1};
  trim(r);
  // With s = 0 and t = 1 the invariant holds at the start; subtracting q times the second relation
  // from the first keeps it for the new remainder.
  while (!u.empty()) {
    Poly q, rem;
    poly_divide(r, u, p, q, rem);
    Poly next_t = sub_mul(s, q, t, p);
    r = std::move(u);
    u = std::move(rem);
    s = std::move(t);
    t = std::move(next_t);
  }
  // r is now the gcd up to a constant factor. If it is a nonzero constant, s * a = r[0], and
  // dividing s by r[0] gives the inverse; a = 0 modulo m ends here with r = m.
  if (degree(r) != 0) return std::nullopt;
  int scale = inverse_mod(r[0], p);
  for (int &c : s) c = int((long long)c * scale % p);
  return poly_mod(s, m, p);
}

Poly poly_pow_x(unsigned long long e, const Poly &m, int p) {
  Poly result = {1}, base = poly_mod({0, 1}, m, p);
  while (e > 0) {
    if (e & 1) result = poly_mod(poly_mul(result, base, p), m, p);
    base = poly_mod(poly_mul(base, base, p), m, p);
    e >>= 1;
  }
  return result;
}

Poly ring_modulus(int p) {
  Poly m(kP + 1, 0);
  m[0] = p - 1;
  m[1] = p - 1;
  m[kP] = 1;
  return m;
}

Poly ring_modulus_factors(int degree, int p) {
  const Poly modulus = ring_modulus(p);
  unsigned long long e = 1;
  // p^degree must fit in 64 bits; 3^19 = 1162261467 does.
  for (int i = 0; i < degree; ++i) e *= unsigned(p);
  Poly power = poly_pow_x(e, modulus, p);
  // Coefficient 1 must exist before x is subtracted, even when the power is a constant. Working
  // with the power reduced modulo the modulus leaves the gcd unchanged.
  power.resize(std::max<size_t>(power.size(), 2), 0);
  power[1] = (power[1] + p - 1) % p;  // - x
  trim(power);
  return poly_gcd(power, modulus, p);
}

Poly to_poly(const Small &a, int p) {
  Poly r(kP);
  for (int i = 0; i < kP; ++i) r[i] = reduce(a[i], p);
  trim(r);
  return r;
}

Poly to_poly(const Rq &a, int p) {
  Poly r(kP);
  for (int i = 0; i < kP; ++i) r[i] = reduce(a[i], p);
  trim(r);
  return r;
}

Small small_from_poly(const Poly &a) {
  Small r{};
  // Coefficients from index 761 on are dropped, so a must already be reduced by the ring modulus;
  // a shorter a leaves zeros at the top.
  for (size_t i = 0; i < a.size() && i < size_t(kP); ++i) r[i] = int8_t(centred(reduce(a[i], 3), 3));
  return r;
}

Rq rq_from_poly(const Poly &a) {
  Rq r{};
  for (size_t i = 0; i < a.size() && i < size_t(kP); ++i) r[i] = int16_t(centred(reduce(a[i], kQ), kQ));
  return r;
}

Small r3_mult(const Small &a, const Small &b) {
  return small_from_poly(poly_mod(poly_mul(to_poly(a, 3), to_poly(b, 3), 3), ring_modulus(3), 3));
}

Rq rq_mult(const Rq &a, const Rq &b) {
  return rq_from_poly(poly_mod(poly_mul(to_poly(a, kQ), to_poly(b, kQ), kQ), ring_modulus(kQ), kQ));
}

Rq rq_mult_small(const Rq &a, const Small &b) {
  return rq_from_poly(poly_mod(poly_mul(to_poly(a, kQ), to_poly(b, kQ), kQ), ring_modulus(kQ), kQ));
}

std::optional<Small> r3_recip(const Small &a) {
  auto inverse = poly_inverse(to_poly(a, 3), ring_modulus(3), 3);
  if (!inverse) return std::nullopt;
  return small_from_poly(*inverse);
}

std::optional<Rq> rq_recip(const Rq &a) {
  auto inverse = poly_inverse(to_poly(a, kQ), ring_modulus(kQ), kQ);
  if (!inverse) return std::nullopt;
  return rq_from_poly(*inverse);
}

}  // namespace reference
