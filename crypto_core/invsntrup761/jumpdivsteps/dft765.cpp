// Development stand-in: the 765-point transform by its definition, O(n^2).
#include "dft765.h"

#include <cstring>

namespace {
constexpr int kQ = 4591, kN = 765;
int root() {
  for (int g = 2;; ++g) {
    long x = 1;
    int order = 0;
    do { x = x * g % kQ; ++order; } while (x != 1);
    if (order == kQ - 1) {
      long w = 1;
      for (int i = 0; i < 6; ++i) w = w * g % kQ;
      return int(w);
    }
  }
}
int16_t centred(long x) {
  x %= kQ;
  if (x < 0) x += kQ;
  return int16_t(x > kQ / 2 ? x - kQ : x);
}
}  // namespace

extern "C" void CRYPTO_NAMESPACE(dft765_forward)(int16_t *s, const int16_t *a, int n) {
  static const int w = root();
  std::memset(s, 0, sizeof(int16_t) * sntrup::dft765::kSpectrum);
  long wk = 1;
  for (int k = 0; k < kN; ++k, wk = wk * w % kQ) {
    long acc = 0, p = 1;
    for (int i = 0; i < n; ++i, p = p * wk % kQ) acc = (acc + a[i] * p) % kQ;
    s[k] = centred(acc);
  }
}

extern "C" void CRYPTO_NAMESPACE(dft765_inverse)(int16_t *a, const int16_t *s) {
  static const int w = root();
  long winv = 1;
  for (int i = 0; i < kN - 1; ++i) winv = winv * w % kQ;
  long ninv = 1;
  for (int i = 0; i < kQ - 2; ++i) ninv = ninv * kN % kQ;
  int16_t out[768];
  long wi = 1;
  for (int i = 0; i < kN; ++i, wi = wi * winv % kQ) {
    long acc = 0, p = 1;
    for (int k = 0; k < kN; ++k, p = p * wi % kQ) acc = (acc + s[k] * p) % kQ;
    out[i] = centred(acc * ninv);
  }
  out[765] = out[766] = out[767] = 0;
  std::memcpy(a, out, sizeof out);
}
