// Polynomial arrays for the suites: constant ones, random ternary ones, and
// ones of arbitrary bytes (which the cores read through their low bits).
// Each suite passes its own seeded generator.
#ifndef SNTRUP_TESTS_POLYNOMIALS_H
#define SNTRUP_TESTS_POLYNOMIALS_H

namespace test_polynomials {

// Every coefficient c.
template <class A>
A filled(typename A::value_type c) {
  A a;
  a.fill(c);
  return a;
}

// Coefficients -1, 0, 1, each with probability about 1/3.
template <class A, class G>
A random_ternary(G &g) {
  A a;
  for (auto &c : a) c = static_cast<typename A::value_type>(int(g() % 3) - 1);
  return a;
}

// Every coefficient an arbitrary byte (or the generator's low bits).
template <class A, class G>
A random_raw(G &g) {
  A a;
  for (auto &c : a) c = static_cast<typename A::value_type>(g());
  return a;
}

}  // namespace test_polynomials

#endif
