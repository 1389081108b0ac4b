/*
 * Packs ternary coefficients four to a byte, unpacks them, and reduces integers and raw bytes to
 * the centred ranges the ring arithmetic works with.
 */
#include "reference/small.h"

namespace reference {

SmallBytes encode_761x3(const Small &a) {
  SmallBytes s{};
  for (int i = 0; i < kP; ++i) {
    unsigned field = unsigned(a[i] + 1);
    // The field is added, not or-ed, so one above 3 carries into its neighbours: a[0] = 3 gives
    // field 4, one more in a[1]'s.
    s[i / 4] = uint8_t(s[i / 4] + (field << (2 * (i % 4))));
  }
  return s;
}

Small decode_761x3(const SmallBytes &s) {
  Small a{};
  for (int i = 0; i < kP; ++i) a[i] = int8_t(((s[i / 4] >> (2 * (i % 4))) & 3) - 1);
  return a;
}

Small as_product_factor(const uint8_t *bytes) {
  constexpr int8_t by_low_bits[4] = {0, 1, 0, -1};
  Small b{};
  for (int i = 0; i < kP; ++i) b[i] = by_low_bits[bytes[i] & 3];
  return b;
}

Small as_product_factor(const Small &a) { return as_product_factor(reinterpret_cast<const uint8_t *>(a.data())); }

int8_t mod3(int x) {
  // % keeps the sign of x: -1 gives -1, then 2, which returns as -1.
  int r = ((x % 3) + 3) % 3;  // 0, 1, 2
  return int8_t(r == 2 ? -1 : r);
}

int16_t modq(int x) {
  int r = ((x % kQ) + kQ) % kQ;  // 0..q-1
  return int16_t(r > (kQ - 1) / 2 ? r - kQ : r);
}

int weight(const Small &a) {
  int w = 0;
  for (int8_t c : a) w += c & 1;
  return w;
}

Small default_short() {
  Small d{};
  for (int i = 0; i < kW; ++i) d[i] = 1;
  return d;
}

Small weight_force(const Small &a) { return weight(a) == kW ? a : default_short(); }

}  // namespace reference
